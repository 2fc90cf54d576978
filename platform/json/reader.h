// platform/json/reader.h — the strict pull reader every JSON codec builds on.
//
// A Reader walks one UTF-8 buffer (no copy; string values without escapes are
// views into it) and offers the typed reads of the system's JSON convention:
// each read either consumes one value or fails with the convention's error at
// the convention's position. Positions are computed only when an error is
// made, from the byte offset: line 1-based, column = bytes consumed on that
// line. Values read into fields may nest at most 128 arrays/objects deep
// ("recursion limit exceeded"); skipped or captured values are not limited and
// are skipped without recursion.
//
// Most code never touches a Reader: declare a schema (see json.h) and call
// from_json<T>(). Hand-written codecs use the reads below; see codec.h for
// how the built-in types use them.
//
// Modes: Direct reads outside input. Content re-reads a value that was already
// checked and buffered (internally tagged and untagged enums); there, errors
// carry no position and a few shapes follow the buffered-value rules (an
// array holding more elements than read: "invalid length 3, expected 2
// elements in sequence"; an enum must be a string or a map with a single key).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/base/result.h"
#include "platform/json/error.h"
#include "platform/json/fwd.h"

namespace platform::json {

inline constexpr int kRecursionLimit = 128;

// A number as scanned: non-negative integers are U64, negative ones I64,
// anything with a fraction/exponent (or beyond 64 bits, or "-0") F64.
struct Number {
  enum class Kind : std::uint8_t { U64, I64, F64 };
  Kind kind = Kind::U64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  Unexpected unexpected() const;
};

// The "expected ..." part of an invalid-type or invalid-length message, kept
// in up to four pieces so composing "struct variant Kind::Heading" costs
// nothing unless an error is made.
struct Expecting {
  std::string_view parts[4];
  constexpr Expecting(std::string_view s) : parts{s, {}, {}, {}} {}
  constexpr Expecting(const char* s) : parts{std::string_view(s), {}, {}, {}} {}
  constexpr Expecting(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {})
      : parts{a, b, c, d} {}
  std::string str() const { return std::string(parts[0]).append(parts[1]).append(parts[2]).append(parts[3]); }
};

struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};

// Names of the integer types as the convention's messages spell them.
template <class I>
constexpr std::string_view int_type_name() {
  if constexpr (std::is_same_v<I, bool>) return "a boolean";
  else if constexpr (std::is_signed_v<I>) {
    if constexpr (sizeof(I) == 1) return "i8";
    else if constexpr (sizeof(I) == 2) return "i16";
    else if constexpr (sizeof(I) == 4) return "i32";
    else return "i64";
  } else {
    if constexpr (sizeof(I) == 1) return "u8";
    else if constexpr (sizeof(I) == 2) return "u16";
    else if constexpr (sizeof(I) == 4) return "u32";
    else return "u64";
  }
}

class Reader;

// Elements of an array being read. next() skips to the next element and
// tells whether there is one; the caller then reads it (with any read).
class SeqAccess {
 public:
  explicit SeqAccess(Reader& r) : r_(r) {}
  [[nodiscard]] Result<bool> next();
  // Reads the next element into `out` with its codec; false at the end.
  template <class T>
  [[nodiscard]] Result<bool> next_element(T& out);
  std::size_t count() const { return count_; }
  Reader& reader() { return r_; }

 private:
  [[nodiscard]] Result<bool> next_slow();
  Reader& r_;
  bool first_ = true;
  std::size_t count_ = 0;
};

// Members of an object being read. next_key() gives the next key (unescaped;
// valid until the next next_key()) or nullopt at the closing brace; then
// either read the value with value()/next_value() or skip it with skip().
class MapAccess {
 public:
  explicit MapAccess(Reader& r) : r_(r) {}
  [[nodiscard]] Result<std::optional<std::string_view>> next_key();
  // The key's text as written, quotes included.
  std::string_view raw_key() const { return raw_key_; }
  // Consumes the ':' before a value.
  [[nodiscard]] Status colon();
  template <class T>
  [[nodiscard]] Status next_value(T& out);
  [[nodiscard]] Status skip_value();
  std::size_t count() const { return count_; }
  Reader& reader() { return r_; }

