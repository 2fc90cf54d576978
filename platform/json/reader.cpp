// platform/json/reader.cpp — tokens, numbers, strings and skipping.
#include "platform/json/reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/base/format.h"

namespace platform::json {
namespace {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace detail {
constinit const std::array<bool, 256> kPlainAscii = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}();
}  // namespace detail

Unexpected Number::unexpected() const {
  switch (kind) {
    case Kind::U64: return Unexpected::unsigned_int(u);
    case Kind::I64: return Unexpected::signed_int(i);
    case Kind::F64: break;
  }
  return Unexpected::floating(f);
}

// ---- positions and errors ----------------------------------------------------

Position Reader::position_at(std::size_t index) const {
  if (mode_ == Mode::Content) return {0, 0};
  std::size_t line = 1;
  std::size_t line_start = 0;
  const char* base = in_.data();
  const char* p = base;
  const char* end = base + index;
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    ++line;
    p = static_cast<const char*>(nl) + 1;
    line_start = static_cast<std::size_t>(p - base);
  }
  return {line, index - line_start};
}

Error Reader::error(ErrorCode code) const {
  Position p = position_at(pos_);
  return Error::syntax(code, p.line, p.column);
}

Error Reader::peek_error(ErrorCode code) const {
  Position p = position_at(pos_ + 1 < in_.size() ? pos_ + 1 : in_.size());
  return Error::syntax(code, p.line, p.column);
}

Error Reader::fix(Error e) const {
  if (mode_ == Mode::Direct && !e.has_position()) {
    Position p = position();
    e.set_position(p.line, p.column);
  }
  return e;
}

Status Reader::end() {
  if (peek_ws() >= 0) return std::unexpected(peek_error(ErrorCode::TrailingCharacters));
  return {};
}

Status Reader::depth_exceeded() {
  ++remaining_depth_;
  return std::unexpected(peek_error(ErrorCode::RecursionLimitExceeded));
}

// ---- scalars -------------------------------------------------------------------

Status Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= in_.size()) return std::unexpected(error(ErrorCode::EofWhileParsingValue));
    char c = in_[pos_++];
    if (c != expected) return std::unexpected(error(ErrorCode::ExpectedSomeIdent));
  }
  return {};
}

Result<Number> Reader::parse_integer(bool positive) {
  const std::size_t start = positive ? pos_ : pos_ - 1;
  if (pos_ >= in_.size()) return std::unexpected(error(ErrorCode::EofWhileParsingValue));
  const int c = static_cast<unsigned char>(in_[pos_++]);
  std::uint64_t significand = 0;
  if (c == '0') {
    if (is_digit(peek())) return std::unexpected(peek_error(ErrorCode::InvalidNumber));
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    // Up to 19 digits cannot overflow: read them without checks.
    const char* p = in_.data() + pos_;
    const char* const limit = in_.data() + std::min(in_.size(), pos_ + 18);
    while (p < limit && is_digit(*p)) significand = significand * 10 + static_cast<std::uint64_t>(*p++ - '0');
    pos_ = static_cast<std::size_t>(p - in_.data());
    for (;;) {
      int d = peek();
      if (!is_digit(d)) break;
      std::uint64_t digit = static_cast<std::uint64_t>(d - '0');
      constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
      if (significand >= kMax / 10 && (significand > kMax / 10 || digit > kMax % 10)) {
        // Beyond 64 bits: the rest is read as a double.
        while (is_digit(peek())) eat();
        Number n;
        n.kind = Number::Kind::F64;
        PLATFORM_TRY(n.f, parse_float_tail(positive, start));
        return n;
      }
      eat();
      significand = significand * 10 + digit;
    }
  } else {
    return std::unexpected(error(ErrorCode::InvalidNumber));
  }
  int next = peek();
  Number n;
  if (next == '.' || next == 'e' || next == 'E') {
    n.kind = Number::Kind::F64;
    PLATFORM_TRY(n.f, parse_float_tail(positive, start));
    return n;
  }
  if (positive) {
    n.kind = Number::Kind::U64;
    n.u = significand;
    return n;
  }
  const std::int64_t neg = static_cast<std::int64_t>(~significand + 1);
  if (neg >= 0) {  // "-0", or below the i64 range
    n.kind = Number::Kind::F64;
    n.f = -static_cast<double>(significand);
  } else {
    n.kind = Number::Kind::I64;
    n.i = neg;
  }
  return n;
}

