#include "tovrel/core/block_records_json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using testing::read_error;
using testing::rewrite;

TEST(BlockAttrsJson, FormsAndDefaults) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"text_align":"Start","indent":0,"folded":false,"locked":false,"custom":{}})",
       R"({"color":null,"background_color":null,"text_align":"Start","indent":0,"folded":false,"locked":false,"custom":{}})"},
      {R"({"custom":{"b":"1","a":"x","b":"2"},"text_align":{"End":null},"indent":65535,"folded":true,"locked":false,"color":"\"q\\","z":[{"deep":1}]})",
       R"({"color":"\"q\\","background_color":null,"text_align":"End","indent":65535,"folded":true,"locked":false,"custom":{"a":"x","b":"2"}})"},
      {R"([null,null,"Start",0,false,false,{}])",
       R"({"color":null,"background_color":null,"text_align":"Start","indent":0,"folded":false,"locked":false,"custom":{}})"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<BlockAttrs>(in), out) << in;
}

TEST(BlockAttrsJson, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"text_align":"Start","indent":0,"folded":false,"locked":false})", "missing field `custom` at line 1 column 63"},
      {R"({"text_align":"Start","folded":false,"custom":{}})", "missing field `indent` at line 1 column 49"},
      {R"({"color":"x"})", "missing field `text_align` at line 1 column 13"},
      {R"({"text_align":"center","indent":0,"folded":false,"locked":false,"custom":{}})",
       "unknown variant `center`, expected one of `Start`, `Center`, `End` at line 1 column 22"},
      {R"({"text_align":{"Center":true},"indent":0,"folded":false,"locked":false,"custom":{}})",
       "invalid type: boolean `true`, expected unit at line 1 column 28"},
      {R"({"text_align":"Start","indent":65536,"folded":false,"locked":false,"custom":{}})",
       "invalid value: integer `65536`, expected u16 at line 1 column 36"},
      {R"({"text_align":"Start","indent":1.0,"folded":false,"locked":false,"custom":{}})",
       "invalid type: floating point `1.0`, expected u16 at line 1 column 34"},
      {R"({"text_align":"Start","indent":0,"folded":false,"folded":true,"locked":false,"custom":{}})",
       "duplicate field `folded` at line 1 column 56"},
      {R"({"text_align":"Start","indent":0,"folded":false,"locked":false,"custom":{"a":null}})",
       "invalid type: null, expected a string at line 1 column 81"},
      {R"([null,null,"Start",0,false,false])", "invalid length 6, expected struct BlockAttrs with 7 elements at line 1 column 33"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read_error<BlockAttrs>(in), out) << in;
  EXPECT_EQ(read_error<StoredBlockAttrs>("[]"), "invalid length 0, expected struct StoredBlockAttrs with 7 elements at line 1 column 2");
  EXPECT_EQ(read_error<StoredBlockAttrs>("1"), "invalid type: integer `1`, expected struct StoredBlockAttrs at line 1 column 1");
}