 private:
  [[nodiscard]] Result<std::optional<std::string_view>> next_key_slow();
  Reader& r_;
  bool first_ = true;
  std::size_t count_ = 0;
  std::string scratch_;
  std::string_view raw_key_;
};

// How an externally tagged enum's variant was written, and the reads of its
// data. Obtained from Reader::read_enum.
class VariantAccess {
 public:
  enum class Form : std::uint8_t { Object, Name, ContentObject };
  VariantAccess(Reader& r, Form form) : r_(r), form_(form) {}
  Form form() const { return form_; }
  // A variant without data ("Name" or {"Name":null}).
  [[nodiscard]] Status unit();
  // A variant holding one value ({"Name": value}).
  template <class T>
  [[nodiscard]] Status newtype(T& out);
  // A variant of named fields ({"Name": {...}} or {"Name": [...]}).
  template <class FM, class FS>
  [[nodiscard]] Status struct_variant(const Expecting& expecting, FM&& visit_map, FS&& visit_seq);
  // A variant of positional values ({"Name": [...]}).
  template <class FS>
  [[nodiscard]] Status tuple_variant(const Expecting& expecting, FS&& visit_seq);
  Reader& reader() { return r_; }

 private:
  Reader& r_;
  Form form_;
};

class Reader {
 public:
  enum class Mode : std::uint8_t { Direct, Content };
  explicit Reader(std::string_view input, Mode mode = Mode::Direct)
      : in_(input), mode_(mode) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::string_view input() const { return in_; }
  std::size_t offset() const { return pos_; }
  bool content_mode() const { return mode_ == Mode::Content; }
  std::string_view rest() const { return in_.substr(pos_); }

  // ---- positions and errors ---------------------------------------------
  Position position_at(std::size_t index) const;
  Position position() const { return position_at(pos_); }
  Error error(ErrorCode code) const;       // at the current offset
  Error peek_error(ErrorCode code) const;  // one byte further (the byte looked at)
  // Gives a position-less error the current position (Direct mode only).
  Error fix(Error e) const;
  std::unexpected<Error> fail(Error e) const { return std::unexpected(fix(std::move(e))); }

