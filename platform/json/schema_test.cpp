// Tests of records, unit enums and externally tagged enums: exact error
// texts and positions, both forms, defaults, write-back.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/codec_types_testing.h"
#include "platform/json/json.h"

namespace platform::json {
namespace {

using testing::Case;
using testing::run_case;

const Case kRecordCases[] = {
    {"Note", "{\"title\":\"x\"}",
     "ERR missing field `id` at line 1 column 13"},
    {"Note", "{\"id\":7,\"title\":\"x\"}",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":0,\"tags\":[]}"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"color\":null}",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":0,\"tags\":[]}"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"color\":\"r\",\"indent\":3,\"tags\":[\"a\"]}",
     "OK {\"id\":7,\"title\":\"x\",\"color\":\"r\",\"indent\":3,\"tags\":[\"a\"]}"},
    {"Note", "[7,\"x\",null]",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":0,\"tags\":[]}"},
    {"Note", "[7]",
     "ERR invalid length 1, expected struct Note with 5 elements at line 1 column 3"},
    {"Note", "[7,\"x\"]",
     "ERR invalid length 2, expected struct Note with 5 elements at line 1 column 7"},
    {"Note", "[]",
     "ERR invalid length 0, expected struct Note with 5 elements at line 1 column 2"},
    {"Note", "[7,\"x\",null,1,[],9]",
     "ERR trailing characters at line 1 column 18"},
    {"Note", "5",
     "ERR invalid type: integer `5`, expected struct Note at line 1 column 1"},
    {"Note", "\"s\"",
     "ERR invalid type: string \"s\", expected struct Note at line 1 column 3"},
    {"Note", "null",
     "ERR invalid type: null, expected struct Note at line 1 column 4"},
    {"Note", "{\"id\":7,\"id\":8}",
     "ERR duplicate field `id` at line 1 column 12"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"zz\":{\"a\":[1,2,{\"b\":null}]}}",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":0,\"tags\":[]}"},
    {"Note", "{\"id\":-1,\"title\":\"x\"}",
     "ERR invalid value: integer `-1`, expected u64 at line 1 column 8"},
    {"Note", "{\"id\":1.0,\"title\":\"x\"}",
     "ERR invalid type: floating point `1.0`, expected u64 at line 1 column 9"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"indent\":70000}",
     "ERR invalid value: integer `70000`, expected u16 at line 1 column 34"},
    {"Note", "{\"id\":7, \"title\":5}",
     "ERR invalid type: integer `5`, expected a string at line 1 column 18"},
    {"Note", "{\"id\":7,\"title\":\"x\",}",
     "ERR trailing comma at line 1 column 21"},
    {"Note", "{\"id\":7 \"title\":\"x\"}",
     "ERR expected `,` or `}` at line 1 column 9"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"id\" :1}",
     "ERR duplicate field `id` at line 1 column 25"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"id\"}",
     "ERR duplicate field `id` at line 1 column 25"},
    {"Note", "{\"title\":\"x\",\"id\":7,\"title\" }",
     "ERR duplicate field `title` at line 1 column 29"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"tags\":[1]}",
     "ERR invalid type: integer `1`, expected a string at line 1 column 29"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"tags\":null}",
     "ERR invalid type: null, expected a sequence at line 1 column 31"},
    {"Note", "{ \"id\" : 7 ,\n \"title\" : \"x\" \n }",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":0,\"tags\":[]}"},
    {"Note", "[7,\"x\",null,2,[\"a\"]]",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":2,\"tags\":[\"a\"]}"},
    {"Note", "[7,\"x\",5]",
     "ERR invalid type: integer `5`, expected a string at line 1 column 8"},
    {"Note", "{\"id\":7,\"title\":\"x\",\"color\":5}",
     "ERR invalid type: integer `5`, expected a string at line 1 column 29"},
    {"Note", "{\"id\":7,\"title\":\"x\"} x",
     "ERR trailing characters at line 1 column 22"},
    {"Note", "{\"id\":7,\"title\":\"x\"}  ",
     "OK {\"id\":7,\"title\":\"x\",\"indent\":0,\"tags\":[]}"},
    {"Align", "\"Start\"",
     "OK \"Start\""},
    {"Align", "\"Middle\"",
     "ERR unknown variant `Middle`, expected one of `Start`, `Center`, `End` at line 1 column 8"},
    {"Align", "{\"Center\":null}",
     "OK \"Center\""},
    {"Align", "{\"Center\":1}",
     "ERR invalid type: integer `1`, expected unit at line 1 column 11"},
    {"Align", "{\"Center\":null,\"End\":null}",
     "ERR expected value at line 1 column 14"},
    {"Align", "{}",
     "ERR expected value at line 1 column 2"},
    {"Align", "[]",
     "ERR expected value at line 1 column 1"},
    {"Align", "5",
     "ERR expected value at line 1 column 1"},
    {"Align", "{\"Middle\":null}",
     "ERR unknown variant `Middle`, expected one of `Start`, `Center`, `End` at line 1 column 9"},
    {"Align", "\"start\"",
     "ERR unknown variant `start`, expected one of `Start`, `Center`, `End` at line 1 column 7"},
    {"Align", "null",
     "ERR expected value at line 1 column 1"},
    {"Align", "{\"Center\"}",
     "ERR expected `:` at line 1 column 10"},
    {"Align", "{\"Center\":null",
     "ERR EOF while parsing an object at line 1 column 14"},
    {"Align", "{\"Center\":null,}",
     "ERR expected value at line 1 column 14"},
    {"Align", "{5:null}",
     "ERR invalid type: integer `5`, expected variant identifier at line 1 column 2"},
    {"Kind", "\"Divider\"",
     "OK \"Divider\""},
    {"Kind", "\"Heading\"",
     "ERR invalid type: unit variant, expected struct variant"},
    {"Kind", "\"Custom\"",
     "ERR invalid type: unit variant, expected newtype variant"},
    {"Kind", "\"Pair\"",
     "ERR invalid type: unit variant, expected tuple variant"},
    {"Kind", "{\"Heading\":{\"level\":2}}",
     "OK {\"Heading\":{\"level\":2}}"},
    {"Kind", "{\"Heading\":[3]}",
     "OK {\"Heading\":{\"level\":3}}"},
    {"Kind", "{\"Heading\":[]}",
     "ERR invalid length 0, expected struct variant Kind::Heading with 1 element at line 1 column 13"},
    {"Kind", "{\"Heading\":[1,2]}",
     "ERR trailing characters at line 1 column 15"},
    {"Kind", "{\"Heading\":{}}",
     "ERR missing field `level` at line 1 column 13"},
    {"Kind", "{\"Heading\":{\"level\":300}}",
     "ERR invalid value: integer `300`, expected u8 at line 1 column 23"},
    {"Kind", "{\"Custom\":\"x\"}",
     "OK {\"Custom\":\"x\"}"},
    {"Kind", "{\"Custom\":5}",
     "ERR invalid type: integer `5`, expected a string at line 1 column 11"},
    {"Kind", "{\"Pair\":[1,2]}",
     "OK {\"Pair\":[1,2]}"},
    {"Kind", "{\"Pair\":[1]}",
     "ERR invalid length 1, expected tuple variant Kind::Pair with 2 elements at line 1 column 11"},
    {"Kind", "{\"Pair\":[1,2,3]}",
     "ERR trailing characters at line 1 column 14"},
    {"Kind", "{\"Pair\":{\"a\":1}}",
     "ERR invalid type: map, expected tuple variant Kind::Pair at line 1 column 8"},
    {"Kind", "{\"Divider\":null}",
     "OK \"Divider\""},
    {"Kind", "{\"Divider\":{}}",
     "ERR invalid type: map, expected unit at line 1 column 11"},
    {"Kind", "{\"Nope\":1}",
     "ERR unknown variant `Nope`, expected one of `Divider`, `Heading`, `Custom`, `Pair` at line 1 column 7"},
    {"Kind", "{\"Heading\":{\"level\":2},\"x\":1}",
     "ERR expected value at line 1 column 22"},
    {"Kind", "{\"Heading\":{\"level\":2} x",
     "ERR expected value at line 1 column 23"},
    {"Kind", "{\"Divider\":null",
     "ERR EOF while parsing an object at line 1 column 15"},
    {"Kind", "[]",
     "ERR expected value at line 1 column 1"},
    {"Kind", "5",
     "ERR expected value at line 1 column 1"},
    {"Kind", "null",
     "ERR expected value at line 1 column 1"},
    {"Kind", "\"x\"",
     "ERR unknown variant `x`, expected one of `Divider`, `Heading`, `Custom`, `Pair` at line 1 column 3"},
    {"Kind", "{\"Heading\":null}",
     "ERR invalid type: null, expected struct variant Kind::Heading at line 1 column 15"},
    {"Animal", "{}",
     "ERR expected value at line 1 column 2"},
    {"Animal", "[]",
     "ERR expected value at line 1 column 1"},
    {"Animal", "\"unknown\"",
     "ERR unknown variant `unknown`, expected one of `Dog`, `Frog`, `Cat`, `AntHive` at line 1 column 9"},
    {"Animal", "{\"unknown\":null}",
     "ERR unknown variant `unknown`, expected one of `Dog`, `Frog`, `Cat`, `AntHive` at line 1 column 10"},
    {"Animal", "{\"Dog\":",
     "ERR EOF while parsing a value at line 1 column 7"},
    {"Animal", "{\"Dog\":}",
     "ERR expected value at line 1 column 8"},
    {"Animal", "{\"Dog\":{}}",
     "ERR invalid type: map, expected unit at line 1 column 7"},
    {"Animal", "\"Frog\"",
     "ERR invalid type: unit variant, expected tuple variant"},
    {"Animal", "\"Frog\" 0 ",
     "ERR invalid type: unit variant, expected tuple variant"},
    {"Animal", "{\"Frog\":{}}",
     "ERR invalid type: map, expected tuple variant Animal::Frog at line 1 column 8"},
    {"Animal", "{\"Cat\":[]}",
     "ERR invalid length 0, expected struct variant Animal::Cat with 2 elements at line 1 column 9"},
    {"Animal", "{\"Cat\":[0]}",
     "ERR invalid length 1, expected struct variant Animal::Cat with 2 elements at line 1 column 10"},
    {"Animal", "{\"Cat\":[0, \"\", 2]}",
     "ERR trailing characters at line 1 column 16"},
    {"Animal", "{\"Cat\":{\"age\": 5, \"name\": \"Kate\", \"foo\":\"bar\"}",
     "ERR EOF while parsing an object at line 1 column 46"},
    {"Animal", "{\"Cat\":[0, \"Kate\",]}",
     "ERR trailing comma at line 1 column 19"},
    {"Animal", "{\"Cat\":{\"age\": 2, \"name\": \"Kate\",}}",
     "ERR trailing comma at line 1 column 34"},
    {"Animal", "{\"Frog\":[\"x\",[1,-2]]}",
     "OK {\"Frog\":[\"x\",[1,-2]]}"},
    {"Animal", "{\"AntHive\":[\"a\"]}",
     "OK {\"AntHive\":[\"a\"]}"},
    {"Animal", "{\"Cat\":{\"age\":1,\"name\":\"k\"}}",
     "OK {\"Cat\":{\"age\":1,\"name\":\"k\"}}"},
    {"Outer", "5",
     "ERR invalid type: integer `5`, expected struct Outer at line 1 column 1"},
    {"Outer", "\"hello\"",
     "ERR invalid type: string \"hello\", expected struct Outer at line 1 column 7"},
    {"Outer", "{\"inner\": true}",
     "ERR invalid type: boolean `true`, expected a sequence at line 1 column 14"},
    {"Outer", "{}",
     "ERR missing field `inner` at line 1 column 2"},
    {"Outer", "{\"inner\": [{\"b\": 42, \"c\": []}]}",
     "ERR missing field `a` at line 1 column 29"},
    {"Outer", "{\"inner\":[{\"a\":null,\"b\":1,\"c\":[]}]}",
     "OK {\"inner\":[{\"a\":null,\"b\":1,\"c\":[]}]}"},
    {"Outer", "{\"inner\":[[null,1,[\"x\"]]]}",
     "OK {\"inner\":[{\"a\":null,\"b\":1,\"c\":[\"x\"]}]}"},
    {"Outer", "{\"inner\":[[null,1]]}",
     "ERR invalid length 2, expected struct Inner with 3 elements at line 1 column 18"},
    {"Outer", "{\"inner\":[{\"a\":1,\"b\":1,\"c\":[]}]}",
     "ERR invalid type: integer `1`, expected unit at line 1 column 16"},
    {"Deny", "{\"a\":1}",
     "OK {\"a\":1,\"b\":null}"},
    {"Deny", "{\"a\":1,\"c\":2}",
     "ERR unknown field `c`, expected `a` or `b` at line 1 column 10"},
    {"Deny", "{\"c\":2}",
     "ERR unknown field `c`, expected `a` or `b` at line 1 column 4"},
    {"Deny", "{\"a\":1,\"b\":null}",
     "OK {\"a\":1,\"b\":null}"},
    {"Deny", "{\"b\":2}",
     "ERR missing field `a` at line 1 column 7"},
    {"Deny", "[1]",
     "ERR invalid length 1, expected struct Deny with 2 elements at line 1 column 3"},
    {"Deny", "[1,2]",
     "OK {\"a\":1,\"b\":2}"},
    {"Wrapper", "{\"kind\":\"Heading\",\"cover\":{\"type\":\"plain\"},\"x\":1}",
     "ERR invalid type: unit variant, expected struct variant at line 1 column 17"},
    {"Wrapper", "{\"kind\":\"Divider\",\"cover\":{\"type\":\"emoji\"},\"x\":1}",
     "ERR missing field `emoji` at line 1 column 42"},
    {"Wrapper", "{\"kind\":\"Divider\",\"x\":1,\"cover\":{\"type\":\"emoji\"}}",
     "ERR missing field `emoji` at line 1 column 49"},
    {"Wrapper", "{\"kind\":\"Divider\",\"x\":1,\"cover\":{\"type\":\"emoji\"} }",
     "ERR missing field `emoji` at line 1 column 50"},
    {"Wrapper", "{\"kind\":\"Divider\",\"cover\":{\"type\":\"emoji\"} , \"x\":1}",
     "ERR missing field `emoji` at line 1 column 43"},
    {"Wrapper", "{\"x\":1,\"kind\":\"Pair\",\"cover\":{\"type\":\"plain\"}}",
     "ERR invalid type: unit variant, expected tuple variant at line 1 column 20"},
    {"Wrapper", "{\"kind\":{\"Heading\":{}},\"cover\":{\"type\":\"plain\"},\"x\":1}",
     "ERR missing field `level` at line 1 column 21"},
    {"Wrapper", "[{\"Heading\":{\"level\":1}},{\"type\":\"plain\"},3]",
     "OK {\"kind\":{\"Heading\":{\"level\":1}},\"cover\":{\"type\":\"plain\"},\"x\":3}"},
    {"Wrapper", "[\"Heading\",{\"type\":\"plain\"},3]",
     "ERR invalid type: unit variant, expected struct variant at line 1 column 11"},
    {"Wrapper", "{\"kind\":\"Divider\",\"cover\":{\"type\":\"plain\"},\"x\":1,\"kind\":\"Divider\"}",
     "ERR duplicate field `kind` at line 1 column 55"},
    {"Floats", "{\"f\":1,\"g\":1.5,\"i\":-5,\"o\":null}",
     "OK {\"f\":1.0,\"g\":1.5,\"i\":-5,\"o\":null}"},
    {"Floats", "{\"f\":1e20,\"g\":1e-7,\"i\":0,\"o\":-128}",
     "OK {\"f\":1e20,\"g\":1e-7,\"i\":0,\"o\":-128}"},
    {"Floats", "{\"f\":0.1,\"g\":0.1,\"i\":1,\"o\":200}",
     "ERR invalid value: integer `200`, expected i8 at line 1 column 30"},
    {"Floats", "{\"f\":1.7976931348623157e308,\"g\":3.4e38,\"i\":1,\"o\":1}",
     "OK {\"f\":1.7976931348623157e308,\"g\":3.4e38,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":5e-324,\"g\":1e-45,\"i\":1,\"o\":1}",
     "OK {\"f\":5e-324,\"g\":1e-45,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":123456789012345678,\"g\":16777217,\"i\":1,\"o\":1}",
     "OK {\"f\":1.2345678901234568e17,\"g\":16777216.0,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":-0.0,\"g\":-0,\"i\":1,\"o\":1}",
     "OK {\"f\":-0.0,\"g\":-0.0,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":0.000012345,\"g\":1234567890123456789,\"i\":1,\"o\":1}",
     "OK {\"f\":0.000012345,\"g\":1.234568e18,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":1e16,\"g\":1e15,\"i\":1,\"o\":1}",
     "OK {\"f\":1e16,\"g\":1e15,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":9999999999999998,\"g\":0.00001,\"i\":1,\"o\":1}",
     "OK {\"f\":9999999999999998.0,\"g\":0.00001,\"i\":1,\"o\":1}"},
    {"Floats", "{\"f\":\"1\",\"g\":1,\"i\":1,\"o\":1}",
     "ERR invalid type: string \"1\", expected f64 at line 1 column 8"},
    {"Floats", "{\"f\":null,\"g\":1,\"i\":1,\"o\":1}",
     "ERR invalid type: null, expected f64 at line 1 column 9"},
    {"Floats", "{\"f\":1,\"g\":1e39,\"i\":1,\"o\":1}",
     "ERR number out of range at line 1 column 15"},
};

TEST(JsonRecord, Table) {
  for (const Case& c : kRecordCases) EXPECT_EQ(run_case(c.type, c.input), c.expected) << c.type << " " << c.input;
}

struct Options {
  std::string name = "unnamed";
  std::uint32_t size = 0;
  std::vector<int> items;
  std::optional<bool> flag;
  std::uint64_t big = 0;
};
std::string default_name() { return "fallback"; }
bool empty_items(const std::vector<int>& v) { return v.empty(); }
// Writes the number as a string, reads it back from one.
struct DecimalString {
  static Status read(Reader& r, std::uint64_t& out) {
    PLATFORM_TRY(out, r.read_str_with("a decimal string", [](std::string_view s) -> Result<std::uint64_t> {
      std::uint64_t v = 0;
      for (char c : s) {
        if (c < '0' || c > '9') return std::unexpected(invalid_value(Unexpected::str(s), "a decimal string"));
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
      }
      return v;
    }));
    return {};
  }
  static void write(Writer& w, std::uint64_t v) { w.string(std::to_string(v)); }
};
constexpr auto json_schema(Tag<Options>) {
  return record("Options", field("name", &Options::name).or_else(&default_name),
                field("size", &Options::size).or_default(), field("items", &Options::items).skip_if(&empty_items).or_default(),
                field("flag", &Options::flag).skip_if_none(), field("big", &Options::big).with<DecimalString>().or_default());
}

TEST(JsonRecord, FieldOptions) {
  auto o = from_json<Options>("{}");
  ASSERT_TRUE(o) << o.error().to_string();
  EXPECT_EQ(o->name, "fallback");
  EXPECT_EQ(to_json(*o), R"({"name":"fallback","size":0,"big":"0"})");
  o = from_json<Options>(R"({"items":[1],"flag":false,"big":"18446744073709551615"})");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->big, 18446744073709551615u);
  EXPECT_EQ(to_json(*o), R"({"name":"fallback","size":0,"items":[1],"flag":false,"big":"18446744073709551615"})");
  // Array form: missing trailing fields take their defaults...
  o = from_json<Options>(R"(["n",1,[],true])");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->name, "n");
  EXPECT_EQ(o->big, 0u);
  // ...but an optional without a default must be present.
  EXPECT_EQ(from_json<Options>(R"(["n"])").error().to_string(),
            "invalid length 3, expected struct Options with 5 elements at line 1 column 5");
  EXPECT_EQ(from_json<Options>(R"({"big":"12x"})").error().to_string(),
            "invalid value: string \"12x\", expected a decimal string at line 1 column 12");
}

