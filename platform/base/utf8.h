// platform/base/utf8.h — UTF-8 decoding, validation and UTF-16 conversion.
//
// The one place that knows what well-formed UTF-8 is: overlong forms,
// surrogates (ED A0..BF), values above U+10FFFF, truncated sequences and
// stray continuation bytes are all invalid.
//
//   is_valid_utf8("a\xC0\x80")                     // false
//   scalar_count("a\u00e9")                       // 2
//   to_valid_utf8("a\xffb")                       // "a\uFFFDb"
//   decode_utf8(text, i, &len)                    // one scalar, or nullopt for an invalid subpart
//   utf8_to_utf16_offset("\u00e9x", 2)            // 1
//
// Invalid input follows the "maximal subpart" rule: each maximal prefix of a
// well-formed sequence that cannot be completed is one invalid unit (one
// U+FFFD when replaced).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

// ---- the well-formedness rule ---------------------------------------------------
// Each rule of well-formed UTF-8 lives in this one table: how many
// continuation bytes a lead byte takes, and the range allowed for the first of
// them (which is what rules out overlong forms, surrogates and values above
// U+10FFFF). The rest of this file and every hot loop built on it read it.

inline constexpr bool is_utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

namespace utf8_detail {
struct Lead {
  unsigned char need;  // continuation bytes that follow
  unsigned char span;  // the first continuation byte b must have b - lo <= span
  unsigned short lo;
  bool allows_first(unsigned char b) const { return static_cast<unsigned>(b) - lo <= span; }
};
// A byte that starts no sequence (a continuation byte, C0, C1, F5..FF) takes
// one continuation byte that no byte can be (lo above every byte, so b - lo
// wraps): it fails there, an invalid subpart of one byte.
inline constexpr std::array<Lead, 256> kLeads = [] {
  std::array<Lead, 256> t{};
  for (int b = 0; b < 256; ++b) {
    Lead& l = t[static_cast<std::size_t>(b)];
    l = {1, 0, 0x100};
    if (b < 0x80)
      l = {0, 0x3F, 0x80};
    else if (b >= 0xC2 && b <= 0xDF)
      l = {1, 0x3F, 0x80};
    else if (b >= 0xE0 && b <= 0xEF)
      l = {2, 0x3F, 0x80};
    else if (b >= 0xF0 && b <= 0xF4)
      l = {3, 0x3F, 0x80};
  }
  t[0xE0] = {2, 0x1F, 0xA0};  // A0..BF: no overlong three-byte forms
  t[0xED] = {2, 0x1F, 0x80};  // 80..9F: no surrogates
  t[0xF0] = {3, 0x2F, 0x90};  // 90..BF: no overlong four-byte forms
  t[0xF4] = {3, 0x0F, 0x80};  // 80..8F: nothing above U+10FFFF
  return t;
}();

// The length (2..4) of the well-formed sequence at p, whose first byte is not
// ASCII, given `avail` >= 1 bytes; 0 when none starts there.
inline std::size_t multibyte_length(const unsigned char* p, std::size_t avail) {
  const Lead lead = kLeads[p[0]];
  if (avail <= lead.need || !lead.allows_first(p[1])) return 0;
  for (std::size_t k = 2; k <= lead.need; ++k)
    if (!is_utf8_continuation(p[k])) return 0;
  return lead.need + 1u;
}
}  // namespace utf8_detail

// Whether the whole text is well-formed UTF-8. Inline with runs of ASCII taken
// sixteen bytes at a time: the JSON reader checks every non-ASCII string with it.
inline bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
#if defined(__SSE2__)
      while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high) {
          p += __builtin_ctz(high);
          break;
        }
        p += 16;
      }
#endif
      if (p < end && *p < 0x80) ++p;
      continue;
    }
    const std::size_t len = utf8_detail::multibyte_length(p, static_cast<std::size_t>(end - p));
    if (len == 0) return false;
    p += len;
  }
  return true;
}

// Decodes one scalar at `offset`. Returns nullopt for an invalid or truncated
// sequence; `length` gets the bytes consumed (the maximal invalid subpart,
// at least 1, for an invalid one).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t offset, std::size_t* length = nullptr);
void append_utf8(std::string& out, char32_t c);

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