  // ---- tokens -------------------------------------------------------------
  // Skips whitespace; the next byte, or -1 at the end.
  int peek_ws() {
    while (pos_ < in_.size()) {
      unsigned char c = static_cast<unsigned char>(in_[pos_]);
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++pos_;
        continue;
      }
      return c;
    }
    return -1;
  }
  int peek() const { return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_]) : -1; }
  void eat() { ++pos_; }
  // Steps over n bytes of rest() that a reader over rest() has consumed.
  void advance(std::size_t n) { pos_ += n; }
  // Only whitespace may follow: else "trailing characters".
  [[nodiscard]] Status end();

  // ---- scalars ------------------------------------------------------------
  [[nodiscard]] Result<bool> read_bool();
  template <class I>
  [[nodiscard]] Result<I> read_int() {
    return read_int<I>(int_type_name<I>());
  }
  // The same with another type name in messages ("usize", "isize").
  template <class I>
  [[nodiscard]] Result<I> read_int(std::string_view type_name);
  [[nodiscard]] Result<double> read_f64();
  [[nodiscard]] Result<float> read_f32();
  // A JSON number as scanned; anything else is an invalid type naming `expecting`.
  [[nodiscard]] Result<Number> read_number(const Expecting& expecting);
  // A JSON string; the view lives until the next read. Anything else is an
  // invalid type naming `expecting`.
  [[nodiscard]] Result<std::string_view> read_str(const Expecting& expecting = "a string");
  [[nodiscard]] Status read_string(std::string& out, const Expecting& expecting = "a string");
  // A string handed to `visit(std::string_view) -> Result<T>`; the visitor's
  // own errors (custom, invalid value, ...) get the position after the string.
  template <class F>
  auto read_str_with(const Expecting& expecting, F&& visit) -> decltype(visit(std::string_view{}));
  // null (in Content mode also an empty array or object).
  [[nodiscard]] Status read_unit(const Expecting& expecting = "unit");
  // false when a null was consumed (none); true when a value follows.
  [[nodiscard]] Result<bool> read_option();
  // The invalid-type error for the value ahead: scalars are consumed first;
  // arrays/objects are left in place; anything else is "expected value".
  Error peek_invalid_type(const Expecting& expecting);

  // ---- whole values -------------------------------------------------------
  // Skips one value (not depth limited, no recursion).
  [[nodiscard]] Status skip_value();
  // Skips one value and gives its exact text (leading whitespace excluded).
  [[nodiscard]] Result<std::string_view> capture_raw();
  // The same for a text that is kept and written back as it was read: its
  // strings are checked as read ones are (UTF-8, \u escapes that are whole
  // scalars), with the same errors, so what is written can be read again.
  [[nodiscard]] Result<std::string_view> capture_kept_raw();
  // Reads one value as if into a field (depth limited; the strict string and
  // separator checks) and gives its exact text; used to buffer values.
  [[nodiscard]] Result<std::string_view> capture_content();

  // ---- containers ---------------------------------------------------------
  // An array: visit(SeqAccess&) -> Status. Anything else is an invalid type.
  template <class F>
  [[nodiscard]] Status read_seq(const Expecting& expecting, F&& visit);
  // An object: visit(MapAccess&) -> Status.
  template <class F>
  [[nodiscard]] Status read_map(const Expecting& expecting, F&& visit);
  // A record: an object (visit_map) or an array of its fields (visit_seq).
  template <class FM, class FS>
  [[nodiscard]] Status read_struct(const Expecting& expecting, FM&& visit_map, FS&& visit_seq);
  // An externally tagged enum: "Name" or {"Name": data}. `match(name) ->
  // Result<std::size_t>` picks the variant (its error, e.g. unknown_variant,
  // is positioned after the name); then visit(index, VariantAccess&) -> Status.
  template <class M, class F>
  [[nodiscard]] Status read_enum(M&& match, F&& visit);
  // Any value. The visitor has: Status null(); Status boolean(bool);
  // Status number(const Number&); Status string(std::string_view);
  // Status seq(SeqAccess&); Status map(MapAccess&).
  template <class V>
  [[nodiscard]] Status read_any(V&& visitor);

  // ---- the reader's internals, for the access classes --------------------
  // One level deeper ("recursion limit exceeded").
  [[nodiscard]] Status enter() {
    if (--remaining_depth_ == 0) [[unlikely]]
      return depth_exceeded();
    return {};
  }
  // One level back out, in both modes: a re-read buffered value is limited by
  // its depth, not by how many containers it holds.
  void leave() { ++remaining_depth_; }
  [[nodiscard]] Status end_seq(SeqAccess& seq);
  [[nodiscard]] Status end_map(MapAccess& map);
  [[nodiscard]] Status object_colon() {
    if (pos_ < in_.size() && in_[pos_] == ':') [[likely]] {
      ++pos_;
      return {};
    }
    return object_colon_slow();
  }
  // Parses a string whose opening quote was consumed.
  [[nodiscard]] Result<std::string_view> parse_str(std::string& scratch);
  [[nodiscard]] Status parse_ident(std::string_view rest);
  [[nodiscard]] Result<Number> parse_integer(bool positive);
  // The identifier of a variant/field: a string matched by `match`.
  template <class M>
  [[nodiscard]] Result<std::size_t> read_identifier(M&& match);

 private:
  friend class SeqAccess;
  friend class MapAccess;
  friend class VariantAccess;

  [[nodiscard]] Status depth_exceeded();
  [[nodiscard]] Status object_colon_slow();
  [[nodiscard]] Status ignore_str();
  [[nodiscard]] Status ignore_escape();
  [[nodiscard]] Status ignore_number();
  [[nodiscard]] Status validate_any();
  template <class Access, class F>
  [[nodiscard]] Status read_container(char open, const Expecting& expecting, F&& visit);
  template <class Access>
  [[nodiscard]] Status content_end(Access& access, std::string_view what);
  [[nodiscard]] Status finish(SeqAccess& seq) { return end_seq(seq); }
  [[nodiscard]] Status finish(MapAccess& map) { return end_map(map); }
  [[nodiscard]] Result<double> parse_float_tail(bool positive, std::size_t start);
  [[nodiscard]] Status parse_escape(std::string& scratch);
  [[nodiscard]] Result<std::uint16_t> decode_hex_escape();
  // The scalar of a \u escape whose "\u" was consumed (a surrogate pair whole).
  [[nodiscard]] Result<char32_t> hex_escape_scalar();
  // Content mode: checks the enum value is a string or a one-key object.
  [[nodiscard]] Status content_enum_shape();

  std::string_view in_;
  std::size_t pos_ = 0;
  Mode mode_;
  int remaining_depth_ = kRecursionLimit;
  bool check_skipped_text_ = false;  // capture_kept_raw: skipped strings are checked as read ones
  std::string scratch_;
};

