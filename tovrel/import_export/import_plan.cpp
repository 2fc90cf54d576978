// Counters, limits and the resource check of a Markdown import.
#include "tovrel/import_export/import_plan.h"

#include <algorithm>
#include <cctype>

namespace tovrel::import_export {
namespace {

void count_marks(const std::vector<core::InlineSpan>& spans, std::uint64_t& unsafe) {
  for (const auto& s : spans)
    for (const auto& m : s.marks)
      if (m.has_href() && !is_safe_resource_url(m.value)) ++unsafe;
}
void count_target(std::string_view t, std::uint64_t& unsafe) {
  if (!is_safe_resource_url(t)) ++unsafe;
}

}  // namespace

bool ImportReport::has_errors() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [](const auto& d) { return d.severity == 2; });
}

bool is_safe_resource_url(std::string_view target) {
  auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!target.empty() && sp(target.front())) target.remove_prefix(1);
  while (!target.empty() && sp(target.back())) target.remove_suffix(1);
  if (target.empty()) return true;
  if (target.find('\0') != std::string_view::npos) return false;
  std::string lower(target);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.starts_with("javascript:") || lower.starts_with("data:text/html")) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= lower.size(); ++i) {
    if (i == lower.size() || lower[i] == '/' || lower[i] == '\\') {
      if (std::string_view(lower).substr(start, i - start) == "..") return false;
      start = i + 1;
    }
  }
  return true;
}

void count_import_blocks(const std::vector<BlockRecord>& blocks, ImportReport& report) {
  using V = core::BlockPayload::Variant;
  report.blocks = blocks.size();
  for (const auto& b : blocks) {
    report.max_depth = std::max(report.max_depth, b.depth);
    switch (b.payload.variant()) {
      case V::RichText: report.spans += b.payload.get_if<core::RichTextBody>()->spans.size(); break;
      case V::Code: report.spans += 1; break;
      case V::Table:
        for (const auto& row : b.payload.get_if<core::TablePayload>()->rows) {
          report.table_cells += row.cells.size();
          for (const auto& c : row.cells) report.spans += c.spans.size();
        }
        break;
      case V::Image:
      case V::Video:
      case V::File: report.media += 1; break;
      default: break;
    }
  }
}

void count_unsafe_resources(const std::vector<BlockRecord>& blocks, ImportReport& report) {
  std::uint64_t unsafe = 0;
  for (const auto& b : blocks) {
    const auto& p = b.payload;
    if (const auto* r = p.get_if<core::RichTextBody>()) count_marks(r->spans, unsafe);
    if (const auto* t = p.get_if<core::TablePayload>())
      for (const auto& row : t->rows)
        for (const auto& c : row.cells) count_marks(c.spans, unsafe);
    if (const auto* i = p.get_if<core::ImagePayload>()) {
      count_target(i->source, unsafe);
      count_marks(i->caption, unsafe);
    }
    if (const auto* v = p.get_if<core::VideoPayload>()) {
      count_target(v->source, unsafe);
      if (v->poster) count_target(*v->poster, unsafe);
      count_marks(v->caption, unsafe);
    }
    if (const auto* c = p.get_if<core::CollectionPayload>()) count_marks(c->title, unsafe);
    if (const auto* f = p.get_if<core::FilePayload>()) count_target(f->source, unsafe);
    if (const auto* e = p.get_if<core::EmbedPayload>()) count_target(e->url, unsafe);
  }
  if (unsafe == 0) return;
  report.unsafe_resources = report.unsafe_resources > UINT64_MAX - unsafe ? UINT64_MAX : report.unsafe_resources + unsafe;
  report.diagnostics.push_back({"import contains an unsafe external resource", "unsafe_resource_rejected", 2});
}

void check_import_limits(const ImportLimits& limits, ImportReport& report) {
  auto check = [&](bool over, std::string_view code, const char* message) {
    if (over) report.diagnostics.push_back({message, code, 2});
  };
  check(report.blocks > limits.max_blocks, "block_limit_exceeded", "block limit exceeded");
  check(report.spans > limits.max_spans, "span_limit_exceeded", "span limit exceeded");
  check(report.max_depth > limits.max_depth, "depth_limit_exceeded", "block depth limit exceeded");
  check(report.table_cells > limits.max_table_cells, "table_cell_limit_exceeded", "table cell limit exceeded");
  check(report.media > limits.max_media, "media_limit_exceeded", "media limit exceeded");
}

ImportPlan import_markdown_with_limits(const PasteContext& context, std::string_view text, ImportSource source,
                                       std::uint64_t next_block_id, const ImportLimits& limits) {
  ImportPlan plan;
  plan.context = context;
  plan.limits = limits;
  plan.source = source;
  plan.blocks = parse_markdown_document(text, context.document_id, next_block_id);
  count_import_blocks(plan.blocks.blocks, plan.report);
  plan.report.input_bytes = text.size();
  if (plan.report.input_bytes > limits.max_input_bytes)
    plan.report.diagnostics.push_back({"markdown input exceeds byte limit", "input_bytes_exceeded", 2});
  count_unsafe_resources(plan.blocks.blocks, plan.report);
  check_import_limits(limits, plan.report);
  return plan;
}

}  // namespace tovrel::import_export
