// platform/json/error.cpp — texts of the JSON errors.
#include "platform/json/error.h"

#include <utility>

#include "platform/base/debug_format.h"
#include "platform/base/format.h"
#include "platform/base/utf8.h"
#include "platform/json/writer.h"

namespace platform::json {

namespace {

// Values quoted in error texts come from the input and may be any size; a
// message must not be. Up to kQuotedMax bytes are quoted whole. A longer value
// is quoted only as its first kQuotedMax bytes, less a UTF-8 character the cut
// would split, and "…" follows the closing quote: `string "abc"…` cannot be
// mistaken for a value that itself ends in "…".
constexpr std::size_t kQuotedMax = 256;

struct QuotedPart {
  std::string_view text;
  std::string_view mark;  // "…" when `text` was cut
};

QuotedPart quoted_part(std::string_view value) {
  if (value.size() <= kQuotedMax) return {value, {}};
  return {value.substr(0, platform::base::char_floor(value, kQuotedMax)), "…"};
}

}  // namespace

std::string_view error_code_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::Message: return "";
    case ErrorCode::EofWhileParsingList: return "EOF while parsing a list";
    case ErrorCode::EofWhileParsingObject: return "EOF while parsing an object";
    case ErrorCode::EofWhileParsingString: return "EOF while parsing a string";
    case ErrorCode::EofWhileParsingValue: return "EOF while parsing a value";
    case ErrorCode::ExpectedColon: return "expected `:`";
    case ErrorCode::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case ErrorCode::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case ErrorCode::ExpectedSomeIdent: return "expected ident";
    case ErrorCode::ExpectedSomeValue: return "expected value";
    case ErrorCode::ExpectedDoubleQuote: return "expected `\"`";
    case ErrorCode::InvalidEscape: return "invalid escape";
    case ErrorCode::InvalidNumber: return "invalid number";
    case ErrorCode::NumberOutOfRange: return "number out of range";
    case ErrorCode::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case ErrorCode::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case ErrorCode::KeyMustBeAString: return "key must be a string";
    case ErrorCode::ExpectedNumericKey: return "invalid value: expected key to be a number in quotes";
    case ErrorCode::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case ErrorCode::TrailingComma: return "trailing comma";
    case ErrorCode::TrailingCharacters: return "trailing characters";
    case ErrorCode::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case ErrorCode::RecursionLimitExceeded: return "recursion limit exceeded";
  }
  return "";
}

Error Error::syntax(ErrorCode code, std::size_t line, std::size_t column) {
  Error e;
  e.code_ = code;
  switch (code) {
    case ErrorCode::Message: e.category_ = Category::Data; break;
    case ErrorCode::EofWhileParsingList:
    case ErrorCode::EofWhileParsingObject:
    case ErrorCode::EofWhileParsingString:
    case ErrorCode::EofWhileParsingValue: e.category_ = Category::Eof; break;
    default: e.category_ = Category::Syntax; break;
  }
  e.line_ = line;
  e.column_ = column;
  return e;
}

Error Error::custom(std::string message) {
  Error e;
  e.message_ = std::move(message);
  return e;
}

Error Error::io(std::string message) {
  Error e = custom(std::move(message));
  e.category_ = Category::Io;
  return e;
}

std::string_view Error::message() const {
  return code_ == ErrorCode::Message ? std::string_view(message_) : error_code_text(code_);
}

std::string Error::to_string() const {
  if (line_ == 0) return std::string(message());
  return fmt::format("{} at line {} column {}", message(), line_, column_);
}

std::string describe(const Unexpected& u) {
  using K = Unexpected::Kind;
  switch (u.kind) {
    case K::Bool: return u.b ? "boolean `true`" : "boolean `false`";
    case K::Unsigned: return fmt::format("integer `{}`", u.u);
    case K::Signed: return fmt::format("integer `{}`", u.i);
    case K::Float: {
      std::string s = "floating point `";
      format_f64(s, u.f);
      s += '`';
      return s;
    }
    case K::Char: return fmt::format("character `{}`", u.s);
    case K::Str: {
      const QuotedPart part = quoted_part(u.s);
      std::string s = "string ";
      platform::base::debug_quote(s, part.text);
      s.append(part.mark);
      return s;
    }
    case K::Bytes: return "byte array";
    case K::Unit: return "null";
    case K::Option: return "Option value";
    case K::NewtypeStruct: return "newtype struct";
    case K::Seq: return "sequence";
    case K::Map: return "map";
    case K::Enum: return "enum";
    case K::UnitVariant: return "unit variant";
    case K::NewtypeVariant: return "newtype variant";
    case K::TupleVariant: return "tuple variant";
    case K::StructVariant: return "struct variant";
    case K::Other: return std::string(u.s);
  }
  return {};
}

Error invalid_type(const Unexpected& found, std::string_view expected) {
  return Error::custom(fmt::format("invalid type: {}, expected {}", describe(found), expected));
}

Error invalid_value(const Unexpected& found, std::string_view expected) {
  return Error::custom(fmt::format("invalid value: {}, expected {}", describe(found), expected));
}

Error invalid_length(std::size_t len, std::string_view expected) {
  return Error::custom(fmt::format("invalid length {}, expected {}", len, expected));
}

Error missing_field(std::string_view field) { return Error::custom(fmt::format("missing field `{}`", field)); }

Error duplicate_field(std::string_view field) { return Error::custom(fmt::format("duplicate field `{}`", field)); }

std::string one_of(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 0: return {};
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: {
      std::string s = "one of ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) s += ", ";
        s += '`';
        s.append(names[i]);
        s += '`';
      }
      return s;
    }
  }
}

Error unknown_field(std::string_view field, std::span<const std::string_view> expected) {
  const QuotedPart f = quoted_part(field);
  if (expected.empty()) return Error::custom(fmt::format("unknown field `{}`{}, there are no fields", f.text, f.mark));
  return Error::custom(fmt::format("unknown field `{}`{}, expected {}", f.text, f.mark, one_of(expected)));
}

Error unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  const QuotedPart v = quoted_part(variant);
  if (expected.empty()) return Error::custom(fmt::format("unknown variant `{}`{}, there are no variants", v.text, v.mark));
  return Error::custom(fmt::format("unknown variant `{}`{}, expected {}", v.text, v.mark, one_of(expected)));
}

std::string with_elements(std::string_view expecting, std::size_t n) {
  return fmt::format("{} with {} element{}", expecting, n, n == 1 ? "" : "s");
}

}  // namespace platform::json