// ---- inline and template definitions --------------------------------------

namespace detail {
template <class I>
[[nodiscard]] Result<I> visit_int(const Number& n, std::string_view name) {
  using L = std::numeric_limits<I>;
  switch (n.kind) {
    case Number::Kind::U64:
      if (n.u <= static_cast<std::uint64_t>(L::max())) return static_cast<I>(n.u);
      return std::unexpected(invalid_value(Unexpected::unsigned_int(n.u), name));
    case Number::Kind::I64:
      if constexpr (std::is_signed_v<I>) {
        if (n.i >= static_cast<std::int64_t>(L::min()) && n.i <= static_cast<std::int64_t>(L::max()))
          return static_cast<I>(n.i);
      }
      return std::unexpected(invalid_value(Unexpected::signed_int(n.i), name));
    case Number::Kind::F64:
      break;
  }
  return std::unexpected(invalid_type(Unexpected::floating(n.f), name));
}
}  // namespace detail

template <class I>
Result<I> Reader::read_int(std::string_view type_name) {
  static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>);
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c >= '0' && c <= '9') {
    // Up to 19 digits (no overflow) ending the number, in range: done here.
    const char* const first = in_.data() + pos_;
    const char* const end = in_.data() + in_.size();
    const char* const limit = end - first > 19 ? first + 19 : end;
    const char* p = first;
    std::uint64_t v = 0;
    while (p < limit && *p >= '0' && *p <= '9') v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const bool ends = p == end || !((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E');
    if (ends && (c != '0' || p == first + 1) && v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      pos_ = static_cast<std::size_t>(p - in_.data());
      return static_cast<I>(v);
    }
  }
  Result<I> v;
  if (c == '-') {
    eat();
    PLATFORM_TRY(Number n, parse_integer(false));
    v = detail::visit_int<I>(n, type_name);
  } else if (c >= '0' && c <= '9') {
    PLATFORM_TRY(Number n, parse_integer(true));
    v = detail::visit_int<I>(n, type_name);
  } else {
    v = std::unexpected(peek_invalid_type(type_name));
  }
  if (!v) return fail(std::move(v.error()));
  return v;
}

template <class F>
auto Reader::read_str_with(const Expecting& expecting, F&& visit)
    -> decltype(visit(std::string_view{})) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c != '"') return fail(peek_invalid_type(expecting));
  eat();
  PLATFORM_TRY(std::string_view s, parse_str(scratch_));
  auto r = visit(s);
  if (!r) return fail(std::move(r.error()));
  return r;
}

template <class M>
Result<std::size_t> Reader::read_identifier(M&& match) {
  return read_str_with("variant identifier", [&](std::string_view s) -> Result<std::size_t> { return match(s); });
}

