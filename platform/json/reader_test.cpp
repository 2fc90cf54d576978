// Tests of the tokenizer and the scalar reads: exact error texts and
// positions, number edge cases, strings and escapes, nesting limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/codec_types_testing.h"
#include "platform/json/json.h"

namespace platform::json {
namespace {

using testing::Case;
using testing::run_case;

// Free-form values: syntax errors and what reads.
const Case kValueCases[] = {
    {"Value", "",
     "ERR EOF while parsing a value at line 1 column 0"},
    {"Value", " ",
     "ERR EOF while parsing a value at line 1 column 1"},
    {"Value", "n",
     "ERR EOF while parsing a value at line 1 column 1"},
    {"Value", "nul",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"Value", "nulla",
     "ERR trailing characters at line 1 column 5"},
    {"Value", "null",
     "OK null"},
    {"Value", "t",
     "ERR EOF while parsing a value at line 1 column 1"},
    {"Value", "truz",
     "ERR expected ident at line 1 column 4"},
    {"Value", "true",
     "OK true"},
    {"Value", "truea",
     "ERR trailing characters at line 1 column 5"},
    {"Value", "f",
     "ERR EOF while parsing a value at line 1 column 1"},
    {"Value", "faz",
     "ERR expected ident at line 1 column 3"},
    {"Value", "false",
     "OK false"},
    {"Value", "falsea",
     "ERR trailing characters at line 1 column 6"},
    {"Value", ".",
     "ERR expected value at line 1 column 1"},
    {"Value", "-",
     "ERR EOF while parsing a value at line 1 column 1"},
    {"Value", "-00",
     "ERR invalid number at line 1 column 3"},
    {"Value", "-1.",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"Value", "00",
     "ERR invalid number at line 1 column 2"},
    {"Value", "0x80",
     "ERR trailing characters at line 1 column 2"},
    {"Value", "\\0",
     "ERR expected value at line 1 column 1"},
    {"Value", ".0",
     "ERR expected value at line 1 column 1"},
    {"Value", "0.",
     "ERR EOF while parsing a value at line 1 column 2"},
    {"Value", "1.",
     "ERR EOF while parsing a value at line 1 column 2"},
    {"Value", "1.a",
     "ERR invalid number at line 1 column 3"},
    {"Value", "1.e1",
     "ERR invalid number at line 1 column 3"},
    {"Value", "1e",
     "ERR EOF while parsing a value at line 1 column 2"},
    {"Value", "1e+",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"Value", "1a",
     "ERR trailing characters at line 1 column 2"},
    {"Value", "1e-",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"Value", "-a",
     "ERR invalid number at line 1 column 2"},
    {"Value", "-0",
     "OK -0.0"},
    {"Value", "-0.0",
     "OK -0.0"},
    {"Value", "0",
     "OK 0"},
    {"Value", "1",
     "OK 1"},
    {"Value", "-1",
     "OK -1"},
    {"Value", "100e777777777777777777777777777",
     "ERR number out of range at line 1 column 14"},
    {"Value", "-100e777777777777777777777777777",
     "ERR number out of range at line 1 column 15"},
    {"Value", "1e309",
     "ERR number out of range at line 1 column 5"},
    {"Value", "1e-400",
     "OK 0.0"},
    {"Value", "-1e-400",
     "OK -0.0"},
    {"Value", "0e99999999999",
     "OK 0.0"},
    {"Value", "1e-99999999999",
     "OK 0.0"},
    {"Value", "18446744073709551615",
     "OK 18446744073709551615"},
    {"Value", "18446744073709551616",
     "OK 1.8446744073709552e19"},
    {"Value", "-9223372036854775808",
     "OK -9223372036854775808"},
    {"Value", "-9223372036854775809",
     "OK -9.223372036854776e18"},
    {"Value", "123456789012345678901234567890",
     "OK 1.2345678901234568e29"},
    {"Value", "\"",
     "ERR EOF while parsing a string at line 1 column 1"},
    {"Value", "\"lol",
     "ERR EOF while parsing a string at line 1 column 4"},
    {"Value", "\"lol\"a",
     "ERR trailing characters at line 1 column 6"},
    {"Value", "\"\\uD83C\\uFFFF\"",
     "ERR lone leading surrogate in hex escape at line 1 column 13"},
    {"Value", "\"\n\"",
     "ERR control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"Value", "\"\037\"",
     "ERR control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
    {"Value", "\"\\u\"",
     "ERR EOF while parsing a string at line 1 column 4"},
    {"Value", "\"\\u12\"",
     "ERR EOF while parsing a string at line 1 column 6"},
    {"Value", "\"\\u12x4\"",
     "ERR invalid escape at line 1 column 6"},
    {"Value", "\"\\x\"",
     "ERR invalid escape at line 1 column 3"},
    {"Value", "\"\\uDC00\"",
     "ERR lone leading surrogate in hex escape at line 1 column 7"},
    {"Value", "\"\\uD800\"",
     "ERR unexpected end of hex escape at line 1 column 8"},
    {"Value", "\"\\uD800x\"",
     "ERR unexpected end of hex escape at line 1 column 8"},
    {"Value", "\"\\uD800\\x\"",
     "ERR unexpected end of hex escape at line 1 column 9"},
    {"Value", "\"\\uD800\\u0041\"",
     "ERR lone leading surrogate in hex escape at line 1 column 13"},
    {"Value", "\"\\ud83d\\ude00\"",
     "OK \"😀\""},
    {"Value", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
     "OK \"/\\b\\f\\n\\r\\t\\\"\\\\\""},
    {"Value", "\"é\"",
     "OK \"é\""},
    {"Value", "[",
     "ERR EOF while parsing a list at line 1 column 1"},
    {"Value", "[ ",
     "ERR EOF while parsing a list at line 1 column 2"},
    {"Value", "[1",
     "ERR EOF while parsing a list at line 1 column 2"},
    {"Value", "[1,",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"Value", "[1,]",
     "ERR trailing comma at line 1 column 4"},
    {"Value", "[1 2]",
     "ERR expected `,` or `]` at line 1 column 4"},
    {"Value", "[]a",
     "ERR trailing characters at line 1 column 3"},
    {"Value", "[1,,2]",
     "ERR expected value at line 1 column 4"},
    {"Value", "[,1]",
     "ERR expected value at line 1 column 2"},
    {"Value", "[]",
     "OK []"},
    {"Value", "[[[]]]",
     "OK [[[]]]"},
    {"Value", "[1,[2,{\"a\":[]}]]",
     "OK [1,[2,{\"a\":[]}]]"},
    {"Value", "{",
     "ERR EOF while parsing an object at line 1 column 1"},
    {"Value", "{ ",
     "ERR EOF while parsing an object at line 1 column 2"},
    {"Value", "{1",
     "ERR key must be a string at line 1 column 2"},
    {"Value", "{ \"a\"",
     "ERR EOF while parsing an object at line 1 column 5"},
    {"Value", "{\"a\"",
     "ERR EOF while parsing an object at line 1 column 4"},
    {"Value", "{\"a\" ",
     "ERR EOF while parsing an object at line 1 column 5"},
    {"Value", "{\"a\" 1",
     "ERR expected `:` at line 1 column 6"},
    {"Value", "{\"a\":",
     "ERR EOF while parsing a value at line 1 column 5"},
    {"Value", "{\"a\":1",
     "ERR EOF while parsing an object at line 1 column 6"},
    {"Value", "{\"a\":1 1",
     "ERR expected `,` or `}` at line 1 column 8"},
    {"Value", "{\"a\":1,",
     "ERR EOF while parsing a value at line 1 column 7"},
    {"Value", "{}a",
     "ERR trailing characters at line 1 column 3"},
    {"Value", "{\"a\":1,}",
     "ERR trailing comma at line 1 column 8"},
    {"Value", "{\"a\":1,\"a\":2}",
     "OK {\"a\":2}"},
    {"Value", "{\"b\":1,\"a\":2,\"b\":3}",
     "OK {\"b\":3,\"a\":2}"},
    {"Value", "{,}",
     "ERR key must be a string at line 1 column 2"},
    {"Value", "{\"a\":1,,\"b\":2}",
     "ERR key must be a string at line 1 column 8"},
    {"Value", "\n\n  [1,\n 2,\n x]",
     "ERR expected value at line 5 column 2"},
    {"Value", "[1]\n\n  x",
     "ERR trailing characters at line 3 column 3"},
    {"Value", "  {\"a\" : [ 1 , 2 ] }  ",
     "OK {\"a\":[1,2]}"},
};

// Typed scalar and container reads.
const Case kScalarCases[] = {
    {"u8", "5",
     "OK 5"},
    {"u8", "300",
     "ERR invalid value: integer `300`, expected u8 at line 1 column 3"},
    {"u8", "-1",
     "ERR invalid value: integer `-1`, expected u8 at line 1 column 2"},
    {"u8", "1.5",
     "ERR invalid type: floating point `1.5`, expected u8 at line 1 column 3"},
    {"u8", "5.0",
     "ERR invalid type: floating point `5.0`, expected u8 at line 1 column 3"},
    {"u8", "1e3",
     "ERR invalid type: floating point `1000.0`, expected u8 at line 1 column 3"},
    {"u8", "-0",
     "ERR invalid type: floating point `-0.0`, expected u8 at line 1 column 2"},
    {"u8", "\"abc\"",
     "ERR invalid type: string \"abc\", expected u8 at line 1 column 5"},
    {"u8", "true",
     "ERR invalid type: boolean `true`, expected u8 at line 1 column 4"},
    {"u8", "null",
     "ERR invalid type: null, expected u8 at line 1 column 4"},
    {"u8", "[1]",
     "ERR invalid type: sequence, expected u8 at line 1 column 0"},
    {"u8", "{}",
     "ERR invalid type: map, expected u8 at line 1 column 0"},
    {"u8", "x",
     "ERR expected value at line 1 column 1"},
    {"u8", "",
     "ERR EOF while parsing a value at line 1 column 0"},
    {"u8", "256",
     "ERR invalid value: integer `256`, expected u8 at line 1 column 3"},
    {"u8", " 7 ",
     "OK 7"},
    {"u8", "7 x",
     "ERR trailing characters at line 1 column 3"},
    {"u32", "4294967296",
     "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
    {"u32", "4294967295",
     "OK 4294967295"},
    {"u32", "-1",
     "ERR invalid value: integer `-1`, expected u32 at line 1 column 2"},
    {"u32", "18446744073709551616",
     "ERR invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 20"},
    {"u64", "18446744073709551615",
     "OK 18446744073709551615"},
    {"u64", "18446744073709551616",
     "ERR invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20"},
    {"u64", "-1",
     "ERR invalid value: integer `-1`, expected u64 at line 1 column 2"},
    {"u64", "1e3",
     "ERR invalid type: floating point `1000.0`, expected u64 at line 1 column 3"},
    {"i8", "-128",
     "OK -128"},
    {"i8", "-129",
     "ERR invalid value: integer `-129`, expected i8 at line 1 column 4"},
    {"i8", "128",
     "ERR invalid value: integer `128`, expected i8 at line 1 column 3"},
    {"i8", "200",
     "ERR invalid value: integer `200`, expected i8 at line 1 column 3"},
    {"i8", "-0",
     "ERR invalid type: floating point `-0.0`, expected i8 at line 1 column 2"},
    {"i64", "-9223372036854775808",
     "OK -9223372036854775808"},
    {"i64", "-9223372036854775809",
     "ERR invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 20"},
    {"i64", "9223372036854775807",
     "OK 9223372036854775807"},
    {"i64", "9223372036854775808",
     "ERR invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
    {"f64", "5",
     "OK 5.0"},
    {"f64", "-0",
     "OK -0.0"},
    {"f64", "1.5",
     "OK 1.5"},
    {"f64", "1e3",
     "OK 1000.0"},
    {"f64", "0.1",
     "OK 0.1"},
    {"f64", "1e-7",
     "OK 1e-7"},
    {"f64", "1e20",
     "OK 1e20"},
    {"f64", "123456789012345678901234567890",
     "OK 1.2345678901234568e29"},
    {"f64", "\"1\"",
     "ERR invalid type: string \"1\", expected f64 at line 1 column 3"},
    {"f64", "null",
     "ERR invalid type: null, expected f64 at line 1 column 4"},
    {"f64", "true",
     "ERR invalid type: boolean `true`, expected f64 at line 1 column 4"},
    {"bool", "true",
     "OK true"},
    {"bool", "false",
     "OK false"},
    {"bool", "0",
     "ERR invalid type: integer `0`, expected a boolean at line 1 column 1"},
    {"bool", "\"true\"",
     "ERR invalid type: string \"true\", expected a boolean at line 1 column 6"},
    {"bool", "null",
     "ERR invalid type: null, expected a boolean at line 1 column 4"},
    {"bool", "tru",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"bool", "[]",
     "ERR invalid type: sequence, expected a boolean at line 1 column 0"},
    {"String", "\"abc\"",
     "OK \"abc\""},
    {"String", "\"a\\\"b\\n\"",
     "OK \"a\\\"b\\n\""},
    {"String", "\"\\u00e9\\u0000\"",
     "OK \"é\\u0000\""},
    {"String", "5",
     "ERR invalid type: integer `5`, expected a string at line 1 column 1"},
    {"String", "null",
     "ERR invalid type: null, expected a string at line 1 column 4"},
    {"String", "{}",
     "ERR invalid type: map, expected a string at line 1 column 0"},
    {"String", "\"\\ud83d\\ude00\"",
     "OK \"😀\""},
    {"String", "\"x",
     "ERR EOF while parsing a string at line 1 column 2"},
    {"String", "\"\\q\"",
     "ERR invalid escape at line 1 column 3"},
    {"OptU32", "5",
     "OK 5"},
    {"OptU32", "null",
     "OK null"},
    {"OptU32", "nul",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"OptU32", "\"x\"",
     "ERR invalid type: string \"x\", expected u32 at line 1 column 3"},
    {"OptU32", "-1",
     "ERR invalid value: integer `-1`, expected u32 at line 1 column 2"},
    {"Tuple", "[1,2]",
     "OK [1,2]"},
    {"Tuple", "[1]",
     "ERR invalid length 1, expected a tuple of size 2 at line 1 column 3"},
    {"Tuple", "[]",
     "ERR invalid length 0, expected a tuple of size 2 at line 1 column 2"},
    {"Tuple", "[1,2,3]",
     "ERR trailing characters at line 1 column 6"},
    {"Tuple", "{\"a\":1}",
     "ERR invalid type: map, expected a tuple of size 2 at line 1 column 0"},
    {"Tuple", "5",
     "ERR invalid type: integer `5`, expected a tuple of size 2 at line 1 column 1"},
    {"Tuple", "[1,2,]",
     "ERR trailing comma at line 1 column 6"},
    {"Tuple", "[1 2]",
     "ERR expected `,` or `]` at line 1 column 4"},
    {"Tuple", "[1,\"x\"]",
     "ERR invalid type: string \"x\", expected u32 at line 1 column 6"},
    {"VecU32", "[1,2]",
     "OK [1,2]"},
    {"VecU32", "[]",
     "OK []"},
    {"VecU32", "[1,2,]",
     "ERR trailing comma at line 1 column 6"},
    {"VecU32", "5",
     "ERR invalid type: integer `5`, expected a sequence at line 1 column 1"},
    {"VecU32", "[1,-1]",
     "ERR invalid value: integer `-1`, expected u32 at line 1 column 5"},
    {"VecU32", "[1,\"x\"]",
     "ERR invalid type: string \"x\", expected u32 at line 1 column 6"},
    {"Map", "{\"a\":1,\"b\":2}",
     "OK {\"a\":1,\"b\":2}"},
    {"Map", "{\"a\":1,\"a\":2}",
     "OK {\"a\":2}"},
    {"Map", "{\"a\":\"x\"}",
     "ERR invalid type: string \"x\", expected u32 at line 1 column 8"},
    {"Map", "[]",
     "ERR invalid type: sequence, expected a map at line 1 column 0"},
    {"Map", "{\"a\":1,}",
     "ERR trailing comma at line 1 column 8"},
    {"Map", "{\"a\":}",
     "ERR expected value at line 1 column 6"},
    {"Map", "{1:2}",
     "ERR key must be a string at line 1 column 2"},
};

TEST(JsonReader, ValueTable) {
  for (const Case& c : kValueCases) EXPECT_EQ(run_case(c.type, c.input), c.expected) << c.type << " " << c.input;
}

TEST(JsonReader, ScalarTable) {
  for (const Case& c : kScalarCases) EXPECT_EQ(run_case(c.type, c.input), c.expected) << c.type << " " << c.input;
}

TEST(JsonReader, NestingLimitIs128ForValuesReadIntoFields) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(from_json<Value>(ok));
  std::string deep(129, '[');
  EXPECT_EQ(run_case("Value", deep), "ERR recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 130; ++i) objects += "{\"a\":";
  EXPECT_EQ(run_case("Value", objects), "ERR recursion limit exceeded at line 1 column 636");
}

TEST(JsonReader, SkippedAndCapturedValuesAreNotDepthLimited) {
  // A million levels: skipped without recursion on the stack.
  std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  auto raw = from_json<RawJson>(deep);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->text.size(), deep.size());
  std::string doc = "{\"title\":\"x\",\"id\":1,\"junk\":" + deep + "}";
  EXPECT_TRUE(from_json<testing::Note>(doc));
  // Unclosed: the error is found at the end, not by exhausting the stack.
  EXPECT_EQ(from_json<RawJson>(std::string(100000, '[')).error().to_string(),
            "EOF while parsing a list at line 1 column 100000");
}

TEST(JsonReader, LongNumbers) {
  EXPECT_EQ(run_case("Value", "1" + std::string(309, '0')), "ERR number out of range at line 1 column 310");
  EXPECT_EQ(run_case("f64", "1" + std::string(300, '0') + ".0e9"), "ERR number out of range at line 1 column 305");
  EXPECT_EQ(run_case("f64", "0." + std::string(400, '0') + "1"), "OK 0.0");
  EXPECT_EQ(run_case("f64", "-0." + std::string(400, '0') + "1"), "OK -0.0");
  // 2^53 + 1 needs all its digits to round correctly.
  EXPECT_EQ(run_case("f64", "9007199254740993.0000000000000000000001"), "OK 9007199254740994.0");
  EXPECT_EQ(run_case("f64", "2.2250738585072011e-308"), "OK 2.225073858507201e-308");
  EXPECT_EQ(run_case("f64", "5e-324"), "OK 5e-324");
  EXPECT_EQ(run_case("f64", "2e-324"), "OK 0.0");
}

TEST(JsonReader, FloatsRoundOnceToSinglePrecision) {
  // 1.00000005960464477539062500000001 is just above the midpoint between
  // two floats: rounding via double would land on the midpoint and then on
  // the even float below.
  auto f = from_json<float>("1.00000005960464477539062500000001");
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(from_json<float>("1e39").error().to_string(), "number out of range at line 1 column 4");
  EXPECT_EQ(*from_json<float>("1e-50"), 0.0f);
}

TEST(JsonReader, PositionsCountBytesOnTheLine) {
  // Columns count bytes, not characters: "é" is two.
  EXPECT_EQ(run_case("u8", "\n  \"é\""), "ERR invalid type: string \"é\", expected u8 at line 2 column 6");
  EXPECT_EQ(run_case("Value", "[1,\r\n2,\r\nx]"), "ERR expected value at line 3 column 1");
}

TEST(JsonReader, InvalidUtf8InsideAString) {
  EXPECT_EQ(run_case("String", "\"a\xff\""), "ERR invalid unicode code point at line 1 column 4");
  EXPECT_EQ(run_case("String", "\"\xed\xa0\x80\""), "ERR invalid unicode code point at line 1 column 5");
  EXPECT_EQ(run_case("String", "\"\xc0\xaf\""), "ERR invalid unicode code point at line 1 column 4");
  // A skipped string is not checked.
  EXPECT_TRUE(from_json<testing::Note>("{\"id\":1,\"title\":\"t\",\"x\":\"\xff\"}"));
}

// A captured value kept to be written back has its strings checked as read
// strings are, at the same positions; a plain capture does not check them.
TEST(JsonReader, KeptCapturesCheckStringsAsReadOnes) {
  const std::string_view cases[] = {
      "{\"a\":[\"x\xff\"]}", "[\"\xed\xa0\x80\"]", "[\"ok\", \"\xc0\xaf\"]", "[\"\\ud800\"]", "[\"\\ud800\\u0041\"]",
      "[\"\\udc00\"]",        "[\"\\ud800\\udc00\", \"\\u00e9\"]", "{\"\xe2\x82\":1}", "[\"a\\n\\u0041\xe4\xb8\xad\"]",
  };
  for (std::string_view in : cases) {
    const auto as_read = from_json<Value>(in);
    Reader kept(in);
    const auto captured = kept.capture_kept_raw();
    EXPECT_EQ(captured.has_value(), as_read.has_value()) << in;
    if (!as_read) {
      EXPECT_EQ(captured.error().to_string(), as_read.error().to_string()) << in;
    }
    Reader plain(in);
    EXPECT_TRUE(plain.capture_raw()) << in;
  }
}

TEST(JsonReader, ErrorParts) {
  auto e = from_json<testing::Note>("{\"title\":\"x\"}").error();
  EXPECT_EQ(e.message(), "missing field `id`");
  EXPECT_EQ(e.line(), 1u);
  EXPECT_EQ(e.column(), 13u);
  EXPECT_EQ(e.category(), Category::Data);
  EXPECT_EQ(from_json<Value>("[").error().category(), Category::Eof);
  EXPECT_EQ(from_json<Value>("]").error().category(), Category::Syntax);
  // Without a position only the message is shown.
  auto unit = from_json<testing::Kind>("\"Heading\"").error();
  EXPECT_EQ(unit.line(), 0u);
  EXPECT_EQ(unit.to_string(), "invalid type: unit variant, expected struct variant");
}

TEST(JsonReader, ReadsOneValueAtATime) {
  Reader r("{\"a\":1} [2,3] \"x\"");
  Value a, b;
  ASSERT_TRUE(Codec<Value>::read(r, a));
  ASSERT_TRUE(Codec<Value>::read(r, b));
  EXPECT_EQ(a.to_json(), "{\"a\":1}");
  EXPECT_EQ(b.to_json(), "[2,3]");
  auto s = r.read_str();
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, "x");
  EXPECT_TRUE(r.end());
}

TEST(JsonReader, StringsWithoutEscapesAreViewsIntoTheInput) {
  std::string text = "\"plain\"";
  Reader r(text);
  auto s = r.read_str();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->data(), text.data() + 1);
}

TEST(JsonReader, CustomStringReadersGetThePositionAfterTheString) {
  Reader r("[\"abc\"]");
  auto st = r.read_seq("a sequence", [&](SeqAccess& seq) -> Status {
    PLATFORM_TRY_VOID(seq.next());
    auto v = r.read_str_with("a formatted UUID string", [](std::string_view s) -> Result<int> {
      return std::unexpected(Error::custom("invalid character: found `" + std::string(s.substr(0, 1)) + "`"));
    });
    if (!v) return std::unexpected(v.error());
    return {};
  });
  EXPECT_EQ(st.error().to_string(), "invalid character: found `a` at line 1 column 6");
  Reader n("5");
  auto v = n.read_str_with("a formatted UUID string", [](std::string_view) -> Result<int> { return 1; });
  EXPECT_EQ(v.error().to_string(), "invalid type: integer `5`, expected a formatted UUID string at line 1 column 1");
}

}  // namespace
}  // namespace platform::json