TEST(JsonRecord, RoundTripsThroughBothWriters) {
  testing::Note n{7, "tïtle \"q\"\n", "red", 2, {"a", "b"}};
  std::string compact = to_json(n);
  EXPECT_EQ(compact, R"({"id":7,"title":"tïtle \"q\"\n","color":"red","indent":2,"tags":["a","b"]})");
  EXPECT_EQ(to_json(*from_json<testing::Note>(compact)), compact);
  std::string pretty = to_json_pretty(n);
  EXPECT_EQ(pretty,
            "{\n  \"id\": 7,\n  \"title\": \"tïtle \\\"q\\\"\\n\",\n  \"color\": \"red\",\n  \"indent\": 2,\n"
            "  \"tags\": [\n    \"a\",\n    \"b\"\n  ]\n}");
  EXPECT_EQ(to_json(*from_json<testing::Note>(pretty)), compact);
  EXPECT_EQ(json_size(n), compact.size());
}

TEST(JsonRecord, EnumsRoundTrip) {
  for (const char* text : {R"("Divider")", R"({"Heading":{"level":3}})", R"({"Custom":"x"})", R"({"Pair":[1,2]})"})
    EXPECT_EQ(to_json(*from_json<testing::Kind>(text)), text);
  EXPECT_EQ(to_json_pretty(testing::Kind(testing::Heading{2})), "{\n  \"Heading\": {\n    \"level\": 2\n  }\n}");
  EXPECT_EQ(to_json(testing::Align::End), "\"End\"");
}