template <class Access, class F>
Status Reader::read_container(char open, const Expecting& expecting, F&& visit) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c != open) return fail(peek_invalid_type(expecting));
  PLATFORM_TRY_VOID(enter());
  eat();
  Access access(*this);
  Status ret = visit(access);
  leave();
  if (content_mode() && !ret) return ret;
  // The closing bracket is looked for even after a failed visit: its
  // position is the one the error gets.
  Status fin = finish(access);
  if (!ret) return fail(std::move(ret.error()));
  if (!fin) return fail(std::move(fin.error()));
  return {};
}

template <class F>
Status Reader::read_seq(const Expecting& expecting, F&& visit) {
  return read_container<SeqAccess>('[', expecting, visit);
}

template <class F>
Status Reader::read_map(const Expecting& expecting, F&& visit) {
  return read_container<MapAccess>('{', expecting, visit);
}

template <class FM, class FS>
Status Reader::read_struct(const Expecting& expecting, FM&& visit_map, FS&& visit_seq) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  if (c == '[') return read_seq(expecting, visit_seq);
  if (c == '{') return read_map(expecting, visit_map);
  return fail(peek_invalid_type(expecting));
}

template <class M, class F>
Status Reader::read_enum(M&& match, F&& visit) {
  int c = peek_ws();
  if (content_mode()) {
    PLATFORM_TRY_VOID(content_enum_shape());
    if (c == '{') {
      eat();
      PLATFORM_TRY(std::size_t index, read_identifier(match));
      PLATFORM_TRY_VOID(object_colon());
      VariantAccess va(*this, VariantAccess::Form::ContentObject);
      PLATFORM_TRY_VOID(visit(index, va));
      peek_ws();
      eat();  // the '}' (the shape was checked)
      return {};
    }
    PLATFORM_TRY(std::size_t index, read_identifier(match));
    VariantAccess va(*this, VariantAccess::Form::Name);
    return visit(index, va);
  }
  if (c == '{') {
    PLATFORM_TRY_VOID(enter());
    eat();
    Status ret = [&]() -> Status {
      PLATFORM_TRY(std::size_t index, read_identifier(match));
      PLATFORM_TRY_VOID(object_colon());
      VariantAccess va(*this, VariantAccess::Form::Object);
      return visit(index, va);
    }();
    leave();
    if (!ret) return ret;
    int e = peek_ws();
    if (e == '}') {
      eat();
      return {};
    }
    if (e < 0) return std::unexpected(error(ErrorCode::EofWhileParsingObject));
    return std::unexpected(error(ErrorCode::ExpectedSomeValue));
  }
  if (c == '"') {
    PLATFORM_TRY(std::size_t index, read_identifier(match));
    VariantAccess va(*this, VariantAccess::Form::Name);
    return visit(index, va);
  }
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  return std::unexpected(peek_error(ErrorCode::ExpectedSomeValue));
}

template <class V>
Status Reader::read_any(V&& visitor) {
  int c = peek_ws();
  if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
  Status st;
  switch (c) {
    case 'n':
      eat();
      PLATFORM_TRY_VOID(parse_ident("ull"));
      st = visitor.null();
      break;
    case 't':
      eat();
      PLATFORM_TRY_VOID(parse_ident("rue"));
      st = visitor.boolean(true);
      break;
    case 'f':
      eat();
      PLATFORM_TRY_VOID(parse_ident("alse"));
      st = visitor.boolean(false);
      break;
    case '-': {
      eat();
      PLATFORM_TRY(Number n, parse_integer(false));
      st = visitor.number(n);
      break;
    }
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      PLATFORM_TRY(Number n, parse_integer(true));
      st = visitor.number(n);
      break;
    }
    case '"': {
      eat();
      PLATFORM_TRY(std::string_view s, parse_str(scratch_));
      st = visitor.string(s);
      break;
    }
    case '[':
      return read_seq("", [&](SeqAccess& seq) { return visitor.seq(seq); });
    case '{':
      return read_map("", [&](MapAccess& map) { return visitor.map(map); });
    default:
      return std::unexpected(peek_error(ErrorCode::ExpectedSomeValue));
  }
  if (!st) return fail(std::move(st.error()));
  return st;
}

