// platform/json/writer.cpp — compact and pretty JSON output.
#include "platform/json/writer.h"

#include <emmintrin.h>

#include <algorithm>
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

// Writes the escaped form of byte c (one that needs escaping) at o; returns
// the end.
inline char* escape_byte(char* o, unsigned char c) {
  const char e = kEscape[c];
  if (e == 'u') {
    std::memcpy(o, "\\u00", 4);
    o[4] = kHex[c >> 4];
    o[5] = kHex[c & 15];
    return o + 6;
  }
  o[0] = '\\';
  o[1] = e;
  return o + 2;
}

// Bit i set when byte i of v is below 0x20, '"' or '\\'.
inline unsigned escape_mask16(__m128i v) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, control_max), control_max);
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control)));
}

constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline unsigned decimal_length(std::uint64_t v) {
  unsigned n = 1;
  for (;;) {
    if (v < 10) return n;
    if (v < 100) return n + 1;
    if (v < 1000) return n + 2;
    if (v < 10000) return n + 3;
    v /= 10000;
    n += 4;
  }
}

// The decimal digits of v at p, two at a time from the end; the length.
inline std::size_t format_u64(char* p, std::uint64_t v) {
  const unsigned n = decimal_length(v);
  char* o = p + n;
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    o -= 2;
    o[0] = kDigitPairs[pair];
    o[1] = kDigitPairs[pair + 1];
  }
  if (v >= 10) {
    o[-2] = kDigitPairs[v * 2];
    o[-1] = kDigitPairs[v * 2 + 1];
  } else {
    o[-1] = static_cast<char>('0' + v);
  }
  return n;
}

}  // namespace

void Writer::grow(std::size_t n) {
  const std::size_t len = cur_ ? static_cast<std::size_t>(cur_ - out_->data()) : out_->size();
  const std::size_t size = std::max({len + n, out_->capacity(), 2 * len, std::size_t{256}});
  // The room past the text is written before it is read: no zero-filling.
  out_->resize_and_overwrite(size, [](char*, std::size_t k) { return k; });
  cur_ = out_->data() + len;
  end_ = out_->data() + size;
}

void Writer::newline_indent() {
  put('\n');
  for (int i = 0; i < depth_; ++i) put(std::string_view("  "));
}

// Formats into the buffer, or counts what would be written.
template <class Format>
void Writer::put_formatted(std::size_t max, Format&& format) {
  before_value();
  if (out_) {
    char* o = room(max);
    cur_ = o + format(o);
  } else {
    char buf[40];
    count(format(buf));
  }
  after_scalar();
}

void Writer::u64(std::uint64_t v) {
  put_formatted(24, [v](char* p) { return format_u64(p, v); });
}

void Writer::i64(std::int64_t v) {
  put_formatted(24, [v](char* p) {
    if (v >= 0) return format_u64(p, static_cast<std::uint64_t>(v));
    *p = '-';
    return 1 + format_u64(p + 1, ~static_cast<std::uint64_t>(v) + 1);
  });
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
  // Chunks small enough that even all-escaped (6 bytes each, plus one
  // 16-byte store past the end) they fit a modest room; the quotes go with
  // the first and last.
  constexpr std::size_t kChunk = 4096;
  *room(1) = '"';
  ++cur_;
  do {
    const char* chunk_end = end - p > static_cast<std::ptrdiff_t>(kChunk) ? p + kChunk : end;
    char* o = room(6 * static_cast<std::size_t>(chunk_end - p) + 17);
    // 16 bytes at a time: copy them, keep those before the first to escape.
    while (chunk_end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      const unsigned mask = escape_mask16(v);
      if (mask == 0) {
        p += 16;
        o += 16;
        continue;
      }
      const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
      p += plain;
      o = escape_byte(o + plain, static_cast<unsigned char>(*p++));
    }
    // The last few bytes.
    for (; p < chunk_end; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (kEscape[c]) o = escape_byte(o, c);
      else *o++ = static_cast<char>(c);
    }
    if (p == end) *o++ = '"';
    cur_ = o;
  } while (p < end);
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