TEST(JsonRecord, UnitEnumNameHelpers) {
  EXPECT_EQ(variant_name(testing::Align::Center), "Center");
  EXPECT_EQ(*variant_from_name<testing::Align>("End"), testing::Align::End);
  EXPECT_EQ(variant_from_name<testing::Align>("end").error().to_string(),
            "unknown variant `end`, expected one of `Start`, `Center`, `End`");
}

enum class Sparse { A = 10, B = 20 };
constexpr auto json_schema(Tag<Sparse>) {
  return unit_enum<Sparse>("Sparse", enum_name(Sparse::A, "a"), enum_name(Sparse::B, "b"));
}

TEST(JsonRecord, UnitEnumWithExplicitValues) {
  EXPECT_EQ(*from_json<Sparse>("\"b\""), Sparse::B);
  EXPECT_EQ(to_json(Sparse::A), "\"a\"");
  EXPECT_EQ(from_json<Sparse>("\"c\"").error().message(), "unknown variant `c`, expected `a` or `b`");
}

struct OnlyOne {
  int x = 0;
};
constexpr auto json_schema(Tag<OnlyOne>) { return record("OnlyOne", field("x", &OnlyOne::x)).deny_unknown_fields(); }
struct NoFields {};
constexpr auto json_schema(Tag<NoFields>) { return record<NoFields>("NoFields").deny_unknown_fields(); }

