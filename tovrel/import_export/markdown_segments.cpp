// Top-level segmentation of a Markdown text on cmark-gfm, with the source
// scans for the constructs the parser does not know.
#include "tovrel/import_export/markdown_segments.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "tovrel/import_export/markdown_raw_scan.h"

namespace tovrel::import_export {
namespace {

using Kind = MarkdownSegment::Kind;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_blank_text(std::string_view s) { return std::all_of(s.begin(), s.end(), is_white); }

// Byte offsets of cmark's positions (1-based lines, 1-based byte columns).
class LineTable {
 public:
  explicit LineTable(std::string_view text) : text_(text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }
  std::size_t offset(int line, int column) const {
    if (line < 1) return 0;
    const auto l = static_cast<std::size_t>(line - 1);
    if (l >= starts_.size()) return text_.size();
    return std::min(text_.size(), starts_[l] + static_cast<std::size_t>(std::max(column, 1) - 1));
  }
  std::size_t line_start(int line) const { return offset(line, 1); }
  // The end of the line holding `pos` (its line break, or the text's end).
  std::size_t line_end_from(std::size_t pos) const {
    const std::size_t nl = text_.find('\n', pos);
    return nl == std::string_view::npos ? text_.size() : nl;
  }
  std::string_view line(int line) const {
    const std::size_t start = line_start(line);
    return text_.substr(start, line_end_from(start) - start);
  }
  std::size_t start_of(cmark_node* n) const {
    return offset(cmark_node_get_start_line(n), cmark_node_get_start_column(n));
  }
  std::size_t end_of(cmark_node* n) const {
    return std::max(start_of(n), offset(cmark_node_get_end_line(n), cmark_node_get_end_column(n) + 1));
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_{0};
};

bool is_table(cmark_node* n) { return std::strcmp(cmark_node_get_type_string(n), "table") == 0; }

// A definition line inside a paragraph ("Term\n: definition"). Lines of a
// paragraph inside a container count only when they carry the container's
// indentation or quote markers, not as lazy continuations.
bool paragraph_holds_definition(cmark_node* p, const LineTable& lines) {
  const bool top_level = cmark_node_get_type(cmark_node_parent(p)) == CMARK_NODE_DOCUMENT;
  const auto prefix = top_level ? 0 : static_cast<std::size_t>(std::max(cmark_node_get_start_column(p) - 1, 0));
  for (int l = cmark_node_get_start_line(p) + 1; l <= cmark_node_get_end_line(p); ++l) {
    std::string_view line = lines.line(l);
    std::size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t' || line[lead] == '>')) ++lead;
    if (lead < prefix) continue;
    if (is_definition_marker(line.substr(prefix))) return true;
  }
  return false;
}

// A paragraph opened by a definition marker right after a paragraph: the
// loose form "Term\n\n: definition".
bool opens_loose_definition(cmark_node* p, std::string_view from_start) {
  cmark_node* prev = cmark_node_previous(p);
  return prev && cmark_node_get_type(prev) == CMARK_NODE_PARAGRAPH && is_definition_marker(from_start);
}

// Whether anything in the subtree of the top-level node `top` keeps it verbatim.
bool subtree_is_raw(cmark_node* top, std::string_view text, const LineTable& lines) {
  std::unique_ptr<cmark_iter, void (*)(cmark_iter*)> it(cmark_iter_new(top), cmark_iter_free);
  for (cmark_event_type ev; (ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE;) {
    if (ev != CMARK_EVENT_ENTER) continue;
    cmark_node* n = cmark_iter_get_node(it.get());
    const std::string_view from_start = text.substr(lines.start_of(n));
    if (is_raw_markdown_tag(n, from_start)) return true;
    const auto type = cmark_node_get_type(n);
    if (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING || is_table(n)) {
      if (contains_dollar_math(text.substr(lines.start_of(n), lines.end_of(n) - lines.start_of(n)))) return true;
    }
    // The loose form at the top level joins two segments (join_loose_definitions).
    if (type == CMARK_NODE_PARAGRAPH &&
        (paragraph_holds_definition(n, lines) || (n != top && opens_loose_definition(n, from_start))))
      return true;
  }
  return false;
}

using ParserPtr = std::unique_ptr<cmark_parser, void (*)(cmark_parser*)>;
using NodePtr = std::unique_ptr<cmark_node, void (*)(cmark_node*)>;

NodePtr parse(std::string_view text) {
  cmark_gfm_core_extensions_ensure_registered();
  ParserPtr parser(cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES), cmark_parser_free);
  // No bare-URL autolinks: "www.x" and "https://x" in prose stay text, as
  // CommonMark reads them.
  for (const char* name : {"table", "strikethrough", "tasklist"})
    if (auto* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
  cmark_parser_feed(parser.get(), text.data(), text.size());
  return NodePtr(cmark_parser_finish(parser.get()), cmark_node_free);
}

// The parser's top-level blocks, each from the start of its first line.
std::vector<MarkdownSegment> parsed_segments(std::string_view body, std::size_t base) {
  NodePtr doc = parse(body);
  LineTable lines(body);
  std::vector<MarkdownSegment> out;
  for (cmark_node* n = cmark_node_first_child(doc.get()); n; n = cmark_node_next(n)) {
    const auto type = cmark_node_get_type(n);
    // Indentation and a footnote label stand before the node's own start.
    const std::size_t start = lines.line_start(cmark_node_get_start_line(n));
    std::size_t end = lines.end_of(n);
    // Block ends may stop short of their last line's text; take the line.
    if (type != CMARK_NODE_PARAGRAPH) end = std::max(end, lines.line_end_from(end > 0 ? end - 1 : 0));
    MarkdownSegment seg{start + base, std::max(start, end) + base, Kind::Other, subtree_is_raw(n, body, lines)};
    if (type == CMARK_NODE_PARAGRAPH) seg.kind = Kind::Paragraph;
    if (type == CMARK_NODE_BLOCK_QUOTE) seg.kind = Kind::BlockQuote;
    out.push_back(seg);
  }
  // Footnote definitions come last from the parser; put them back in place.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  return out;
}

// "Term\n\n: definition": the definition paragraph joins the term paragraph
// (and any further definitions) as one verbatim segment.
std::vector<MarkdownSegment> join_loose_definitions(std::string_view text, std::vector<MarkdownSegment> in) {
  std::vector<MarkdownSegment> out;
  for (auto& seg : in) {
    if (!out.empty() && seg.kind == Kind::Paragraph && out.back().kind == Kind::Paragraph &&
        seg.start >= out.back().end && is_definition_marker(text.substr(seg.start)) &&
        is_blank_text(text.substr(out.back().end, seg.start - out.back().end))) {
      out.back().end = seg.end;
      out.back().raw = true;
      continue;
    }
    out.push_back(seg);
  }
  return out;
}

// Non-blank source between segments becomes a verbatim segment, from the
// start of its first line to the end of its last.
std::vector<MarkdownSegment> cover_gaps(std::string_view text, const std::vector<MarkdownSegment>& in) {
  std::vector<MarkdownSegment> out;
  std::size_t covered = 0;
  auto gap_until = [&](std::size_t limit) {
    const std::string_view gap = text.substr(covered, limit - covered);
    const std::size_t first = gap.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return;
    const std::size_t last = gap.find_last_not_of(" \t\r\n");
    std::size_t start = covered + first;
    while (start > covered && text[start - 1] != '\n') --start;
    out.push_back({start, covered + last + 1, Kind::Other, true});
  };
  for (const auto& seg : in) {
    const std::size_t start = std::max(seg.start, covered);  // never overlap
    gap_until(start);
    if (seg.end > start) out.push_back({start, seg.end, seg.kind, seg.raw});
    covered = std::max(covered, seg.end);
  }
  gap_until(text.size());
  return out;
}

}  // namespace

bool is_raw_markdown_tag(cmark_node* tag, std::string_view from_start) {
  std::string_view s = from_start;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  switch (cmark_node_get_type(tag)) {
    case CMARK_NODE_HEADING:
      // A setext heading, or an ATX heading with an id, classes or attributes.
      return s.empty() || s.front() != '#' || heading_has_attributes(s);
    case CMARK_NODE_CODE_BLOCK: {
      int length = 0, offset = 0;
      char fence = 0;
      const bool fenced = cmark_node_get_fenced(tag, &length, &offset, &fence) != 0;
      return !fenced || fence != '`' || s.substr(0, 3) != "```";
    }
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_FOOTNOTE_DEFINITION:
    case CMARK_NODE_IMAGE:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_FOOTNOTE_REFERENCE:
      return true;
    case CMARK_NODE_LINK:
      return !is_inline_link_source(from_start);
    default:
      return false;
  }
}

std::vector<MarkdownSegment> markdown_segments(std::string_view text) {
  std::vector<MarkdownSegment> segments;
  const std::size_t skip = metadata_block_end(text);
  if (skip > 0) segments.push_back({0, skip, Kind::Other, true});
  for (const auto& seg : join_loose_definitions(text, parsed_segments(text.substr(skip), skip))) segments.push_back(seg);
  return cover_gaps(text, segments);
}

}  // namespace tovrel::import_export