// The fraction and exponent after the integer digits (already consumed from
// `start`, which includes a '-'), then the correctly rounded value.
Result<double> Reader::parse_float_tail(bool positive, std::size_t start) {
  if (peek() == '.') {
    eat();
    if (!is_digit(peek())) {
      if (pos_ < in_.size()) return std::unexpected(peek_error(ErrorCode::InvalidNumber));
      return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
    }
    while (is_digit(peek())) eat();
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    bool positive_exp = true;
    if (peek() == '+') {
      eat();
    } else if (peek() == '-') {
      eat();
      positive_exp = false;
    }
    if (pos_ >= in_.size()) return std::unexpected(error(ErrorCode::EofWhileParsingValue));
    int c = static_cast<unsigned char>(in_[pos_++]);
    if (!is_digit(c)) return std::unexpected(error(ErrorCode::InvalidNumber));
    std::int64_t exp = c - '0';
    while (is_digit(peek())) {
      eat();
      exp = exp * 10 + (in_[pos_ - 1] - '0');
      if (exp > std::numeric_limits<std::int32_t>::max()) {
        bool zero = true;
        for (std::size_t i = start; i < pos_ && in_[i] != 'e' && in_[i] != 'E'; ++i)
          if (in_[i] >= '1' && in_[i] <= '9') zero = false;
        if (!zero && positive_exp) return std::unexpected(error(ErrorCode::NumberOutOfRange));
        while (is_digit(peek())) eat();
        return positive ? 0.0 : -0.0;
      }
    }
  }
  double value = 0;
  const char* first = in_.data() + start;
  const char* last = in_.data() + pos_;
  // Up to 15 digits and no exponent: the digits as an integer and a power of
  // ten are both exact, so one division is the correctly rounded value.
  if (last - first <= 17) {
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1;  // digits after the '.'; -1 until one is seen
    bool plain = true;
    for (const char* p = positive ? first : first + 1; p < last; ++p) {
      if (*p == '.') {
        fraction = 0;
      } else if (*p >= '0' && *p <= '9') {
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
        if (fraction >= 0) ++fraction;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && fraction > 0 && count <= 15) {
      static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      const double v = static_cast<double>(digits) / kPow10[fraction];
      return positive ? v : -v;
    }
  }
  auto res = std::from_chars(first, last, value);
  if (res.ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the decimal magnitude.
    std::int64_t magnitude = 0;
    std::int64_t exp = 0;
    bool seen_nonzero = false;
    bool in_fraction = false;
    const char* p = first;
    if (*p == '-') ++p;
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
      if (*p == '.') {
        in_fraction = true;
        continue;
      }
      if (!seen_nonzero) {
        if (*p != '0') {
          seen_nonzero = true;
          if (in_fraction) ++magnitude;
        } else if (in_fraction) {
          --magnitude;
        }
      } else if (!in_fraction) {
        ++magnitude;
      }
    }
    if (p < last) {
      ++p;
      bool neg = *p == '-';
      if (*p == '-' || *p == '+') ++p;
      for (; p < last; ++p) exp = exp * 10 + (*p - '0');
      if (neg) exp = -exp;
    }
    if (magnitude + exp > 0) return std::unexpected(error(ErrorCode::NumberOutOfRange));
    return positive ? 0.0 : -0.0;
  }
  return value;
}

Result<Number> Reader::read_number(const Expecting& expecting) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c == '-') {
    eat();
    return parse_integer(false);
  }
  if (is_digit(c)) return parse_integer(true);
  return std::unexpected(peek_invalid_type(expecting));
}

Result<double> Reader::read_f64() {
  PLATFORM_TRY(Number n, read_number("f64"));
  switch (n.kind) {
    case Number::Kind::U64: return static_cast<double>(n.u);
    case Number::Kind::I64: return static_cast<double>(n.i);
    case Number::Kind::F64: break;
  }
  return n.f;
}

