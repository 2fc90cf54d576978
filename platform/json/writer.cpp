// platform/json/writer.cpp — compact and pretty JSON output.
#include "platform/json/writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace platform::json {
namespace {

// 0: written as is; 'u': \u00XX; else the letter after the backslash.
constexpr char kEscape[256] = {
    'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'b', 't', 'n', 'u', 'f', 'r', 'u', 'u',  //
    'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u',  //
    0,   0,   '"', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   '\\', 0,  0,   0,    //
};

constexpr char kHex[] = "0123456789abcdef";

// The high bit of each of the 8 bytes (little-endian) that is below 0x20,
// '"' or '\\'. Borrows may also mark a byte after a marked one, never one
// before: the lowest mark is exact.
inline std::uint64_t escape_mask(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  auto zero_byte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return ((v - ones * 0x20) & ~v & highs) | zero_byte(v ^ (ones * '"')) | zero_byte(v ^ (ones * '\\'));
}

}  // namespace

void Writer::newline_indent() {
  put('\n');
  for (int i = 0; i < depth_; ++i) put(std::string_view("  "));
}

// Formats into the buffer, or counts what would be written.
template <class Format>
void Writer::put_formatted(std::size_t max, Format&& format) {
  before_value();
  if (out_) {
    len_ += format(room(max));
  } else {
    char buf[40];
    count(format(buf));
  }
  after_scalar();
}

void Writer::u64(std::uint64_t v) {
  put_formatted(24, [v](char* p) { return static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p); });
}

void Writer::i64(std::int64_t v) {
  put_formatted(24, [v](char* p) { return static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p); });
}

void Writer::f64(double v) {
  if (!std::isfinite(v)) return null();
  put_formatted(40, [v](char* p) { return format_f64(p, v); });
}

void Writer::f32(float v) {
  if (!std::isfinite(v)) return null();
  put_formatted(40, [v](char* p) { return format_f32(p, v); });
}

void Writer::escape_into(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  if (!out_) {
    std::uint64_t n = 2 + s.size();
    for (; p < end; ++p) {
      char e = kEscape[static_cast<unsigned char>(*p)];
      if (e) n += e == 'u' ? 5 : 1;
    }
    count(n);
    return;
  }
  put('"');
  // Chunks small enough that even all-escaped (6 bytes each, plus one
  // 8-byte store past the end) they fit.
  constexpr std::size_t kChunk = kBufSize / 8;
  while (p < end) {
    const char* chunk_end = end - p > static_cast<std::ptrdiff_t>(kChunk) ? p + kChunk : end;
    char* o = room(6 * static_cast<std::size_t>(chunk_end - p) + 8);
    char* const o_start = o;
    while (p < chunk_end) {
      const std::size_t rest = static_cast<std::size_t>(chunk_end - p);
      std::uint64_t v;
      if (end - p >= 8) {
        std::memcpy(&v, p, 8);
      } else {
        // The last bytes of the string, padded with 'a' (nothing to escape).
        constexpr std::uint64_t kPad = 0x6161616161616161ull;
        if (s.size() >= 8) {
          std::memcpy(&v, end - 8, 8);
          v = (v >> (8 * (8 - rest))) | (kPad << (8 * rest));
        } else {
          v = kPad;
          for (std::size_t i = 0; i < rest; ++i)
            v = (v & ~(0xFFull << (8 * i))) | (std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i));
        }
      }
      // Copy 8 bytes, keep those before the first one to escape.
      std::memcpy(o, &v, 8);
      const std::uint64_t mask = escape_mask(v);
      std::size_t plain = mask ? static_cast<std::size_t>(__builtin_ctzll(mask)) >> 3 : 8;
      if (plain > rest) plain = rest;
      o += plain;
      p += plain;
      if (plain == 8 || p == chunk_end) continue;
      unsigned char c = static_cast<unsigned char>(*p++);
      char e = kEscape[c];
      if (e == 'u') {
        std::memcpy(o, "\\u00", 4);
        o[4] = kHex[c >> 4];
        o[5] = kHex[c & 15];
        o += 6;
      } else {
        o[0] = '\\';
        o[1] = e;
        o += 2;
      }
    }
    len_ += static_cast<std::size_t>(o - o_start);
  }
  put('"');
}

void Writer::key(std::string_view k) {
  if (need_comma_) put(',');
  if (pretty_) newline_indent();
  escape_into(k);
  if (pretty_) put(std::string_view(": "));
  else put(':');
  after_key_ = true;
}

}  // namespace platform::json
