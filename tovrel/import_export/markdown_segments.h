// tovrel/import_export/markdown_segments.h — the top-level blocks of a
// Markdown text with their source ranges, and which must stay verbatim.
//
// cmark-gfm finds the blocks; source scans (markdown_raw_scan.h) add what it
// does not know: a metadata block at the start, dollar math, definition lists
// and heading attributes. Source that no block covers but that is not blank
// (link reference definitions, footnote definitions nothing refers to, which
// the parser drops) becomes a verbatim segment of its own, so nothing of the
// text is lost.
//
//   markdown_segments("Term\n: definition\n\n# H\n")
//     → {0, 17, Paragraph, raw}, {19, 22, Other, not raw}
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct cmark_node;

namespace tovrel::import_export {

struct MarkdownSegment {
  std::size_t start = 0;
  std::size_t end = 0;
  enum class Kind { Paragraph, BlockQuote, Other } kind = Kind::Other;
  bool raw = false;
  friend bool operator==(const MarkdownSegment&, const MarkdownSegment&) = default;
};

// The segments in source order; they never overlap.
std::vector<MarkdownSegment> markdown_segments(std::string_view text);

// Whether the parser node `tag` (a block or an inline) makes the top-level
// block holding it verbatim; `from_start` is the text from the node's start.
bool is_raw_markdown_tag(cmark_node* tag, std::string_view from_start);

}  // namespace tovrel::import_export
