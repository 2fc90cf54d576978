// tovrel/core/markdown_shortcuts.h — the marker parsers behind the Markdown
// typing shortcuts: which block kind a typed marker asks for, the callout
// marker of a quote, and the code-fence marker seen on Enter.
//
// All matching is byte for byte on UTF-8 text: "[x]" and "[X]" both check a
// to-do, a lower-case callout name is no marker, and only ASCII digits number
// a list item.
//
//   markdown_marker_kind("###")                → Heading { level: 3 }
//   markdown_marker_kind("12.")                → NumberedList
//   markdown_marker_kind("#######")            → none
//   markdown_block_marker_length("- [x] abc")  → 6   ("- [x] ")
//   markdown_space_shortcut_kind("- [ ]")      → Todo { checked: false }
//   parse_callout_marker("  [!TIP] ")          → Tip
//   parse_code_fence_marker("```SQL")          → Code { language: "sql" }
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "tovrel/core/rich_block_kind.h"

namespace tovrel::core {

// The kind a block marker asks for, given the marker without its trailing
// space: "#" … "######", "-", "*", "+", "[ ]", "[x]", "[X]", "- [ ]", "- [x]",
// "- [X]", ">", "> [!NOTE]" and the other callouts, one or more ASCII digits
// then ".", and "---", "***", "___" (Separator). Any other text is no marker
// and gives none, so a caller can tell "not a marker" from every kind.
std::optional<RichBlockKind> markdown_marker_kind(std::string_view marker);

// The length in bytes of the block marker (trailing space included) that
// `candidate` starts with, or none. Longer markers win over shorter ones
// they begin with ("> [!NOTE] " over "> ", "- [ ] " over "- ", "### " over
// "# "); the numbered form (ASCII digits, then ". ") is tried only when no
// fixed marker matches.
std::optional<std::size_t> markdown_block_marker_length(std::string_view candidate);

// The kind asked for when a space is typed at the end of `text`: present only
// when `text` followed by one space is a whole block marker. Separator comes
// back like any other kind; whether a kind may be applied is the caller's call.
std::optional<RichBlockKind> markdown_space_shortcut_kind(std::string_view text);

// The callout variant named by `text` once white space is trimmed from both
// ends: "[!NOTE]", "[!TIP]", "[!IMPORTANT]", "[!WARNING]" or "[!CAUTION]",
// matched exactly.
std::optional<CalloutVariant> parse_callout_marker(std::string_view text);

// A code-fence line: three backticks (or three U+00B7 MIDDLE DOTs, accepted
// as a fence too) then an optional single-word language.
// The language is lower-cased (ASCII letters only); no language gives
// Code { language: none }. Text after the fence holding white space inside
// it is no fence.
std::optional<RichBlockKind> parse_code_fence_marker(std::string_view text);

}  // namespace tovrel::core