Result<float> Reader::read_f32() {
  peek_ws();
  const std::size_t start = pos_;
  PLATFORM_TRY(Number n, read_number("f32"));
  switch (n.kind) {
    case Number::Kind::U64: return static_cast<float>(n.u);
    case Number::Kind::I64: return static_cast<float>(n.i);
    case Number::Kind::F64: break;
  }
  // Rounded once, straight to single precision; too large for a float is
  // out of range like too large for a double.
  float value = 0;
  auto res = std::from_chars(in_.data() + start, in_.data() + pos_, value);
  if (res.ec == std::errc::result_out_of_range) {
    if (std::abs(n.f) >= 1.0) return std::unexpected(error(ErrorCode::NumberOutOfRange));
    return std::signbit(n.f) ? -0.0f : 0.0f;
  }
  if (res.ec != std::errc() || res.ptr != in_.data() + pos_) return static_cast<float>(n.f);
  return value;
}

Result<bool> Reader::read_bool() {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c == 't') {
    eat();
    PLATFORM_TRY_VOID(parse_ident("rue"));
    return true;
  }
  if (c == 'f') {
    eat();
    PLATFORM_TRY_VOID(parse_ident("alse"));
    return false;
  }
  return std::unexpected(peek_invalid_type("a boolean"));
}

Result<std::string_view> Reader::read_str(const Expecting& expecting) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c != '"') return std::unexpected(peek_invalid_type(expecting));
  eat();
  return parse_str(scratch_);
}

Status Reader::read_string(std::string& out, const Expecting& expecting) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c != '"') return std::unexpected(peek_invalid_type(expecting));
  eat();
  // Unescaped straight into `out`; a string without escapes is a view of the
  // input, copied once.
  PLATFORM_TRY(std::string_view s, parse_str(out));
  if (s.data() != out.data()) out.assign(s);
  return {};
}

Status Reader::read_unit(const Expecting& expecting) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c == 'n') {
    eat();
    return parse_ident("ull");
  }
  if (mode_ == Mode::Content && (c == '[' || c == '{')) {
    std::size_t save = pos_;
    eat();
    int close = peek_ws();
    if (close == (c == '[' ? ']' : '}')) {
      eat();
      return {};
    }
    pos_ = save;
  }
  return std::unexpected(peek_invalid_type(expecting));
}

Result<bool> Reader::read_option() {
  if (peek_ws() == 'n') {
    eat();
    PLATFORM_TRY_VOID(parse_ident("ull"));
    return false;
  }
  return true;
}

Error Reader::peek_invalid_type(const Expecting& expecting) {
  Error err;
  int c = peek();
  auto unexpected_of = [&](const Result<Number>& n) {
    return n ? invalid_type(n->unexpected(), expecting.str()) : n.error();
  };
  switch (c) {
    case 'n':
      eat();
      if (auto r = parse_ident("ull"); !r) return r.error();
      err = invalid_type(Unexpected::of(Unexpected::Kind::Unit), expecting.str());
      break;
    case 't':
      eat();
      if (auto r = parse_ident("rue"); !r) return r.error();
      err = invalid_type(Unexpected::boolean(true), expecting.str());
      break;
    case 'f':
      eat();
      if (auto r = parse_ident("alse"); !r) return r.error();
      err = invalid_type(Unexpected::boolean(false), expecting.str());
      break;
    case '-': {
      eat();
      auto n = parse_integer(false);
      if (!n) return n.error();
      err = unexpected_of(n);
      break;
    }
    case '"': {
      eat();
      auto s = parse_str(scratch_);
      if (!s) return s.error();
      err = invalid_type(Unexpected::str(*s), expecting.str());
      break;
    }
    case '[': err = invalid_type(Unexpected::of(Unexpected::Kind::Seq), expecting.str()); break;
    case '{': err = invalid_type(Unexpected::of(Unexpected::Kind::Map), expecting.str()); break;
    default:
      if (is_digit(c)) {
        auto n = parse_integer(true);
        if (!n) return n.error();
        err = unexpected_of(n);
        break;
      }
      return peek_error(ErrorCode::ExpectedSomeValue);
  }
  return fix(std::move(err));
}

// ---- containers ---------------------------------------------------------------

Status Reader::object_colon_slow() {
  int c = peek_ws();
  if (c == ':') {
    eat();
    return {};
  }
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingObject));
  return std::unexpected(peek_error(ErrorCode::ExpectedColon));
}

namespace {
[[nodiscard]] Result<bool> next_item(SeqAccess& seq) { return seq.next(); }
[[nodiscard]] Result<bool> next_item(MapAccess& map) {
  PLATFORM_TRY(auto key, map.next_key());
  if (!key) return false;
  PLATFORM_TRY_VOID(map.colon());
  return true;
}
}  // namespace

