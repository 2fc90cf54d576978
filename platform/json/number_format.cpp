// platform/json/number_format.cpp — shortest round-trip float texts.
//
// The digits come from std::to_chars (shortest representation that reads
// back to the same value); the layout is the one the JSON convention writes:
// plain notation with ".0" on integral values when the decimal exponent kk
// (value = 0.d1d2... x 10^kk) lies in (-5, 16] for doubles, (-6, 13] for
// floats; else d[.ddd]e<exp> with no '+' and no leading zeros in the exponent.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/json/writer.h"

namespace platform::json {
namespace {

template <class F>
std::size_t format_shortest(char* out, F v) {
  constexpr int kMaxPlain = sizeof(F) == 8 ? 16 : 13;
  constexpr int kMinPlain = sizeof(F) == 8 ? -5 : -6;
  char* p = out;
  if (std::signbit(v)) {
    *p++ = '-';
    v = -v;
  }
  if (v == 0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p - out) + 3;
  }
  if constexpr (sizeof(F) == 8) {
    // Integral values below 2^53: no shorter decimal lies within half a unit,
    // so the shortest digits are the integer's own, written plain with ".0".
    if (v < 9007199254740992.0) {
      const auto whole = static_cast<std::uint64_t>(v);
      if (static_cast<F>(whole) == v) {
        auto r = std::to_chars(p, p + 20, whole);
        std::memcpy(r.ptr, ".0", 2);
        return static_cast<std::size_t>(r.ptr + 2 - out);
      }
    }
    // Values that are a short decimal m / 10^k (m below 10^15, 1e-5 <= v):
    // m / 10^k is one correctly rounded division, so it reads back to v, and
    // no other decimal of at most 15 digits lies within v's rounding
    // interval, so m's digits are the shortest ones. Written plain.
    if (v >= 1e-5 && v < 1e15) {
      static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
      static constexpr std::uint64_t kPow10Int[] = {1,         10,         100,         1000,         10000,
                                                    100000,    1000000,    10000000,    100000000,    1000000000};
      for (int k = 1; k < 10; ++k) {
        const double m = std::round(v * kPow10[k]);
        if (m >= 1e15) break;
        if (m / kPow10[k] != v) continue;
        const auto digits = static_cast<std::uint64_t>(m);
        auto r = std::to_chars(p, p + 20, digits / kPow10Int[k]);
        p = r.ptr;
        *p++ = '.';
        std::uint64_t frac = digits % kPow10Int[k];
        int len = k;
        while (len > 1 && frac % 10 == 0) {
          frac /= 10;
          --len;
        }
        for (int i = len - 1; i >= 0; --i) {
          p[i] = static_cast<char>('0' + frac % 10);
          frac /= 10;
        }
        return static_cast<std::size_t>(p + len - out);
      }
    }
  }
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const char* end = res.ptr;
  // sci: d[.ddd]e[+-]xx
  char digits[32];
  int length = 0;
  const char* s = sci;
  for (; s < end && *s != 'e'; ++s)
    if (*s != '.') digits[length++] = *s;
  int exp = 0;
  bool neg_exp = false;
  if (s < end) {
    ++s;
    if (*s == '-') neg_exp = true;
    if (*s == '-' || *s == '+') ++s;
    for (; s < end; ++s) exp = exp * 10 + (*s - '0');
  }
  if (neg_exp) exp = -exp;
  const int kk = exp + 1;  // 10^(kk-1) <= v < 10^kk
  const int k = kk - length;

  auto write_exponent = [&](int e) {
    if (e < 0) {
      *p++ = '-';
      e = -e;
    }
    auto r = std::to_chars(p, p + 8, e);
    p = r.ptr;
  };

  if (0 <= k && kk <= kMaxPlain) {
    // 1234e7 -> 12340000000.0
    std::memcpy(p, digits, length);
    p += length;
    for (int i = length; i < kk; ++i) *p++ = '0';
    *p++ = '.';
    *p++ = '0';
  } else if (0 < kk && kk <= kMaxPlain) {
    // 1234e-2 -> 12.34
    std::memcpy(p, digits, kk);
    p += kk;
    *p++ = '.';
    std::memcpy(p, digits + kk, length - kk);
    p += length - kk;
  } else if (kMinPlain < kk && kk <= 0) {
    // 1234e-6 -> 0.001234
    *p++ = '0';
    *p++ = '.';
    for (int i = kk; i < 0; ++i) *p++ = '0';
    std::memcpy(p, digits, length);
    p += length;
  } else if (length == 1) {
    // 1e30
    *p++ = digits[0];
    *p++ = 'e';
    write_exponent(kk - 1);
  } else {
    // 1234e30 -> 1.234e33
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, length - 1);
    p += length - 1;
    *p++ = 'e';
    write_exponent(kk - 1);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t format_f64(char* buf, double v) { return format_shortest(buf, v); }
std::size_t format_f32(char* buf, float v) { return format_shortest(buf, v); }

void format_f64(std::string& out, double v) {
  char buf[40];
  out.append(buf, format_shortest(buf, v));
}

void format_f32(std::string& out, float v) {
  char buf[40];
  out.append(buf, format_shortest(buf, v));
}

std::string format_f64(double v) {
  std::string s;
  format_f64(s, v);
  return s;
}

}  // namespace platform::json