TEST(JsonRecord, UnknownFieldTexts) {
  EXPECT_EQ(from_json<OnlyOne>(R"({"y":1})").error().message(), "unknown field `y`, expected `x`");
  EXPECT_EQ(from_json<NoFields>(R"({"y":1})").error().message(), "unknown field `y`, there are no fields");
  EXPECT_EQ(to_json(NoFields{}), "{}");
  EXPECT_EQ(from_json<NoFields>("[]").has_value(), true);
}

template <class T>
std::string message_of(std::string_view text) {
  auto r = from_json<T>(text);
  return r ? "OK" : std::string(r.error().message());
}

TEST(JsonRecord, LongValuesAreCutInErrorTexts) {
  const std::string kept(255, 'a');
  // Cut at 256 bytes, the euro sign would be split: it is left out whole.
  const std::string huge = kept + "€" + std::string(std::size_t{3} << 20, 'b');
  const std::string quoted = "\"" + huge + "\"";
  const std::string a256(256, 'a');
  const struct {
    std::string message;
    std::string expected;
  } cases[] = {
      {message_of<testing::Note>(quoted), "invalid type: string \"" + kept + "\"…, expected struct Note"},
      {message_of<testing::Align>(quoted),
       "unknown variant `" + kept + "`…, expected one of `Start`, `Center`, `End`"},
      {message_of<testing::Deny>("{" + quoted + ":1}"), "unknown field `" + kept + "`…, expected `a` or `b`"},
      // Up to 256 bytes a value is quoted whole; one byte more and it is cut.
      {message_of<testing::Note>("\"" + a256 + "\""), "invalid type: string \"" + a256 + "\", expected struct Note"},
      {message_of<testing::Note>("\"" + a256 + "b\""),
       "invalid type: string \"" + a256 + "\"…, expected struct Note"},
  };
  for (const auto& c : cases) {
    // A long message is not printed whole.
    EXPECT_LE(c.message.size(), 1024u) << "expected " << c.expected;
    if (c.message.size() <= 1024) {
      EXPECT_EQ(c.message, c.expected);
    }
  }
}