// A buffered value must be read whole: items left over are too many.
template <class Access>
Status Reader::content_end(Access& access, std::string_view what) {
  const std::size_t read = access.count();
  std::size_t remaining = 0;
  for (;;) {
    PLATFORM_TRY(bool more, next_item(access));
    if (!more) break;
    PLATFORM_TRY_VOID(skip_value());
    ++remaining;
  }
  eat();
  if (remaining == 0) return {};
  return std::unexpected(
      invalid_length(read + remaining, fmt::format("{} element{} in {}", read, read == 1 ? "" : "s", what)));
}

Status Reader::end_seq(SeqAccess& seq) {
  if (mode_ == Mode::Content) return content_end(seq, "sequence");
  int c = peek_ws();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == ',') {
    eat();
    if (peek_ws() == ']') return std::unexpected(peek_error(ErrorCode::TrailingComma));
    return std::unexpected(peek_error(ErrorCode::TrailingCharacters));
  }
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingList));
  return std::unexpected(peek_error(ErrorCode::TrailingCharacters));
}

Status Reader::end_map(MapAccess& map) {
  if (mode_ == Mode::Content) return content_end(map, "map");
  int c = peek_ws();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == ',') return std::unexpected(peek_error(ErrorCode::TrailingComma));
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingObject));
  return std::unexpected(peek_error(ErrorCode::TrailingCharacters));
}

Status Reader::content_enum_shape() {
  int c = peek_ws();
  if (c == '"') return {};
  if (c != '{') return std::unexpected(peek_invalid_type("string or map"));
  std::size_t save = pos_;
  eat();
  MapAccess map(*this);
  std::size_t entries = 0;
  for (;;) {
    PLATFORM_TRY(auto key, map.next_key());
    if (!key) break;
    PLATFORM_TRY_VOID(map.skip_value());
    ++entries;
  }
  pos_ = save;
  if (entries != 1) return std::unexpected(invalid_value(Unexpected::of(Unexpected::Kind::Map), "map with a single key"));
  return {};
}

Result<bool> SeqAccess::next_slow() {
  int c = r_.peek_ws();
  if (c == ']') return false;
  if (c == ',' && !first_) {
    r_.eat();
    c = r_.peek_ws();
  } else if (c >= 0) {
    if (!first_) return std::unexpected(r_.peek_error(ErrorCode::ExpectedListCommaOrEnd));
    first_ = false;
  } else {
    return std::unexpected(r_.peek_error(ErrorCode::EofWhileParsingList));
  }
  if (c == ']') return std::unexpected(r_.peek_error(ErrorCode::TrailingComma));
  if (c < 0) return std::unexpected(r_.peek_error(ErrorCode::EofWhileParsingValue));
  ++count_;
  return true;
}

Result<std::optional<std::string_view>> MapAccess::next_key_slow() {
  int c = r_.peek_ws();
  if (c == '}') return std::optional<std::string_view>();
  if (c == ',' && !first_) {
    r_.eat();
    c = r_.peek_ws();
  } else if (c >= 0) {
    if (!first_) return std::unexpected(r_.peek_error(ErrorCode::ExpectedObjectCommaOrEnd));
    first_ = false;
  } else {
    return std::unexpected(r_.peek_error(ErrorCode::EofWhileParsingObject));
  }
  if (c == '"') {
    std::size_t start = r_.pos_;
    r_.eat();
    PLATFORM_TRY(std::string_view key, r_.parse_str(scratch_));
    raw_key_ = r_.in_.substr(start, r_.pos_ - start);
    ++count_;
    return std::optional<std::string_view>(key);
  }
  if (c == '}') return std::unexpected(r_.peek_error(ErrorCode::TrailingComma));
  if (c < 0) return std::unexpected(r_.peek_error(ErrorCode::EofWhileParsingValue));
  return std::unexpected(r_.peek_error(ErrorCode::KeyMustBeAString));
}


Status MapAccess::skip_value() {
  PLATFORM_TRY_VOID(colon());
  return r_.skip_value();
}

Status VariantAccess::unit() {
  if (form_ == Form::Name) return {};
  return r_.read_unit();
}

}  // namespace platform::json
