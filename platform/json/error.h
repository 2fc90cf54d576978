// platform/json/error.h — the JSON codec's error value.
//
// The texts follow one fixed convention, for example
//   "missing field `title` at line 1 column 17"
//   "invalid type: string \"abc\", expected u32 at line 1 column 5"
//   "unknown variant `x`, expected one of `a`, `b`, `c`"
// message() is the text without the position; line() and column() are
// 1-based with the column counting bytes consumed on that line (0 when the
// position is unknown); to_string() joins them as "msg at line L column C",
// or gives msg alone when line() is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace platform::json {

enum class Category : std::uint8_t { Io, Syntax, Data, Eof };

// Syntax and end-of-input codes; Message carries a data error's own text.
enum class ErrorCode : std::uint8_t {
  Message,
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  ExpectedDoubleQuote,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  ExpectedNumericKey,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

// The fixed text of a code ("EOF while parsing a value", "trailing comma", ...).
std::string_view error_code_text(ErrorCode code);

class Error {
 public:
  Error() = default;
  // A syntax/EOF error at a position.
  static Error syntax(ErrorCode code, std::size_t line, std::size_t column);
  // A data error with its own text; position unknown until a reader fixes it.
  static Error custom(std::string message);
  static Error io(std::string message);

  std::string_view message() const;
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  Category category() const { return category_; }
  ErrorCode code() const { return code_; }
  bool has_position() const { return line_ != 0; }
  std::string to_string() const;

  // Internal: gives a position-less error the reader's current position.
  Error& set_position(std::size_t line, std::size_t column) {
    line_ = line;
    column_ = column;
    return *this;
  }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  ErrorCode code_ = ErrorCode::Message;
  Category category_ = Category::Data;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
  std::string message_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// ---- what was found, for "invalid type: <unexpected>, expected <exp>" -------
struct Unexpected {
  enum class Kind : std::uint8_t {
    Bool, Unsigned, Signed, Float, Char, Str, Bytes, Unit, Option, NewtypeStruct,
    Seq, Map, Enum, UnitVariant, NewtypeVariant, TupleVariant, StructVariant, Other,
  };
  Kind kind = Kind::Unit;
  bool b = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string_view s;  // Str / Other text

  static Unexpected boolean(bool v) { Unexpected x; x.kind = Kind::Bool; x.b = v; return x; }
  static Unexpected unsigned_int(std::uint64_t v) { Unexpected x; x.kind = Kind::Unsigned; x.u = v; return x; }
  static Unexpected signed_int(std::int64_t v) { Unexpected x; x.kind = Kind::Signed; x.i = v; return x; }
  static Unexpected floating(double v) { Unexpected x; x.kind = Kind::Float; x.f = v; return x; }
  static Unexpected str(std::string_view v) { Unexpected x; x.kind = Kind::Str; x.s = v; return x; }
  static Unexpected of(Kind k) { Unexpected x; x.kind = k; return x; }
  static Unexpected other(std::string_view v) { Unexpected x; x.kind = Kind::Other; x.s = v; return x; }
};

// "null", "integer `5`", "floating point `1.5`", "string \"abc\"", "map", ...
// A string past 256 bytes is quoted cut, as "string \"<first bytes>\"…" (see
// error.cpp); unknown field and variant names are cut the same way.
std::string describe(const Unexpected& u);

// The data errors, position-less (a reader adds the position where the
// convention does).
Error invalid_type(const Unexpected& found, std::string_view expected);
Error invalid_value(const Unexpected& found, std::string_view expected);
Error invalid_length(std::size_t len, std::string_view expected);
Error missing_field(std::string_view field);
Error duplicate_field(std::string_view field);
Error unknown_field(std::string_view field, std::span<const std::string_view> expected);
Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

// "struct X with 1 element" / "... with 3 elements".
std::string with_elements(std::string_view expecting, std::size_t n);

}  // namespace platform::json
