// platform/base/utf8.h — UTF-8 decoding, validation and UTF-16 conversion.
//
//   scalar_count("a\u00e9")                       // 2
//   to_valid_utf8("a\xffb")                       // "a\uFFFDb"
//   decode_utf8(text, i, &len)                    // one scalar, or nullopt for an invalid subpart
//   utf8_to_utf16_offset("\u00e9x", 2)            // 1
//
// Invalid input follows the "maximal subpart" rule: each maximal prefix of a
// well-formed sequence that cannot be completed is one invalid unit (one
// U+FFFD when replaced).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

// Decodes one scalar at `offset`. Returns nullopt for an invalid or truncated
// sequence; `length` gets the bytes consumed (the maximal invalid subpart,
// at least 1, for an invalid one).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t offset, std::size_t* length = nullptr);
void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);
// Unicode scalar values in the text (each invalid subpart counts as one).
std::size_t scalar_count(std::string_view text);
// A copy with every maximal invalid subpart replaced by one U+FFFD.
std::string to_valid_utf8(std::string_view text);
// Whether `offset` is at the start of a UTF-8 sequence (or at the end).
bool is_char_boundary(std::string_view text, std::size_t offset);
// The nearest char boundary at or before `offset`.
std::size_t char_floor(std::string_view text, std::size_t offset);

// ---- UTF-16 -------------------------------------------------------------------

std::u16string to_utf16(std::string_view text);        // invalid UTF-8 -> U+FFFD
std::string from_utf16(std::u16string_view text);      // unpaired surrogates -> U+FFFD
// The UTF-16 offset of a UTF-8 byte offset (an offset inside a sequence counts
// as the sequence's start), and back (an offset inside a surrogate pair maps
// to the pair's start). Clamped to the ends.
std::size_t utf8_to_utf16_offset(std::string_view text, std::size_t byte_offset);
std::size_t utf16_to_utf8_offset(std::string_view text, std::size_t utf16_offset);
std::size_t utf16_length(std::string_view text);

}  // namespace platform::base