template <class T>
Result<bool> SeqAccess::next_element(T& out) {
  PLATFORM_TRY(bool more, next());
  if (!more) return false;
  PLATFORM_TRY_VOID(Codec<T>::read(r_, out));
  return true;
}

inline Status MapAccess::colon() { return r_.object_colon(); }

namespace detail {
// Bytes a string may hold as they are, and that need no UTF-8 check: ASCII
// other than '"', '\\' and control characters.
extern const std::array<bool, 256> kPlainAscii;
// JSON whitespace.
inline bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The first byte in [p, end) that is not plain ASCII, or end.
inline const char* plain_ascii_end(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                      _mm_cmpeq_epi8(_mm_max_epu8(v, control_max), control_max));
    // Bytes of 0x80 and above have their top bit set: movemask finds them too.
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop) | _mm_movemask_epi8(v));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && kPlainAscii[static_cast<unsigned char>(*p)]) ++p;
  return p;
}
}  // namespace detail

// The common compact shapes are taken here; anything else (whitespace, the
// end, an escape, non-ASCII, an error) goes the full way from where it was.
inline Result<bool> SeqAccess::next() {
  const std::string_view in = r_.in_;
  const std::size_t i = r_.pos_;
  if (i < in.size()) {
    const char c = in[i];
    if (c == ']') return false;
    if (first_) {
      if (c != ',' && !detail::is_ws(c)) {
        first_ = false;
        ++count_;
        return true;
      }
    } else if (c == ',' && i + 1 < in.size() && in[i + 1] != ']' && !detail::is_ws(in[i + 1])) {
      r_.pos_ = i + 1;
      ++count_;
      return true;
    }
  }
  return next_slow();
}

inline Result<std::optional<std::string_view>> MapAccess::next_key() {
  const std::string_view in = r_.in_;
  std::size_t i = r_.pos_;
  if (i < in.size()) {
    const char c = in[i];
    if (c == ',' && !first_) ++i;
    else if (c != '"' || !first_) return next_key_slow();
    if (i < in.size() && in[i] == '"') {
      const std::size_t j =
          static_cast<std::size_t>(detail::plain_ascii_end(in.data() + i + 1, in.data() + in.size()) - in.data());
      if (j < in.size() && in[j] == '"') {
        first_ = false;
        ++count_;
        // i < j < in.size(): plain views, no bounds checks.
        raw_key_ = std::string_view(in.data() + i, j + 1 - i);
        r_.pos_ = j + 1;
        return std::optional<std::string_view>(std::string_view(in.data() + i + 1, j - i - 1));
      }
    }
  }
  return next_key_slow();
}

template <class T>
Status MapAccess::next_value(T& out) {
  PLATFORM_TRY_VOID(colon());
  return Codec<T>::read(r_, out);
}

template <class T>
Status VariantAccess::newtype(T& out) {
  if (form_ == Form::Name)
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "newtype variant"));
  return Codec<T>::read(r_, out);
}

template <class FM, class FS>
Status VariantAccess::struct_variant(const Expecting& expecting, FM&& visit_map, FS&& visit_seq) {
  if (form_ == Form::Name)
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "struct variant"));
  if (form_ == Form::ContentObject) {
    int c = r_.peek_ws();
    if (c != '{' && c != '[') return std::unexpected(r_.peek_invalid_type("struct variant"));
  }
  return r_.read_struct(expecting, visit_map, visit_seq);
}

template <class FS>
Status VariantAccess::tuple_variant(const Expecting& expecting, FS&& visit_seq) {
  if (form_ == Form::Name)
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "tuple variant"));
  if (form_ == Form::ContentObject) {
    int c = r_.peek_ws();
    if (c != '[') return std::unexpected(r_.peek_invalid_type("tuple variant"));
  }
  return r_.read_seq(expecting, visit_seq);
}

}  // namespace platform::json