struct Id {
  std::uint64_t value = 0;
};
constexpr auto json_schema(Tag<Id>) { return transparent(&Id::value); }

TEST(JsonRecord, TransparentWrapper) {
  EXPECT_EQ(from_json<Id>("42")->value, 42u);
  EXPECT_EQ(to_json(Id{7}), "7");
  EXPECT_EQ(from_json<Id>("-1").error().to_string(), "invalid value: integer `-1`, expected u64 at line 1 column 2");
}

// A variant that reuses its alternative's own record schema.
struct Box2 {
  int w = 0;
  int h = 0;
};
constexpr auto json_schema(Tag<Box2>) { return record("Box2", field("w", &Box2::w), field("h", &Box2::h)); }
struct Circle {
  double r = 0;
};
constexpr auto json_schema(Tag<Circle>) { return record("Circle", field("r", &Circle::r)); }
struct Shape : std::variant<Box2, Circle> {
  using variant::variant;
};
constexpr auto json_schema(Tag<Shape>) {
  return tagged_enum<Shape>("Shape", struct_variant<Box2>("Box"), newtype_variant<Circle>("Circle"));
}

TEST(JsonRecord, VariantsReuseRecordSchemasAndDerivedVariants) {
  auto s = from_json<Shape>(R"({"Box":[1,2]})");
  ASSERT_TRUE(s);
  EXPECT_EQ(std::get<Box2>(*s).h, 2);
  EXPECT_EQ(to_json(*s), R"({"Box":{"w":1,"h":2}})");
  EXPECT_EQ(from_json<Shape>(R"({"Box":[1]})").error().to_string(),
            "invalid length 1, expected struct variant Shape::Box with 2 elements at line 1 column 10");
  EXPECT_EQ(to_json(Shape(Circle{0.5})), R"({"Circle":{"r":0.5}})");
  EXPECT_EQ(from_json<Shape>(R"({"Circle":5})").error().to_string(),
            "invalid type: integer `5`, expected struct Circle at line 1 column 11");
}

TEST(JsonRecord, ContainersOfRecords) {
  auto v = from_json<std::map<std::string, std::vector<testing::Note>>>(R"({"k":[{"id":1,"title":"a"}],"e":[]})");
  ASSERT_TRUE(v);
  EXPECT_EQ(to_json(*v), R"({"e":[],"k":[{"id":1,"title":"a","indent":0,"tags":[]}]})");
  auto t = from_json<std::tuple<int, std::string, bool>>(R"([1,"x",true])");
  ASSERT_TRUE(t);
  EXPECT_EQ(std::get<1>(*t), "x");
  using Triple = std::tuple<int, std::string, bool>;
  EXPECT_EQ(from_json<Triple>("[1]").error().to_string(), "invalid length 1, expected a tuple of size 3 at line 1 column 3");
  using Two = std::array<int, 2>;
  EXPECT_EQ(from_json<Two>("[1,2,3]").error().to_string(), "trailing characters at line 1 column 6");
  auto p = from_json<std::unique_ptr<testing::Note>>(R"({"id":1,"title":"a"})");
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)->id, 1u);
}

}  // namespace
}  // namespace platform::json
