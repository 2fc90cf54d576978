// The full Markdown import: a CommonMark (GitHub-flavoured) parse finds the
// top-level blocks and their source ranges; blocks the editor cannot hold are
// kept verbatim, the others go through the line converter.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <memory>

#include "tovrel/import_export/markdown_blocks.h"

namespace tovrel::import_export {
namespace {

using core::BlockPayload;
using core::InlineSpan;
using core::RichBlockKind;

struct Segment {
  std::size_t start = 0, end = 0;
  enum class Kind { Paragraph, BlockQuote, Other } kind = Kind::Other;
  bool raw = false;
};

std::string_view trim(std::string_view s) {
  auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

struct LineTable {
  std::vector<std::size_t> starts{0};
  explicit LineTable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts.push_back(i + 1);
  }
  // cmark positions are 1-based lines and 1-based byte columns.
  std::size_t offset(int line, int column, std::size_t size) const {
    if (line < 1) return 0;
    auto l = static_cast<std::size_t>(line - 1);
    if (l >= starts.size()) return size;
    return std::min(size, starts[l] + static_cast<std::size_t>(std::max(column, 1) - 1));
  }
};

bool inline_is_raw(cmark_node* node, std::string_view text, const LineTable& lines) {
  for (cmark_node* n = node; n; n = cmark_node_next(n)) {
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_IMAGE:
      case CMARK_NODE_HTML_INLINE:
      case CMARK_NODE_FOOTNOTE_REFERENCE:
        return true;
      case CMARK_NODE_LINK: {
        // Only inline links "[a](b)" convert; reference and autolinks stay verbatim.
        auto start = lines.offset(cmark_node_get_start_line(n), cmark_node_get_start_column(n), text.size());
        if (start >= text.size() || text[start] != '[') return true;
        break;
      }
      default:
        break;
    }
    if (inline_is_raw(cmark_node_first_child(n), text, lines)) return true;
  }
  return false;
}

bool block_is_raw(cmark_node* n, std::string_view source, std::string_view text, const LineTable& lines) {
  auto s = source;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  switch (cmark_node_get_type(n)) {
    case CMARK_NODE_HEADING:
      return s.empty() || s.front() != '#';
    case CMARK_NODE_CODE_BLOCK:
      return !cmark_node_get_fence_info(n) || s.substr(0, 3) != "```";
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_FOOTNOTE_DEFINITION:
      return true;
    default:
      break;
  }
  for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
    if ((cmark_node_get_type(c) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE) {
      if (inline_is_raw(c, text, lines)) return true;
      continue;
    }
    auto start = lines.offset(cmark_node_get_start_line(c), cmark_node_get_start_column(c), text.size());
    auto end = lines.offset(cmark_node_get_end_line(c), cmark_node_get_end_column(c) + 1, text.size());
    if (block_is_raw(c, text.substr(start, end > start ? end - start : 0), text, lines)) return true;
  }
  return false;
}

// Front matter between "---" lines at the very start stays verbatim.
std::size_t front_matter_end(std::string_view text) {
  if (text.substr(0, 4) != "---\n") return 0;
  for (std::size_t pos = 4; pos < text.size();) {
    auto nl = text.find('\n', pos);
    auto line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (trim(line) == "---" || trim(line) == "...") return nl == std::string_view::npos ? text.size() : nl;
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return 0;
}

std::vector<Segment> top_level_segments(const std::string& text) {
  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser(cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES),
                                                                cmark_parser_free);
  for (const char* name : {"table", "strikethrough", "tasklist", "autolink"})
    if (auto* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
  std::vector<Segment> segments;
  std::size_t skip = front_matter_end(text);
  if (skip > 0) segments.push_back({0, skip, Segment::Kind::Other, true});
  std::string_view body = std::string_view(text).substr(skip);
  cmark_parser_feed(parser.get(), body.data(), body.size());
  std::unique_ptr<cmark_node, void (*)(cmark_node*)> doc(cmark_parser_finish(parser.get()), cmark_node_free);
  LineTable lines(body);
  for (cmark_node* n = cmark_node_first_child(doc.get()); n; n = cmark_node_next(n)) {
    auto start = lines.offset(cmark_node_get_start_line(n), cmark_node_get_start_column(n), body.size());
    auto end = lines.offset(cmark_node_get_end_line(n), cmark_node_get_end_column(n) + 1, body.size());
    if (end < start) end = start;
    // Block-level ends may stop short of the last line's text; take the line.
    auto nl = body.find('\n', end > 0 ? end - 1 : 0);
    if (cmark_node_get_type(n) != CMARK_NODE_PARAGRAPH) end = std::max(end, nl == std::string_view::npos ? body.size() : nl);
    Segment seg{start + skip, end + skip, Segment::Kind::Other, false};
    auto type = cmark_node_get_type(n);
    if (type == CMARK_NODE_PARAGRAPH) seg.kind = Segment::Kind::Paragraph;
    if (type == CMARK_NODE_BLOCK_QUOTE) seg.kind = Segment::Kind::BlockQuote;
    seg.raw = block_is_raw(n, body.substr(start, end - start), body, lines);
    segments.push_back(seg);
  }
  std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
  return segments;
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
  auto segments = top_level_segments(text);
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
    } else if (seg.kind == Segment::Kind::Paragraph) {
      add_root(RichBlockKind::paragraph(), BlockPayload::rich_text(inline_text_to_spans(trim(src))));
    } else if (seg.kind == Segment::Kind::BlockQuote) {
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
