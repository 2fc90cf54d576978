// platform/base/unicode.h — text segmentation and UTF helpers (ICU underneath).
//
// All offsets are UTF-8 byte offsets into the text unless a name says utf16.
// Boundaries are those of extended grapheme clusters and words (UAX #29).
// Offsets past the end are clamped to the text's length.
//
//   grapheme_floor("e\u0301x", 2)                // 0: back to the cluster's start
//   grapheme_ceil("e\u0301x", 2)                 // 3: forward to the next boundary
//   next_grapheme(text, 0)                        // end of the first cluster (cursor right)
//   prev_grapheme(text, text.size())              // start of the last cluster (cursor left)
//   grapheme_boundaries("ab")                     // {0, 1, 2}
//   word_floor(text, i), word_ceil(text, i), words(text)   // word segments with an is_word flag
//   is_white_space(U'\u3000')                     // true (the White_Space property)
//   trim_white_space("  x\u3000")                 // "x"
//
// The UTF-8 / UTF-16 helpers (scalar_count, to_valid_utf8, offsets) are in
// utf8.h, included here.
//
// Snapping works near the offset (it does not segment the whole text), so it
// stays cheap on a paragraph of megabytes. Texts are expected to be valid
// UTF-8; invalid bytes are treated as U+FFFD, each a cluster of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/utf8.h"

namespace platform::base {

// ---- grapheme clusters ------------------------------------------------------

bool is_grapheme_boundary(std::string_view text, std::size_t offset);
// The nearest boundary at or before / at or after `offset`.
std::size_t grapheme_floor(std::string_view text, std::size_t offset);
std::size_t grapheme_ceil(std::string_view text, std::size_t offset);
// The nearest boundary strictly after / strictly before `offset` (clamped to
// the text's ends): one cluster right / left.
std::size_t next_grapheme(std::string_view text, std::size_t offset);
std::size_t prev_grapheme(std::string_view text, std::size_t offset);
// Every boundary in increasing order, from 0 to text.size() ({0} for "").
std::vector<std::size_t> grapheme_boundaries(std::string_view text);
std::size_t grapheme_count(std::string_view text);

// A range snapped onto grapheme boundaries. A caret (start == end) moves back
// to a boundary; otherwise the start moves back and the end forward, and an
// end before the start collapses onto the start. The range only ever grows.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
ByteRange snap_range_to_graphemes(std::string_view text, std::size_t start, std::size_t end);

// ---- words ------------------------------------------------------------------

bool is_word_boundary(std::string_view text, std::size_t offset);
std::size_t word_floor(std::string_view text, std::size_t offset);
std::size_t word_ceil(std::string_view text, std::size_t offset);
std::size_t next_word_boundary(std::string_view text, std::size_t offset);
std::size_t prev_word_boundary(std::string_view text, std::size_t offset);
std::vector<std::size_t> word_boundaries(std::string_view text);

// A segment between two word boundaries; is_word is false for spaces and
// punctuation (ICU's "none" rule status), true for letters, numbers, kana and
// ideographs.
struct WordSegment {
  std::size_t start = 0;
  std::size_t end = 0;
  bool is_word = false;
  friend bool operator==(const WordSegment&, const WordSegment&) = default;
};
std::vector<WordSegment> words(std::string_view text);
// The word segment containing `offset` (the one starting there at a boundary);
// nullopt for an empty text.
std::optional<WordSegment> word_at(std::string_view text, std::size_t offset);

// ---- white space -----------------------------------------------------------------

// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);
// Removes leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

}  // namespace platform::base
