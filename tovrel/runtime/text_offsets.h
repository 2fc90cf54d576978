// tovrel/runtime/text_offsets.h — positions in one surface's text.
//
// Inside the runtime a position is a UTF-8 byte offset (InternalTextOffset)
// that lies on an extended grapheme-cluster boundary, so a caret or selection
// edge never splits a user-perceived character. The platform's text input
// counts UTF-16 code units (PlatformUtf16Offset). A TextOffsetTable lists the
// character and grapheme boundaries of one text and converts between the two.
//
//   auto t = TextOffsetTable::build("e\u0301x");
//   t.snap_range(1, 1)                               // {0, 0}
//   t.snap_range(1, 2)                               // {0, 3}
//   t.to_utf16(InternalTextOffset{3})                // PlatformUtf16Offset(2)
//   t.previous_grapheme_range(InternalTextOffset{1}) // NotGraphemeBoundary(InternalTextOffset(1))
//
// The one-off snap that callers use, without a table, is
// core::grapheme_snap_range (tovrel/core/inline_span.h): it segments only
// around the two offsets. The table answers the same snap from its full
// boundary list, for callers that ask several questions about one text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrel::runtime {

// A count of UTF-8 bytes from the start of a surface's text.
struct InternalTextOffset {
  std::uint64_t value = 0;
  friend auto operator<=>(const InternalTextOffset&, const InternalTextOffset&) = default;
};
// A count of UTF-16 code units from the start of the same text.
struct PlatformUtf16Offset {
  std::uint64_t value = 0;
  friend auto operator<=>(const PlatformUtf16Offset&, const PlatformUtf16Offset&) = default;
};

// "InternalTextOffset(7)" / "PlatformUtf16Offset(7)".
void debug_fmt(std::string& out, const InternalTextOffset& o, bool pretty, int indent);
void debug_fmt(std::string& out, const PlatformUtf16Offset& o, bool pretty, int indent);

namespace text_offset_error {
// An internal offset that the text cannot hold (past the end, or inside a character).
struct InvalidInternalOffset {
  InternalTextOffset offset;
  friend bool operator==(const InvalidInternalOffset&, const InvalidInternalOffset&) = default;
};
// A platform offset that the text cannot hold (past the end, or inside a surrogate pair).
struct InvalidUtf16Offset {
  PlatformUtf16Offset offset;
  friend bool operator==(const InvalidUtf16Offset&, const InvalidUtf16Offset&) = default;
};
// A range that the text cannot hold (reversed, or ending past the text).
struct InvalidInternalRange {
  InternalTextOffset start;
  InternalTextOffset end;
  friend bool operator==(const InvalidInternalRange&, const InvalidInternalRange&) = default;
};
// An offset inside a grapheme cluster.
struct NotGraphemeBoundary {
  InternalTextOffset offset;
  friend bool operator==(const NotGraphemeBoundary&, const NotGraphemeBoundary&) = default;
};
}  // namespace text_offset_error

using TextOffsetError =
    std::variant<text_offset_error::InvalidInternalOffset, text_offset_error::InvalidUtf16Offset,
                 text_offset_error::InvalidInternalRange, text_offset_error::NotGraphemeBoundary>;

// The tuple-variant debug form, e.g. "NotGraphemeBoundary(InternalTextOffset(1))"
// or "InvalidInternalRange(InternalTextOffset(4)..InternalTextOffset(2))";
// `pretty` gives the alternate form with the payload on its own indented line
// and a trailing comma. (A std::variant is not found by the debug hook's
// lookup, so the error has its own entry points.)
void debug_fmt(std::string& out, const TextOffsetError& e, bool pretty, int indent);
std::string debug_string(const TextOffsetError& e, bool pretty = false);
// The message of a failed offset check: its debug form, which callers quote whole.
std::string display(const TextOffsetError& e);

// The character and grapheme boundaries of one text. Built on demand and
// dropped after use: it holds offsets only, not the text.
class TextOffsetTable {
 public:
  struct CharBoundary {
    std::uint64_t byte = 0;
    std::uint64_t utf16 = 0;
    friend bool operator==(const CharBoundary&, const CharBoundary&) = default;
  };

  // One pass of the UTF-8 decoder, then one of the grapheme segmenter. Invalid
  // bytes count as U+FFFD (one UTF-16 unit), as the segmenter treats them.
  static TextOffsetTable build(std::string_view text);

  // (byte, UTF-16) after every character, from (0, 0) to (byte length, UTF-16 length).
  const std::vector<CharBoundary>& char_boundaries() const { return chars_; }
  // Grapheme boundaries in ascending order, from 0 to the byte length ({0} for "").
  const std::vector<std::uint64_t>& grapheme_boundaries() const { return graphemes_; }
  std::uint64_t byte_len() const { return byte_len_; }
  std::uint64_t utf16_len() const { return chars_.back().utf16; }

  // A range snapped onto grapheme boundaries; never fails. A caret
  // (start == end) clamps to the text and moves back to a boundary; otherwise
  // the start moves back and the end forward, and an end below the snapped
  // start collapses onto it (a reversed range is never swapped).
  std::pair<std::uint64_t, std::uint64_t> snap_range(std::uint64_t start, std::uint64_t end) const;

  // The grapheme that ends at `offset`, or none at 0; NotGraphemeBoundary
  // when `offset` is not a boundary (including past the end).
  [[nodiscard]] std::expected<std::optional<std::pair<std::uint64_t, std::uint64_t>>, TextOffsetError>
  previous_grapheme_range(InternalTextOffset offset) const;

  // Conversions between the two units at character boundaries.
  // InvalidInternalOffset / InvalidUtf16Offset for an offset past the end or
  // inside a character (a UTF-8 sequence, a surrogate pair).
  [[nodiscard]] std::expected<PlatformUtf16Offset, TextOffsetError> to_utf16(InternalTextOffset offset) const;
  [[nodiscard]] std::expected<InternalTextOffset, TextOffsetError> to_internal(PlatformUtf16Offset offset) const;

  // Checks that an offset (a range) is one a caret may take. An offset past
  // the end is InvalidInternalOffset; a reversed range or one ending past the
  // text is InvalidInternalRange; otherwise an edge inside a grapheme is
  // NotGraphemeBoundary (the start reported first).
  [[nodiscard]] std::expected<void, TextOffsetError> check_grapheme_boundary(InternalTextOffset offset) const;
  [[nodiscard]] std::expected<void, TextOffsetError> check_range(InternalTextOffset start,
                                                                 InternalTextOffset end) const;

 private:
  bool is_grapheme_boundary(std::uint64_t offset) const;

  std::vector<CharBoundary> chars_;     // ascending in both fields
  std::vector<std::uint64_t> graphemes_;
  std::uint64_t byte_len_ = 0;
};

}  // namespace tovrel::runtime
