#include "tovrel/runtime/demo_document.h"

#include <chrono>

#include "platform/base/format.h"
#include "tovrel/runtime/diagnostics_log.h"
#include "tovrel/runtime/height_model.h"

namespace tovrel::runtime {

using core::BlockPayload;
using core::InlineMark;
using core::InlineSpan;
using core::RichBlockKind;

namespace {
BlockPayload rich(std::string text) { return BlockPayload::rich_text({InlineSpan{std::move(text), {}}}); }
constexpr std::uint64_t kTemplates = 36;
}  // namespace

core::RichBlockKind demo_block_kind(std::uint64_t p) {
  const std::uint64_t t = p % kTemplates;
  const std::uint64_t chapter = p / kTemplates + 1;
  switch (t) {
    case 0: return RichBlockKind::heading(1);
    case 1: case 2: case 3: case 4: case 5: return RichBlockKind::heading(static_cast<std::uint8_t>(t + 1));
    case 7: return RichBlockKind(RichBlockKind::Variant::Quote);
    case 8: return RichBlockKind::callout(static_cast<core::CalloutVariant>((chapter - 1) % 8));
    case 9: return RichBlockKind::todo(p % 2 == 0);
    case 10: return RichBlockKind(RichBlockKind::Variant::BulletedList);
    case 11: return RichBlockKind(RichBlockKind::Variant::NumberedList);
    case 12: return RichBlockKind(RichBlockKind::Variant::Toggle);
    case 13: return RichBlockKind::code("rust");
    case 14: return RichBlockKind(RichBlockKind::Variant::Math);
    case 15: return RichBlockKind(RichBlockKind::Variant::Mermaid);
    case 16: return RichBlockKind(RichBlockKind::Variant::Html);
    case 17: return RichBlockKind(RichBlockKind::Variant::Table);
    case 18: return RichBlockKind(RichBlockKind::Variant::Image);
    case 19: return RichBlockKind(RichBlockKind::Variant::File);
    case 20: return RichBlockKind(RichBlockKind::Variant::Attachment);
    case 21: return RichBlockKind(RichBlockKind::Variant::Whiteboard);
    case 22: return RichBlockKind(RichBlockKind::Variant::MindMap);
    case 23: return RichBlockKind(RichBlockKind::Variant::Embed);
    case 24: return RichBlockKind(RichBlockKind::Variant::Divider);
    case 25: return RichBlockKind(RichBlockKind::Variant::Separator);
    case 26: return RichBlockKind(RichBlockKind::Variant::FootnoteDefinition);
    case 27: return RichBlockKind(RichBlockKind::Variant::Comment);
    case 28: return RichBlockKind(RichBlockKind::Variant::RawMarkdown);
    case 29: return RichBlockKind(RichBlockKind::Variant::Database);
    case 30: return RichBlockKind::custom("kanban-card");
    case 34: return RichBlockKind::code("typescript");
    default: return RichBlockKind::paragraph();
  }
}

core::TableRowPayload demo_table_row(const std::vector<std::string>& texts) {
  core::TableRowPayload row;
  for (const auto& t : texts) {
    core::TableCellPayload c;
    c.spans = {InlineSpan{t, {}}};
    row.cells.push_back(std::move(c));
  }
  return row;
}

namespace {
BlockPayload demo_payload(std::uint64_t id, std::uint64_t p) {
  const std::uint64_t t = p % kTemplates;
  const std::uint64_t chapter = p / kTemplates + 1;
  switch (t) {
    case 0: return rich(fmt::format("第 {} 章 · Chapter {}: 大文档滚动 large document scrolling", chapter, chapter));
    case 1: case 2: case 3: case 4: case 5:
      return rich(fmt::format("标题 H{} heading for block {}", t + 1, id));
    case 6:
      return BlockPayload::rich_text({
          {fmt::format("Block {} shows every mark: ", id), {}}, {"bold", {InlineMark::bold()}}, {" / ", {}},
          {"italic", {InlineMark::italic()}}, {" / ", {}}, {"underline", {InlineMark::underline()}}, {" / ", {}},
          {"strike", {InlineMark::strike()}}, {" / ", {}}, {"code", {InlineMark::code()}}, {" / ", {}},
          {"link", {InlineMark::link("https://example.com/tovrel")}},
          {" — 中文混排 🚀 and English to close.", {}}});
    case 7: return rich(fmt::format("引用 block {}: 滚动时光标保持稳定 the caret stays stable while scrolling.", id));
    case 8: {
      const auto v = static_cast<std::size_t>((chapter - 1) % 8);
      return rich(fmt::format("Callout {} for block {}", core::kCalloutVariantNames[v], id));
    }
    case 9: return rich(fmt::format("待办 to-do item {}", id));
    case 10: return rich(fmt::format("列表项 bulleted item {}", id));
    case 11: return rich(fmt::format("{}. numbered item for block {}", p + 1, id));
    case 12: return rich(fmt::format("折叠块 toggle {}", id));
    case 13:
      return core::CodeBody{"rust", fmt::format("fn block_{}() -> u64 {{\n    let position = {};\n    position * 2\n}}",
                                                id, p)};
    case 14: return rich(fmt::format("E = mc^2 + \\sum_{{i=0}}^{{{}}} i", p));
    case 15: return core::CodeBody{"mermaid", fmt::format("graph TD\n  A[block {}] --> B\n  B --> C", id)};
    case 16: return core::HtmlBody{fmt::format("<section><p>HTML block {}</p></section>", id), true};
    case 17: {
      core::TablePayload table;
      table.rows = {demo_table_row({"Name", "Kind", "Status"}),
                    demo_table_row({fmt::format("Row {}", id), "table", "loaded"}),
                    demo_table_row({"height", "stable", "measured later"})};
      table.columns.resize(3);
      table.header_rows = 1;
      table.header_cols = 1;
      return table;
    }
    case 18:
      return core::ImagePayload{fmt::format("asset://demo/image-{}.png", id), fmt::format("image alt {}", id),
                                {InlineSpan{fmt::format("图片说明 caption {}", id), {}}}, std::nullopt};
    case 19:
      return core::FilePayload{fmt::format("design-note-{}.pdf", id), fmt::format("asset://demo/file-{}.pdf", id),
                               p + 131072};
    case 20:
      return core::FilePayload{fmt::format("attachment-{}.zip", id), fmt::format("asset://demo/attachment-{}.zip", id),
                               p + 524288};
    case 21: return core::WhiteboardPayload{fmt::format(R"({{"type":"whiteboard","id":{},"shapes":3}})", id)};
    case 22: return core::WhiteboardPayload{fmt::format(R"({{"type":"mindmap","root":"block-{}"}})", id)};
    case 23: return core::EmbedPayload{fmt::format("https://example.com/embed/{}", id), fmt::format("Embed preview {}", id)};
    case 24: case 25: return BlockPayload::empty();
    case 26: return rich(fmt::format("[^note-{}]: footnote definition for long document.", id));
    case 27: return rich(fmt::format("评论 comment on block {}", id));
    case 28: return rich(fmt::format("**bold** `code` [link](https://example.com/{}) ~~strike~~", id));
    case 29: {
      core::TablePayload table;
      table.rows = {demo_table_row({"Property", "Value", "Type"}),
                    demo_table_row({"title", fmt::format("block-{}", id), "text"}),
                    demo_table_row({"status", "In Progress", "select"})};
      table.columns.resize(3);
      table.header_rows = 1;
      return table;
    }
    case 30: return rich(fmt::format("kanban card {}", id));
    case 31:
      return BlockPayload::rich_text({{"red text", {InlineMark::color("#cf222e")}},
                                      {" + ", {}},
                                      {"yellow background", {InlineMark::background("#fff8c5")}},
                                      {fmt::format(" for block {}", id), {}}});
    case 32: return rich("Typing shortcuts: # heading, - list, 1. numbered, [] to-do, > quote, ``` code");
    case 33: return rich(fmt::format("输入法压力测试：中文拼音输入在第 {} 块保持光标稳定。", id));
    case 34: return core::CodeBody{"typescript", fmt::format("export const block_{} = {};", id, p)};
    default: return rich(fmt::format("Filler line {} keeps the long document scrolling.", id));
  }
}
}  // namespace

core::BlockPayloadRecord build_demo_block(std::uint64_t id, std::uint64_t position) {
  NewBlock b = new_block_record(id, demo_block_kind(position), demo_payload(id, position));
  return core::BlockPayloadRecord{id, 1, std::move(b.kind), std::move(b.payload)};
}

std::vector<core::BlockIndexRecord> demo_index_records(std::uint64_t count) {
  std::vector<core::BlockIndexRecord> records;
  records.reserve(count);
  for (std::uint64_t p = 0; p < count; ++p) {
    const RichBlockKind kind = demo_block_kind(p);
    core::BlockIndexRecord r;
    r.id = p + 1;
    r.kind_tag = core::rich_block_kind_u16_tag(kind);
    r.layout_meta.block_id = p + 1;
    r.layout_meta.estimated_height = default_height(block_height_model(kind));
    r.layout_meta.dirty = true;
    records.push_back(std::move(r));
  }
  return records;
}

std::expected<DocumentRuntime, RuntimeError> build_demo_runtime(std::uint64_t count) {
  using Clock = std::chrono::steady_clock;
  const auto total = Clock::now();
  auto t0 = Clock::now();
  auto records = demo_index_records(count);
  log_timing_if_slow("large_demo.index_records", t0, count);
  t0 = Clock::now();
  std::vector<core::BlockPayloadRecord> payloads;
  const std::uint64_t initial = std::min(count, kDemoInitialPayloads);
  payloads.reserve(initial);
  for (std::uint64_t p = 0; p < initial; ++p) payloads.push_back(build_demo_block(p + 1, p));
  log_timing_if_slow("large_demo.initial_payloads", t0, initial);
  t0 = Clock::now();
  auto rt = DocumentRuntime::from_index(kDemoDocumentId, std::move(records), std::move(payloads), 1, 720.0,
                                        kDemoInitialPayloads, demo_page_policy());
  if (!rt) return rt;
  log_timing_if_slow("large_demo.runtime_from_index", t0, count);
  rt->mark_demo(count);
  log_timing_if_slow("large_demo.total", total, count);
  return rt;
}

}  // namespace tovrel::runtime