TEST(BlockAttrsJson, PairsAndMeasure) {
  using Pairs = std::vector<BlockAttrsPair>;
  BlockAttrs a;
  a.color = std::string("\x01\"\\\n\xc3\xa9", 6);
  a.custom = {{"k\t", "v\x1f"}};
  const Pairs pairs = {{UINT64_MAX, a}, {0, BlockAttrs{}}};
  EXPECT_TRUE(testing::round_trips(pairs));
  EXPECT_TRUE(testing::round_trips(a));
  EXPECT_EQ(rewrite<Pairs>("[]"), "[]");
  EXPECT_EQ(read_error<Pairs>("[[1]]"), "invalid length 1, expected a tuple of size 2 at line 1 column 4");
  EXPECT_EQ(read_error<Pairs>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(read_error<Pairs>("[5]"), "invalid type: integer `5`, expected a tuple of size 2 at line 1 column 2");
}

TEST(BlockRecordJson, IndexRecordExample) {
  const char* written =
      R"({"id":7,"parent_id":null,"depth":0,"kind_tag":1,"flags":0,"layout_meta":{"block_id":7,"estimated_height":24.0,"measured_height":null,"width_bucket":0,"layout_version":0,"dirty":true}})";
  BlockIndexRecord r;
  r.id = 7;
  r.kind_tag = 1;
  r.layout_meta = {7, 24.0, std::nullopt, 0, 0, true};
  EXPECT_EQ(platform::json::to_json(r), written);
  EXPECT_EQ(rewrite<BlockIndexRecord>(R"([7,null,0,1,0,[7,24,null,0,0,true]])"), written);
  EXPECT_EQ(rewrite<BlockIndexRecord>(
                R"({"layout_meta":{"block_id":7,"estimated_height":24,"width_bucket":0,"layout_version":0,"dirty":true},"sort_key":"x","id":7,"depth":0,"kind_tag":1,"flags":0})"),
            written);
  EXPECT_EQ(read_error<BlockIndexRecord>(R"([7,null,0,1,0])"),
            "invalid length 5, expected struct BlockIndexRecord with 6 elements at line 1 column 14");
  EXPECT_EQ(read_error<BlockIndexRecord>(R"({"id":7,"depth":0,"kind_tag":1,"flags":0})"),
            "missing field `layout_meta` at line 1 column 41");
  EXPECT_EQ(read_error<BlockIndexRecord>(R"({"id":7,"depth":0,"kind_tag":1,"flags":0,"layout_meta":null})"),
            "invalid type: null, expected struct BlockLayoutMeta at line 1 column 59");
  EXPECT_EQ(read_error<BlockIndexRecord>(R"([7,null,65536,1,0,[7,24,null,0,0,true]])"),
            "invalid value: integer `65536`, expected u16 at line 1 column 13");
  EXPECT_EQ(read_error<BlockIndexRecord>(R"([7,null,0,1,4294967296,[7,24,null,0,0,true]])"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 22");
  EXPECT_EQ(read_error<BlockLayoutMeta>(R"([7,null,null,0,0,true])"),
            "invalid type: null, expected f64 at line 1 column 7");
  EXPECT_EQ(rewrite<BlockLayoutMeta>(R"({"block_id":18446744073709551615,"estimated_height":1e300,"measured_height":31.5,"width_bucket":65535,"layout_version":1,"dirty":false})"),
            R"({"block_id":18446744073709551615,"estimated_height":1e300,"measured_height":31.5,"width_bucket":65535,"layout_version":1,"dirty":false})");
}

// Heights have no JSON form unless finite; the writer never produces a record
// that no reader accepts.
TEST(BlockRecordJson, NonFiniteHeightsStayReadable) {
  BlockLayoutMeta m{1, std::nan(""), std::numeric_limits<double>::infinity(), 0, 0, true};
  const std::string text = platform::json::to_json(m);
  EXPECT_EQ(text, R"({"block_id":1,"estimated_height":0.0,"measured_height":null,"width_bucket":0,"layout_version":0,"dirty":true})");
  EXPECT_TRUE(platform::json::from_json<BlockLayoutMeta>(text));
  EXPECT_EQ(platform::json::json_size(m), text.size());
  EXPECT_FALSE(layout_heights_finite(m));
}

TEST(BlockRecordJson, PayloadRecordKeepsUnknownKindText) {
  const char* in =
      R"({"block_id":1,"content_version":2,"kind":{ "Kanban" : {"w": 1.50} },"payload":{"RichText":{"spans":[["a",[]]]}}})";
  EXPECT_EQ(rewrite<BlockPayloadRecord>(in),
            R"({"block_id":1,"content_version":2,"kind":{ "Kanban" : {"w": 1.50} },"payload":{"RichText":{"spans":[{"text":"a","marks":[]}]}}})");
  EXPECT_EQ(rewrite<BlockPayloadRecord>(R"([1,2,"Paragraph","RichText"])"),
            R"({"block_id":1,"content_version":2,"kind":"Paragraph","payload":"RichText"})");
  EXPECT_EQ(read_error<BlockPayloadRecord>(R"([1,2,"Paragraph",{"RichText":)"),
            "EOF while parsing a value at line 1 column 29");
  EXPECT_EQ(read_error<std::vector<BlockPayloadRecord>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
}

}  // namespace
}  // namespace tovrel::core
