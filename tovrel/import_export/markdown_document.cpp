// The full Markdown import: a CommonMark (GitHub-flavoured) parse finds the
// top-level blocks and their source ranges; blocks the editor cannot hold are
// kept verbatim, the others go through the line converter.
#include "tovrel/import_export/markdown_blocks.h"
#include "tovrel/import_export/markdown_segments.h"

namespace tovrel::import_export {
namespace {

using core::BlockPayload;
using core::InlineSpan;
using core::RichBlockKind;

std::string_view trim(std::string_view s) {
  auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<core::CalloutVariant> alert_marker(std::string_view line) {
  static constexpr std::pair<std::string_view, core::CalloutVariant> kMarkers[] = {
      {"[!NOTE]", core::CalloutVariant::Note},         {"[!TIP]", core::CalloutVariant::Tip},
      {"[!IMPORTANT]", core::CalloutVariant::Important}, {"[!WARNING]", core::CalloutVariant::Warning},
      {"[!CAUTION]", core::CalloutVariant::Caution}};
  for (auto [m, v] : kMarkers)
    if (line == m) return v;
  return std::nullopt;
}

}  // namespace

MarkdownBlocks parse_markdown_document(std::string_view input, std::uint64_t document_id, std::uint64_t next_block_id) {
  std::string text = unwrap_markdown_fence(input);
  BlockCounter counter(next_block_id);
  auto segments = markdown_segments(text);
  if (segments.empty()) return convert_markdown_lines(text, document_id, counter);
  MarkdownBlocks out;
  auto add_root = [&](RichBlockKind kind, BlockPayload payload, std::optional<std::string> source = std::nullopt) {
    auto& r = push_block(out, counter, document_id, std::move(kind), std::move(payload));
    r.markdown_source = std::move(source);
    out.root_ids.push_back(r.id);
  };
  auto append = [&](MarkdownBlocks more) {
    out.root_ids.insert(out.root_ids.end(), more.root_ids.begin(), more.root_ids.end());
    for (auto& b : more.blocks) out.blocks.push_back(std::move(b));
  };
  for (const auto& seg : segments) {
    std::string_view src = std::string_view(text).substr(seg.start, seg.end - seg.start);
    while (!src.empty() && (src.back() == '\r' || src.back() == '\n')) src.remove_suffix(1);
    if (trim(src).empty()) continue;
    if (seg.raw) {
      add_root(RichBlockKind(RichBlockKind::Variant::RawMarkdown), BlockPayload::rich_text({InlineSpan{std::string(src), {}}}),
               std::string(src));
    } else if (seg.kind == MarkdownSegment::Kind::Paragraph) {
      add_root(RichBlockKind::paragraph(), BlockPayload::rich_text(inline_text_to_spans(trim(src))));
    } else if (seg.kind == MarkdownSegment::Kind::BlockQuote) {
      std::vector<std::string> lines;
      bool all_quoted = true;
      for (std::size_t pos = 0; pos <= src.size();) {
        auto nl = src.find('\n', pos);
        std::string_view line = src.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto t = line;
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        if (t.empty() || t.front() != '>') all_quoted = false;
        else {
          t.remove_prefix(1);
          if (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        }
        lines.emplace_back(t);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
      }
      if (!all_quoted) {
        append(convert_markdown_lines(src, document_id, counter));
        continue;
      }
      if (auto variant = alert_marker(trim(lines.front()))) {
        std::string rest;
        for (std::size_t i = 1; i < lines.size(); ++i) rest += (i > 1 ? "\n" : "") + lines[i];
        add_root(RichBlockKind::callout(*variant), BlockPayload::rich_text(inline_text_to_spans(rest)));
      } else {
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "\n" : "") + lines[i];
        add_root(RichBlockKind(RichBlockKind::Variant::Quote), BlockPayload::rich_text({InlineSpan{joined, {}}}));
      }
    } else {
      append(convert_markdown_lines(src, document_id, counter));
    }
  }
  if (out.blocks.empty()) add_root(RichBlockKind::paragraph(), BlockPayload::rich_text({InlineSpan{}}));
  return out;
}

}  // namespace tovrel::import_export
