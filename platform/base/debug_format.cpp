#include "platform/base/debug_format.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/base/utf8.h"

namespace platform::base {
namespace {

// Shortest round-trip digits of a finite, non-zero |v| and its decimal
// exponent, so that |v| = 0.DIGITS × 10^exponent.
struct Digits {
  std::string digits;
  int exponent = 0;
};

template <class F>
Digits shortest_digits(F v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));  // "d.ddde±XX"
  const auto e = s.find('e');
  Digits d;
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  int exp10 = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  d.exponent = exp10 + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Plain decimal notation with at least `min_fraction` fraction digits (0 or 1).
template <class F>
std::string decimal_form(F v, int min_fraction) {
  if (std::isnan(v)) return "NaN";
  std::string out = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return out + "inf";
  if (v == 0) return out + (min_fraction > 0 ? "0.0" : "0");
  const Digits d = shortest_digits(v);
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent), '0');
    out += d.digits;
  } else if (d.exponent < n) {
    out += std::string_view(d.digits).substr(0, static_cast<std::size_t>(d.exponent));
    out += '.';
    out += std::string_view(d.digits).substr(static_cast<std::size_t>(d.exponent));
  } else {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.exponent - n), '0');
    if (min_fraction > 0) out += ".0";
  }
  return out;
}

// "1e20", "1.5e-7".
template <class F>
std::string exponent_form(F v) {
  std::string out = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return out + "inf";
  const Digits d = shortest_digits(v);
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += std::string_view(d.digits).substr(1);
  }
  out += 'e';
  out += std::to_string(d.exponent - 1);
  return out;
}

template <class F>
std::string debug_float_impl(F v) {
  const F a = std::fabs(v);
  if ((a != 0 && a < F(1e-4)) || a >= F(1e16)) return exponent_form(v);
  return decimal_form(v, 1);
}

bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

void unicode_escape(std::string& out, char32_t c) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
  out += "\\u{";
  out.append(buf, res.ptr);
  out += '}';
}

void escape_char(std::string& out, char32_t c, char quote) {
  switch (c) {
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\\': out += "\\\\"; return;
    default: break;
  }
  if (c == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
    return;
  }
  if (c >= 0x20 && c < 0x7f) {
    out += static_cast<char>(c);
    return;
  }
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) || !is_printable(c)) {
    unicode_escape(out, c);
    return;
  }
  append_utf8(out, c);
}

}  // namespace

std::string debug_float(double v) { return debug_float_impl(v); }
std::string debug_float(float v) { return debug_float_impl(v); }
std::string display_float(double v) { return decimal_form(v, 0); }
std::string display_float(float v) { return decimal_form(v, 0); }

void debug_quote(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t len = 1;
    if (auto c = decode_utf8(s, i, &len)) {
      escape_char(out, *c, '"');
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      for (std::size_t k = i; k < i + len; ++k) {
        const auto x = static_cast<unsigned char>(s[k]);
        out += "\\x";
        out += kHex[x >> 4];
        out += kHex[x & 0xf];
      }
    }
    i += len;
  }
  out += '"';
}

std::string debug_quoted(std::string_view s) {
  std::string out;
  debug_quote(out, s);
  return out;
}

void debug_char(std::string& out, char32_t c) {
  out += '\'';
  escape_char(out, c, '\'');
  out += '\'';
}

void debug_fmt(std::string& out, bool v, bool, int) { out += v ? "true" : "false"; }
void debug_fmt(std::string& out, char v, bool, int) { debug_char(out, static_cast<unsigned char>(v)); }
void debug_fmt(std::string& out, char32_t v, bool, int) { debug_char(out, v); }
void debug_fmt(std::string& out, u128 v, bool, int) { out += u128_decimal(v); }
void debug_fmt(std::string& out, __int128 v, bool, int) {
  if (v < 0) {
    out += '-';
    out += u128_decimal(static_cast<u128>(0) - static_cast<u128>(v));
  } else {
    out += u128_decimal(static_cast<u128>(v));
  }
}
void debug_fmt(std::string& out, double v, bool, int) { out += debug_float(v); }
void debug_fmt(std::string& out, float v, bool, int) { out += debug_float(v); }
void debug_fmt(std::string& out, std::string_view v, bool, int) { debug_quote(out, v); }
void debug_fmt(std::string& out, const std::string& v, bool, int) { debug_quote(out, v); }
void debug_fmt(std::string& out, const char* v, bool, int) { debug_quote(out, v); }
void debug_fmt(std::string& out, std::monostate, bool, int) { out += "()"; }
void debug_fmt(std::string& out, std::nullopt_t, bool, int) { out += "None"; }
void debug_fmt(std::string& out, DebugRaw raw, bool, int) { out += raw.text; }

void debug_fmt_signed(std::string& out, long long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void debug_fmt_unsigned(std::string& out, unsigned long long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// ---- builders ----

void DebugBuilderBase::begin_item(std::string_view open_compact, std::string_view open_pretty) {
  std::string& o = *out_;
  if (pretty_) {
    if (!has_items_) o += open_pretty;
    o.append(static_cast<std::size_t>(indent_ + 4), ' ');
  } else {
    o += has_items_ ? std::string_view(", ") : open_compact;
  }
}

void DebugBuilderBase::end_item() {
  if (pretty_) *out_ += ",\n";
  has_items_ = true;
}

void DebugBuilderBase::close(std::string_view closing) {
  if (pretty_) out_->append(static_cast<std::size_t>(indent_), ' ');
  *out_ += closing;
}

void DebugStruct::start_field(std::string_view name) {
  begin_item(" { ", " {\n");
  *out_ += name;
  *out_ += ": ";
}

std::string DebugStruct::finish() {
  if (has_items_) close(pretty_ ? "}" : " }");
  return take();
}

std::string DebugStruct::finish_non_exhaustive() {
  if (!has_items_) {
    *out_ += " { .. }";
  } else if (pretty_) {
    out_->append(static_cast<std::size_t>(indent_ + 4), ' ');
    *out_ += "..\n";
    close("}");
  } else {
    *out_ += ", .. }";
  }
  return take();
}

std::string DebugTuple::finish() {
  if (count_ > 0) {
    if (count_ == 1 && !named_ && !pretty_) *out_ += ',';
    close(")");
  } else if (!named_) {
    *out_ += "()";
  }
  return take();
}

std::string DebugList::finish() {
  // The opening bracket goes out with the first entry; an empty list is "[]".
  if (!has_items_) {
    *out_ += set_ ? "{}" : "[]";
  } else {
    close(set_ ? "}" : "]");
  }
  return take();
}

std::string DebugMap::finish() {
  if (!has_items_) {
    *out_ += "{}";
  } else {
    close("}");
  }
  return take();
}

}  // namespace platform::base
