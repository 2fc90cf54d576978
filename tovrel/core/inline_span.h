// tovrel/core/inline_span.h — rich text as runs of marked text.
//
// A rich text value is an ordered list of `InlineSpan`; every offset into it is
// a UTF-8 byte offset into the concatenation of the span texts. Nothing here
// normalises a list: empty spans, equal neighbours and repeated marks are kept.
//
//   std::vector<InlineSpan> spans = {{"abc", {}}, {"def", {InlineMark::bold()}}};
//   auto out = RichText::splice(spans, 2, 4, {{"X", {InlineMark::italic()}}});
//   // out == ab | X (Italic) | ef (Bold)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrel::core {

// One formatting mark. The variant's position is its identity (declaration
// order below); `value` holds the href of Link/DocumentLink and the colour text
// of Color/Background and is empty for the five marks without data.
struct InlineMark {
  enum class Kind : std::uint8_t { Bold, Italic, Underline, Strike, Code, Link, DocumentLink, Color, Background };
  Kind kind = Kind::Bold;
  std::string value;

  static InlineMark bold() { return {Kind::Bold, {}}; }
  static InlineMark italic() { return {Kind::Italic, {}}; }
  static InlineMark underline() { return {Kind::Underline, {}}; }
  static InlineMark strike() { return {Kind::Strike, {}}; }
  static InlineMark code() { return {Kind::Code, {}}; }
  static InlineMark link(std::string href) { return {Kind::Link, std::move(href)}; }
  static InlineMark document_link(std::string href) { return {Kind::DocumentLink, std::move(href)}; }
  static InlineMark color(std::string c) { return {Kind::Color, std::move(c)}; }
  static InlineMark background(std::string c) { return {Kind::Background, std::move(c)}; }

  // Link and DocumentLink carry an href.
  bool has_href() const { return kind == Kind::Link || kind == Kind::DocumentLink; }

  friend bool operator==(const InlineMark&, const InlineMark&) = default;
};

// The nine mark names in declaration order ("Bold" … "Background").
inline constexpr std::string_view kInlineMarkNames[] = {"Bold", "Italic",       "Underline", "Strike",    "Code",
                                                        "Link", "DocumentLink", "Color",     "Background"};
std::string_view inline_mark_name(InlineMark::Kind kind);

struct InlineSpan {
  std::string text;
  std::vector<InlineMark> marks;

  friend bool operator==(const InlineSpan&, const InlineSpan&) = default;
};

// The value of a rich-text field of the payload model (captions, titles,
// comment bodies): a plain list of spans, stored in the rich-text content form.
using RichTextContent = std::vector<InlineSpan>;

// rich_text_plain_text: the span texts concatenated ("ab" + "c" → "abc").
std::string rich_text_plain_text(const std::vector<InlineSpan>& spans);
// Byte length of the plain text without building it.
std::uint64_t rich_text_len(const std::vector<InlineSpan>& spans);
// True when some span carries at least one mark.
bool rich_text_has_marks(const std::vector<InlineSpan>& spans);

struct RichText {
  // splice: the spans before `start`, then `replacement` unchanged, then the
  // spans from `end` on; cut spans keep their marks. A start after the end is a
  // pure insertion at `start`. Offsets must lie on character boundaries.
  static std::vector<InlineSpan> splice(const std::vector<InlineSpan>& spans, std::uint64_t start, std::uint64_t end,
                                        std::vector<InlineSpan> replacement);
  // The same, reusing the storage of `spans` (no copy of the kept spans).
  static std::vector<InlineSpan> splice(std::vector<InlineSpan>&& spans, std::uint64_t start, std::uint64_t end,
                                        std::vector<InlineSpan> replacement);
  // The text of `previous` followed by the text of `current`, both with their
  // marks: joining two blocks (MergeBlocks) keeps the formatting of the block
  // that goes instead of flattening it to plain text.
  static std::vector<InlineSpan> merge_blocks(std::vector<InlineSpan> previous, std::vector<InlineSpan> current);
};

// grapheme_snap_range: moves a byte range onto extended grapheme-cluster
// boundaries of `text`: a caret moves back, a range only ever grows, a
// reversed range collapses onto its snapped start, and offsets past the end
// are clamped. Only the text around the two offsets is segmented.
std::pair<std::uint64_t, std::uint64_t> grapheme_snap_range(std::string_view text, std::uint64_t start,
                                                            std::uint64_t end);

// find_inline_marker_pair: when `text` holds a closing `marker` ending exactly
// at `position`, the byte range between it and its opening partner.
//   find_inline_marker_pair("a **bold**", 10, "**") → (4, 8)
std::optional<std::pair<std::uint64_t, std::uint64_t>> find_inline_marker_pair(std::string_view text,
                                                                               std::uint64_t position,
                                                                               std::string_view marker);

}  // namespace tovrel::core
