// tovrel/import_export/markdown_raw_scan.h — source scans for the Markdown
// constructs the CommonMark parser does not know.
//
// The parser (cmark-gfm) has no dollar math, definition lists, heading
// attributes or metadata blocks. The importer keeps every top-level block that
// holds one of them verbatim, so these scans look at the source text itself.
//
//   metadata_block_end("+++\ntitle = 1\n+++\n# A")   → 17 (end of the closing line)
//   contains_dollar_math("costs $5 and $6")           → false
//   contains_dollar_math("area $\\pi r^2$")           → true
//   heading_has_attributes("## Intro {#intro .lead}") → true
//   is_definition_marker(":   a definition")          → true
//   is_inline_link_source("[a](b) and more")          → true ("[a][b]" → false)
#pragma once

#include <cstddef>
#include <string_view>

namespace tovrel::import_export {

// A metadata block at the very start of the text: a line of exactly "---"
// (closed by "---" or "...") or "+++" (closed by "+++"), trailing blanks
// allowed, whose next line is not blank. Returns the end offset of the
// closing line (before its line break), or 0 when the text opens no block.
std::size_t metadata_block_end(std::string_view text);

// Whether inline source holds dollar math. Backslash escapes and code spans
// are skipped. "$…$" is math when the opening '$' is not followed by white
// space, no white space stands before a '$' inside it, the closing '$' is not
// followed by a digit and no blank line lies inside ("$5 and $6" is prose).
// "$$…$$" is math when something stands between the delimiters and no blank
// line does.
bool contains_dollar_math(std::string_view source);

// Whether an ATX heading line ends in an attribute block "{…}" holding
// anything but white space ("{#id}", "{.class}", "{key=value}"), before or
// after an optional closing run of '#'. An escaped "\{" opens none.
bool heading_has_attributes(std::string_view line);

// Whether link source (from its '[') is an inline link "[text](destination)":
// the bracket matching the opening one is directly followed by '('.
// Reference, collapsed and shortcut links are not.
bool is_inline_link_source(std::string_view source);

// Whether a line opens a definition: up to three spaces, ':', then a space or
// a tab.
bool is_definition_marker(std::string_view line);

}  // namespace tovrel::import_export
