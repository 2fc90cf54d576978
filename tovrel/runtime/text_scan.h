// tovrel/runtime/text_scan.h — walking the characters of a UTF-8 text.
//
// The height estimate and the table measurement both classify each character
// (CJK, kana and Hangul wide; ASCII narrow); invalid bytes count as U+FFFD.
#pragma once

#include <string_view>

#include "platform/base/utf8.h"

namespace tovrel::runtime {

template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const auto c = platform::base::decode_utf8(text, i, &len);
    f(c ? *c : char32_t{0xFFFD});
    i += len == 0 ? 1 : len;
  }
}

// CJK ideographs, extension A, kana and Hangul syllables.
inline bool is_wide_char(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}

}  // namespace tovrel::runtime
