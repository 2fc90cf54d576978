#include "platform/ui/input_handler.h"

namespace platform::ui {

std::optional<std::size_t> PlatformInputHandler::text_length_utf16() {
  std::optional<Utf16Range> adjusted;
  constexpr std::size_t kMax = static_cast<std::size_t>(-1);
  auto text = text_for_range({kMax, kMax}, &adjusted);
  if (!text) return std::nullopt;
  if (adjusted) return adjusted->end;
  return text->size();
}

std::vector<Bounds> PlatformInputHandler::rects_for_range(Utf16Range range) {
  if (range.start >= range.end) return {};
  auto b = bounds_for_range(range);
  if (!b) return {};
  return {*b};
}

namespace {
// Length in bytes of the UTF-8 sequence starting with `c` (1 for stray bytes).
std::size_t seq_len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}
char32_t decode(std::string_view s, std::size_t i, std::size_t n) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (n == 1) return c < 0x80 ? c : 0xFFFD;
  if (i + n > s.size()) return 0xFFFD;
  if (n == 2) return ((c & 0x1F) << 6) | b(1);
  if (n == 3) return ((c & 0x0F) << 12) | (b(1) << 6) | b(2);
  return ((c & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
}
}  // namespace

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = seq_len(static_cast<unsigned char>(s[i]));
    char32_t cp = decode(s, i, n);
    i += std::min(n, s.size() - i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string to_utf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::size_t utf16_offset(std::string_view s, std::size_t byte_offset) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = seq_len(static_cast<unsigned char>(s[i]));
    if (i + n > byte_offset) break;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

std::size_t utf8_offset(std::string_view s, std::size_t utf16) {
  std::size_t units = 0, i = 0;
  while (i < s.size()) {
    std::size_t n = seq_len(static_cast<unsigned char>(s[i]));
    std::size_t u = n == 4 ? 2 : 1;
    if (units + u > utf16) break;
    units += u;
    i += std::min(n, s.size() - i);
  }
  return i;
}

}  // namespace platform::ui
