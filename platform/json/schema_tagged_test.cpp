// Tests of internally tagged, adjacently tagged and untagged enums, raw
// capture, lenient reading and the tag probe.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/codec_types_testing.h"
#include "platform/json/json.h"

namespace platform::json {
namespace {

using testing::Case;
using testing::run_case;

const Case kTaggedCases[] = {
    {"Cover", "{\"type\":\"external\",\"url\":\"u\",\"position_y\":5}",
     "OK {\"type\":\"external\",\"url\":\"u\",\"position_y\":5}"},
    {"Cover", "{\"position_y\":5,\"type\":\"external\",\"url\":\"u\"}",
     "OK {\"type\":\"external\",\"url\":\"u\",\"position_y\":5}"},
    {"Cover", "{\"type\":\"emoji\"}",
     "ERR missing field `emoji`"},
    {"Cover", "{\"type\":\"emojx\"}",
     "ERR unknown variant `emojx`, expected one of `external`, `emoji`, `plain` at line 1 column 15"},
    {"Cover", "[\"emoji\",\"e\"]",
     "OK {\"type\":\"emoji\",\"emoji\":\"e\"}"},
    {"Cover", "[\"emoji\"]",
     "ERR invalid length 0, expected struct variant Cover::Emoji with 1 element"},
    {"Cover", "[\"emoji\",\"e\",\"f\"]",
     "ERR invalid length 2, expected 1 element in sequence"},
    {"Cover", "[\"external\",\"u\"]",
     "ERR invalid length 1, expected struct variant Cover::External with 2 elements"},
    {"Cover", "{\"type\":\"asset\",\"url\":\"u\"}",
     "ERR unknown variant `asset`, expected one of `external`, `emoji`, `plain` at line 1 column 15"},
    {"Cover", "{\"type\":\"external\",\"url\":\"u\",\"position_y\":65536}",
     "ERR invalid value: integer `65536`, expected u16"},
    {"Cover", "{\"type\":\"external\",\"url\":\"u\",\"position_y\":-1}",
     "ERR invalid value: integer `-1`, expected u16"},
    {"Cover", "{\"type\":\"external\",\"url\":\"u\",\"position_y\":1.5}",
     "ERR invalid type: floating point `1.5`, expected u16"},
    {"Cover", "{\"type\":\"external\",\"url\":\"u\"}",
     "ERR missing field `position_y`"},
    {"Cover", "{\"type\":\"Emoji\",\"emoji\":\"e\"}",
     "ERR unknown variant `Emoji`, expected one of `external`, `emoji`, `plain` at line 1 column 15"},
    {"Cover", "{\"type\":5}",
     "ERR invalid type: integer `5`, expected variant identifier at line 1 column 9"},
    {"Cover", "{\"type\":\"emoji\",\"type\":\"emoji\"}",
     "ERR duplicate field `type` at line 1 column 22"},
    {"Cover", "{\"emoji\":\"e\"}",
     "ERR missing field `type` at line 1 column 13"},
    {"Cover", "{}",
     "ERR missing field `type` at line 1 column 2"},
    {"Cover", "[]",
     "ERR missing field `type` at line 1 column 2"},
    {"Cover", "5",
     "ERR invalid type: integer `5`, expected internally tagged enum Cover at line 1 column 1"},
    {"Cover", "\"emoji\"",
     "ERR invalid type: string \"emoji\", expected internally tagged enum Cover at line 1 column 7"},
    {"Cover", "null",
     "ERR invalid type: null, expected internally tagged enum Cover at line 1 column 4"},
    {"Cover", "{\"type\":\"plain\"}",
     "OK {\"type\":\"plain\"}"},
    {"Cover", "{\"type\":\"plain\",\"x\":[1]}",
     "OK {\"type\":\"plain\"}"},
    {"Cover", "[\"plain\"]",
     "OK {\"type\":\"plain\"}"},
    {"Cover", "[\"plain\",1]",
     "ERR invalid length 1, expected 0 elements in sequence"},
    {"Cover", "{\"type\":\"emoji\",\"emoji\":\"e\",\"emoji\":\"f\"}",
     "ERR duplicate field `emoji`"},
    {"Cover", "{\"type\":\"emoji\",\"emoji\":\"e\",\"zz\":{\"q\":[[[]]]}}",
     "OK {\"type\":\"emoji\",\"emoji\":\"e\"}"},
    {"Cover", "{\"type\":\"emoji\",\"emoji\":5}",
     "ERR invalid type: integer `5`, expected a string"},
    {"Cover", "{\"type\":\"emoji\",\"emoji\":\"e\",}",
     "ERR trailing comma at line 1 column 29"},
    {"Cover", "{\"type\":\"emoji\",\"emoji\":\"e\"",
     "ERR EOF while parsing an object at line 1 column 27"},
    {"Cover", "{\"type\":\"emoji\",\"x\":[1,]}",
     "ERR trailing comma at line 1 column 24"},
    {"Cover", "{\"type\":\"external\",\"url\":\"u\",\"position_y\":[1]}",
     "ERR invalid type: sequence, expected u16"},
    {"Cover", "{\"type\":\"external\",\"url\":\"u\",\"position_y\":\"5\"}",
     "ERR invalid type: string \"5\", expected u16"},
    {"Cover", "{\"url\":\"u\",\"position_y\":5,\"type\":\"external\",\"type\":\"x\"}",
     "ERR duplicate field `type` at line 1 column 50"},
    {"IconRef", "{\"type\":\"system\",\"value\":\"s\"}",
     "OK {\"type\":\"system\",\"value\":\"s\"}"},
    {"IconRef", "{\"value\":\"s\",\"type\":\"system\"}",
     "OK {\"type\":\"system\",\"value\":\"s\"}"},
    {"IconRef", "{\"type\":\"system\"}",
     "ERR missing field `value` at line 1 column 17"},
    {"IconRef", "{\"value\":\"s\"}",
     "ERR missing field `type` at line 1 column 13"},
    {"IconRef", "{}",
     "ERR missing field `type` at line 1 column 2"},
    {"IconRef", "[\"system\",\"s\"]",
     "OK {\"type\":\"system\",\"value\":\"s\"}"},
    {"IconRef", "[\"system\"]",
     "ERR invalid length 1, expected adjacently tagged enum IconRef at line 1 column 10"},
    {"IconRef", "[]",
     "ERR invalid length 0, expected adjacently tagged enum IconRef at line 1 column 2"},
    {"IconRef", "[\"system\",\"s\",\"t\"]",
     "ERR trailing characters at line 1 column 15"},
    {"IconRef", "{\"type\":\"Emoji\",\"value\":\"e\"}",
     "ERR unknown variant `Emoji`, expected one of `system`, `emoji`, `pair`, `rec`, `none` at line 1 column 15"},
    {"IconRef", "{\"type\":\"emoji\",\"value\":5}",
     "ERR invalid type: integer `5`, expected a string at line 1 column 25"},
    {"IconRef", "{\"value\":5,\"type\":\"emoji\"}",
     "ERR invalid type: integer `5`, expected a string at line 1 column 26"},
    {"IconRef", "{\"type\":\"none\"}",
     "OK {\"type\":\"none\"}"},
    {"IconRef", "{\"type\":\"none\",\"value\":null}",
     "OK {\"type\":\"none\"}"},
    {"IconRef", "{\"type\":\"none\",\"value\":1}",
     "ERR invalid type: integer `1`, expected unit variant IconRef::Nothing at line 1 column 24"},
    {"IconRef", "{\"type\":\"pair\",\"value\":[1,2]}",
     "OK {\"type\":\"pair\",\"value\":[1,2]}"},
    {"IconRef", "{\"type\":\"pair\",\"value\":[1]}",
     "ERR invalid length 1, expected tuple variant IconRef::Pair with 2 elements at line 1 column 26"},
    {"IconRef", "{\"value\":[1],\"type\":\"pair\"}",
     "ERR invalid length 1, expected tuple variant IconRef::Pair with 2 elements at line 1 column 27"},
    {"IconRef", "{\"type\":\"rec\",\"value\":{\"a\":1}}",
     "OK {\"type\":\"rec\",\"value\":{\"a\":1}}"},
    {"IconRef", "{\"type\":\"rec\",\"value\":{}}",
     "ERR missing field `a` at line 1 column 24"},
    {"IconRef", "{\"value\":{},\"type\":\"rec\"}",
     "ERR missing field `a` at line 1 column 25"},
    {"IconRef", "{\"type\":\"system\",\"value\":\"s\",\"x\":1}",
     "OK {\"type\":\"system\",\"value\":\"s\"}"},
    {"IconRef", "{\"x\":1,\"type\":\"system\",\"value\":\"s\"}",
     "OK {\"type\":\"system\",\"value\":\"s\"}"},
    {"IconRef", "{\"type\":\"system\",\"type\":\"emoji\"}",
     "ERR duplicate field `type` at line 1 column 23"},
    {"IconRef", "{\"type\":\"system\",\"value\":\"s\",\"value\":\"t\"}",
     "ERR duplicate field `value` at line 1 column 36"},
    {"IconRef", "{\"value\":\"s\",\"value\":\"t\"}",
     "ERR duplicate field `value` at line 1 column 20"},
    {"IconRef", "{\"value\":\"s\",\"type\":\"system\",\"type\":\"x\"}",
     "ERR duplicate field `type` at line 1 column 35"},
    {"IconRef", "5",
     "ERR invalid type: integer `5`, expected adjacently tagged enum IconRef at line 1 column 1"},
    {"IconRef", "\"system\"",
     "ERR invalid type: string \"system\", expected adjacently tagged enum IconRef at line 1 column 8"},
    {"IconRef", "null",
     "ERR invalid type: null, expected adjacently tagged enum IconRef at line 1 column 4"},
    {"IconRef", "{\"type\":\"system\",\"value\":\"s\"",
     "ERR EOF while parsing an object at line 1 column 28"},
    {"IconRef", "{\"type\":\"system\",\"value\":\"s\",}",
     "ERR trailing comma at line 1 column 30"},
    {"IconRef", "{\"value\":\"s\",\"type\":\"Emoji\"}",
     "ERR unknown variant `Emoji`, expected one of `system`, `emoji`, `pair`, `rec`, `none` at line 1 column 27"},
    {"Content", "\"abc\"",
     "OK \"abc\""},
    {"Content", "\"\"",
     "OK \"\""},
    {"Content", "{\"spans\":[\"a\"]}",
     "OK {\"spans\":[\"a\"]}"},
    {"Content", "{\"spans\":[]}",
     "OK {\"spans\":[]}"},
    {"Content", "{\"spans\":[],\"x\":1}",
     "OK {\"spans\":[]}"},
    {"Content", "[\"a\"]",
     "ERR data did not match any variant of untagged enum Content"},
    {"Content", "5",
     "ERR data did not match any variant of untagged enum Content"},
    {"Content", "null",
     "ERR data did not match any variant of untagged enum Content"},
    {"Content", "{\"spans\":[1]}",
     "ERR data did not match any variant of untagged enum Content"},
    {"Content", "{}",
     "ERR data did not match any variant of untagged enum Content"},
    {"Content", "\"\\u12\"",
     "ERR EOF while parsing a string at line 1 column 6"},
    {"Content", "{\"spans\":[1,]}",
     "ERR trailing comma at line 1 column 13"},
    {"WrapperB", "{\"cover\":{\"type\":\"plain\"},\"icon\":{\"type\":\"none\"},\"content\":5}",
     "ERR data did not match any variant of untagged enum Content at line 1 column 61"},
    {"WrapperB", "{\"cover\":{\"type\":\"plain\"},\"icon\":{\"value\":5,\"type\":\"emoji\"},\"content\":\"x\"}",
     "ERR invalid type: integer `5`, expected a string at line 1 column 59"},
    {"WrapperB", "{\"cover\":{\"type\":\"plain\"},\"icon\":{\"type\":\"none\"},\"content\":5 }",
     "ERR data did not match any variant of untagged enum Content at line 1 column 62"},
    {"WrapperB", "{\"content\":5,\"cover\":{\"type\":\"plain\"},\"icon\":{\"type\":\"none\"}}",
     "ERR data did not match any variant of untagged enum Content at line 1 column 12"},
    {"WrapperB", "{\"cover\":{\"type\":\"plain\"},\"icon\":{\"type\":\"none\"},\"content\":{\"spans\":[]}}",
     "OK {\"cover\":{\"type\":\"plain\"},\"icon\":{\"type\":\"none\"},\"content\":{\"spans\":[]}}"},
    {"Raw", "  {\"a\" : [1, 2]}  ",
     "OK {\"a\" : [1, 2]}"},
    {"Raw", "[1,]",
     "ERR expected value at line 1 column 4"},
    {"Raw", "{\"a\":1,}",
     "ERR key must be a string at line 1 column 8"},
    {"Raw", "\"\n\"",
     "ERR control character (\\u0000-\\u001F) found while parsing a string at line 1 column 1"},
    {"Raw", "\"\\uDC00\"",
     "OK \"\\uDC00\""},
    {"Raw", "-",
     "ERR invalid number at line 1 column 1"},
    {"Raw", "1.",
     "ERR invalid number at line 1 column 2"},
    {"Raw", "1e",
     "ERR invalid number at line 1 column 2"},
    {"Raw", "{\"a\" 1}",
     "ERR expected `:` at line 1 column 6"},
    {"Raw", "{1:1}",
     "ERR key must be a string at line 1 column 2"},
    {"Raw", "[1 2]",
     "ERR expected `,` or `]` at line 1 column 4"},
    {"Raw", "tru",
     "ERR EOF while parsing a value at line 1 column 3"},
    {"Raw", "\"ÿ\"",
     "OK \"ÿ\""},
};

TEST(JsonTagged, Table) {
  for (const Case& c : kTaggedCases) EXPECT_EQ(run_case(c.type, c.input), c.expected) << c.type << " " << c.input;
}

TEST(JsonTagged, BufferedMembersKeepTheNestingLimit) {
  std::string deep = "{\"type\":\"emoji\",\"emoji\":\"e\",\"x\":" + std::string(127, '[') + "}";
  EXPECT_EQ(run_case("Cover", deep), "ERR recursion limit exceeded at line 1 column 159");
  std::string fine = "{\"type\":\"emoji\",\"emoji\":\"e\",\"x\":" + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_EQ(run_case("Cover", fine), "OK {\"type\":\"emoji\",\"emoji\":\"e\"}");
}

// Bodies that read nested arrays into a field, so a buffered re-read goes
// as deep as the text does.
struct Grid {
  std::vector<Value> rows;
};
constexpr auto json_schema(Tag<Grid>) { return record("Grid", field("rows", &Grid::rows)); }
struct Blank {};
using Shape = std::variant<Grid, Blank>;
constexpr auto json_schema(Tag<Shape>) {
  return internally_tagged<Shape>("Shape", "type", struct_variant<Grid>("Grid", field("rows", &Grid::rows)).tag("grid"),
                                  unit_variant<Blank>("Blank").tag("blank"));
}
using Cells = std::variant<Grid, std::string>;
constexpr auto json_schema(Tag<Cells>) { return untagged<Cells>("Cells"); }

template <class T>
std::string read_status(std::string_view text) {
  auto r = from_json<T>(text);
  return r ? "OK" : "ERR " + r.error().to_string();
}

TEST(JsonTagged, BufferedBodiesCountDepthNotContainers) {
  // 126 arrays, each three levels deep with the one around them: wide, not deep.
  std::string rows = "[";
  for (int i = 0; i < 126; ++i) rows += i ? ",[[1]]" : "[[1]]";
  rows += "]";
  const std::string wide = "{\"type\":\"grid\",\"rows\":" + rows + "}";
  EXPECT_EQ(read_status<Grid>(wide), "OK");
  EXPECT_EQ(read_status<Shape>(wide), "OK");
  EXPECT_EQ(read_status<Cells>(wide), "OK");
  EXPECT_TRUE(from_value<Grid>(*parse(wide)));

  // Deep: the limit holds at the same depth, with the same text, whether the
  // body is read in place or buffered first.
  const struct {
    int levels;
    const char* expected;
  } deep_cases[] = {
      {125, "OK"},
      {126, "ERR recursion limit exceeded at line 1 column 149"},
  };
  for (const auto& c : deep_cases) {
    const std::string text = "{\"type\":\"grid\",\"rows\":[" + std::string(c.levels, '[') +
                             std::string(c.levels, ']') + "]}";
    EXPECT_EQ(read_status<Grid>(text), c.expected) << c.levels;
    EXPECT_EQ(read_status<Shape>(text), c.expected) << c.levels;
    EXPECT_EQ(read_status<Cells>(text), c.expected) << c.levels;
  }
}

TEST(JsonTagged, WritesTagFirst) {
  EXPECT_EQ(to_json(testing::Cover(testing::External{"u", 500})), R"({"type":"external","url":"u","position_y":500})");
  EXPECT_EQ(to_json(testing::Cover(testing::Plain{})), R"({"type":"plain"})");
  EXPECT_EQ(to_json(testing::IconRef(testing::ISys{"s"})), R"({"type":"system","value":"s"})");
  EXPECT_EQ(to_json(testing::IconRef(testing::INone{})), R"({"type":"none"})");
  EXPECT_EQ(to_json(testing::IconRef(testing::IPair{1, 2})), R"({"type":"pair","value":[1,2]})");
  EXPECT_EQ(to_json(testing::Content(std::string("x"))), R"("x")");
  EXPECT_EQ(to_json(testing::Content(testing::Spans{{"a"}})), R"({"spans":["a"]})");
}

// A payload read leniently: what does not read is kept with its reason.
TEST(JsonTagged, LenientReadingKeepsTheRawTextAndReason) {
  Reader r("[ {\"Heading\":\n {\"level\": 300}} , \"Divider\" ]");
  std::vector<Lenient<testing::Kind>> items;
  auto st = r.read_seq("a sequence", [&](SeqAccess& seq) -> Status {
    for (;;) {
      PLATFORM_TRY(bool more, seq.next());
      if (!more) return {};
      PLATFORM_TRY(auto item, read_lenient<testing::Kind>(r));
      items.push_back(std::move(item));
    }
  });
  ASSERT_TRUE(st);
  ASSERT_EQ(items.size(), 2u);
  const auto& bad = std::get<Unreadable>(items[0]);
  EXPECT_EQ(bad.json, "{\"Heading\":\n {\"level\": 300}}");
  EXPECT_EQ(bad.reason, "invalid value: integer `300`, expected u8 at line 2 column 14");
  EXPECT_EQ(tag_probe(bad.json), "Heading");
  EXPECT_TRUE(std::holds_alternative<testing::Kind>(items[1]));
  // Malformed JSON is an error of the enclosing read, positioned there.
  Reader broken("[1, {\"a\" 1}]");
  broken.eat();
  ASSERT_TRUE(broken.skip_value());
  broken.peek_ws();
  broken.eat();
  EXPECT_EQ(read_lenient<testing::Kind>(broken).error().to_string(), "expected `:` at line 1 column 10");
}

TEST(JsonTagged, LenientReadGivesAFreshNestingBudget) {
  // Captured at depth 100, then read on its own: 100 more levels are fine.
  std::string inner = std::string(100, '[') + std::string(100, ']');
  std::string doc = std::string(100, '[') + inner + std::string(100, ']');
  Reader r(doc);
  int depth = 0;
  std::function<Status()> descend = [&]() -> Status {
    if (depth == 100) {
      PLATFORM_TRY(auto v, read_lenient<Value>(r));
      EXPECT_TRUE(std::holds_alternative<Value>(v));
      return {};
    }
    ++depth;
    return r.read_seq("a sequence", [&](SeqAccess& seq) -> Status {
      PLATFORM_TRY_VOID(seq.next());
      return descend();
    });
  };
  // 100 levels read into fields plus 100 captured: only the first count.
  EXPECT_TRUE(descend());
}

TEST(JsonTagged, TagProbe) {
  EXPECT_EQ(tag_probe("\"RichText\""), "RichText");
  EXPECT_EQ(tag_probe(R"({"Image":{},"Code":1})"), "Code");
  EXPECT_EQ(tag_probe(R"({"b\u0041":1,"bB":2})"), "bA");
  EXPECT_EQ(tag_probe("{}"), "");
  EXPECT_EQ(tag_probe("5"), "");
  EXPECT_EQ(tag_probe("[\"x\"]"), "");
  EXPECT_EQ(tag_probe("\"x\" 1"), "");
  EXPECT_EQ(read_tag_probe("5").error().to_string(), "data did not match any variant of untagged enum TagProbe");
  EXPECT_EQ(read_tag_probe("\"x\" 1").error().to_string(), "trailing characters at line 1 column 5");
  EXPECT_EQ(read_tag_probe("{").error().to_string(), "EOF while parsing an object at line 1 column 1");
}

TEST(JsonTagged, FromValueReadsLikeABufferedValue) {
  Value v = *parse(R"({"type":"emoji","emoji":"e"})");
  auto cover = from_value<testing::Cover>(v);
  ASSERT_TRUE(cover);
  EXPECT_EQ(std::get<testing::Emoji>(*cover).emoji, "e");
  EXPECT_EQ(from_value<testing::Note>(*parse(R"({"id":1})")).error().to_string(), "missing field `title`");
  EXPECT_EQ(to_value(testing::Note{1, "t", {}, 0, {}}).to_json(), R"({"id":1,"title":"t","indent":0,"tags":[]})");
}

}  // namespace
}  // namespace platform::json
