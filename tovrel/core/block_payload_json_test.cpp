#include "tovrel/core/block_payload_json.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"
#include "tovrel/core/rich_block_kind_json.h"

namespace tovrel::core {
namespace {

using testing::rewrite;
namespace pj = platform::json;

const UnknownWire* unknown_of(const BlockPayload& p) { return p.get_if<UnknownWire>(); }

TEST(BlockKindJson, KnownFormsRewriteCanonically) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("Paragraph")", R"("Paragraph")"},
      {R"({"Paragraph":null})", R"("Paragraph")"},
      {R"({"Heading":{"level":2}})", R"({"Heading":{"level":2}})"},
      {R"({"Heading":[2]})", R"({"Heading":{"level":2}})"},
      {R"({"Heading":{"level":7}})", R"({"Heading":{"level":7}})"},
      {R"({"Heading":{"level":0}})", R"({"Heading":{"level":0}})"},
      {R"({"Heading":{"level":2,"size":"x"}})", R"({"Heading":{"level":2}})"},
      {R"({"Code":{}})", R"({"Code":{"language":null}})"},
      {R"({"Code":{"language":"sql"}})", R"({"Code":{"language":"sql"}})"},
      {R"({"Callout":{"variant":{"Tip":null}}})", R"({"Callout":{"variant":"Tip"}})"},
      {R"({"Todo":[true]})", R"({"Todo":{"checked":true}})"},
      {R"({"Custom":"kan\"ban"})", R"({"Custom":"kan\"ban"})"},
      {R"( { "Heading" : { "level" : 9 } } )", R"({"Heading":{"level":9}})"},
      {R"("Database")", R"("Database")"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<RichBlockKind>(in), out) << in;
}

TEST(BlockKindJson, UnreadableKindsBecomeUnknownAndSurvive) {
  struct Case {
    const char* in;
    const char* tag;
    const char* reason_prefix;
  };
  const Case cases[] = {
      {R"({"Heading":{"level":256}})", "Heading", "invalid value: integer `256`, expected u8 at line 1"},
      {R"({"Heading":{"level":-1}})", "Heading", "invalid value: integer `-1`, expected u8"},
      {R"("Heading")", "Heading", "invalid type: unit variant, expected struct variant"},
      {R"({"Heading":{}})", "Heading", "missing field `level`"},
      {R"({"Code":[]})", "Code", "invalid length 0, expected struct variant RichBlockKind::Code with 1 element"},
      {R"({"Callout":{"variant":"tip"}})", "Callout", "unknown variant `tip`, expected one of `Note`"},
      {R"({"Custom":5})", "Custom", "invalid type: integer `5`, expected a string"},
      {R"("Kanban")", "Kanban", "unknown variant `Kanban`, expected one of `Paragraph`, `Heading`"},
      {R"("Unknown")", "Unknown", "unknown variant `Unknown`"},
      {R"({"Quote":null,"Paragraph":null})", "Paragraph", ""},
      {R"(42)", "", ""},
      {R"(true)", "", ""},
      {R"(null)", "", ""},
      {R"([])", "", ""},
      {R"({})", "", ""},
      {R"("Datab")", "Datab", "unknown variant `Datab`"},
      {R"({ "Heading" :  { "level" : 900 } })", "Heading", "invalid value"},
  };
  for (const auto& c : cases) {
    pj::Reader r(c.in);
    RichBlockKind k;
    ASSERT_TRUE(parse_block_kind_json(r, k)) << c.in;
    ASSERT_TRUE(k.is(RichBlockKind::Variant::Unknown)) << c.in;
    EXPECT_EQ(k.unknown_wire().tag, c.tag) << c.in;
    EXPECT_EQ(k.unknown_wire().json, c.in) << c.in;
    EXPECT_TRUE(k.unknown_wire().reason.starts_with(c.reason_prefix)) << c.in << ": " << k.unknown_wire().reason;
    EXPECT_EQ(rich_block_kind_to_json(k), c.in);
  }
  // The reason carries the position counted within the kind's own text.
  auto k = pj::from_json<RichBlockKind>(R"({"Heading":{"level":300}})");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->unknown_wire().reason, "invalid value: integer `300`, expected u8 at line 1 column 23");
}

TEST(BlockKindJson, MalformedJsonFails) {
  EXPECT_EQ(testing::read_error<RichBlockKind>("Paragraph"), "expected value at line 1 column 1");
  EXPECT_EQ(testing::read_error<RichBlockKind>(R"({"Heading":{"level":2})"),
            "EOF while parsing an object at line 1 column 22");
  EXPECT_EQ(testing::read_error<RichBlockKind>(R"("Paragraph" 1)"), "trailing characters at line 1 column 13");
  // A kind kept as its text must be text that reads again.
  EXPECT_EQ(testing::read_error<RichBlockKind>("{\"Kanban\":{\"w\":\"\xC0\x80\"}}"),
            "invalid unicode code point at line 1 column 19");
  EXPECT_EQ(testing::read_error<RichBlockKind>(R"({"Kanban":"\udc00"})"),
            "lone leading surrogate in hex escape at line 1 column 17");
}

TEST(BlockPayloadJson, KnownFormsRewriteCanonically) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("Empty")", R"("Empty")"},
      {R"({"Empty":null})", R"("Empty")"},
      {R"({"Code":{"text":"x"}})", R"({"Code":{"language":null,"text":"x"}})"},
      {R"({"Code":[null,"x"]})", R"({"Code":{"language":null,"text":"x"}})"},
      {R"({"Code":{"text":"x","extra":[1,{"a":2}]}})", R"({"Code":{"language":null,"text":"x"}})"},
      {R"({"RichText":{"spans":[["a",[]]]}})", R"({"RichText":{"spans":[{"text":"a","marks":[]}]}})"},
      {R"({"Html":{"sanitized":true,"html":"<b>"}})", R"({"Html":{"html":"<b>","sanitized":true}})"},
      {R"({"Opaque":{"envelope":{"domain":"block_payload","version":[1,0],"body": {"a" : 1} },"plain_text_fallback":"p"}})",
       R"({"Opaque":{"envelope":{"domain":"block_payload","version":{"major":1,"minor":0},"body":{"a" : 1}},"plain_text_fallback":"p"}})"},
      {R"({"Whiteboard":{"scene_json":"{\"a\":1}\n"}})", R"({"Whiteboard":{"scene_json":"{\"a\":1}\n"}})"},
      {R"({"Embed":{"url":"u","title":"t","x":1}})", R"({"Embed":{"url":"u","title":"t"}})"},
      // media records (image, video, file, columns)
      {R"({"Image":{"source":"s","alt":"a"}})",
       R"({"Image":{"source":"s","alt":"a","caption":"","display_width_ratio_milli":null}})"},
      {R"({"Image":["s","a","cap",null]})",
       R"({"Image":{"source":"s","alt":"a","caption":"cap","display_width_ratio_milli":null}})"},
      {R"({"Image":{"source":"s","alt":"a","display_width_ratio_milli":5000}})",
       R"({"Image":{"source":"s","alt":"a","caption":"","display_width_ratio_milli":5000}})"},
      {R"({"Video":{"source":"v","poster":null}})",
       R"({"Video":{"source":"v","title":"","caption":"","display_width_ratio_milli":null}})"},
      {R"({"Video":{"source":"v","intrinsic_width":640,"duration_millis":9}})",
       R"({"Video":{"source":"v","title":"","caption":"","intrinsic_width":640,"duration_millis":9,"display_width_ratio_milli":null}})"},
      {R"({"File":{"name":"n","source":"s"}})", R"({"File":{"name":"n","source":"s","size_bytes":null}})"},
      {R"({"Columns":{"columns":[]}})", R"({"Columns":{"columns":[],"gap_milli":24000}})"},
      {R"({"Columns":{"columns":[[18446744073709551615,4294967295]]}})",
       R"({"Columns":{"columns":[{"block_id":18446744073709551615,"weight":4294967295}],"gap_milli":24000}})"},
      // collection
      {R"({"Collection":{"collection_id":7}})",
       R"({"Collection":{"collection_id":7,"title":"","schema_version":1,"properties":[],"views":[]}})"},
      {R"({"Collection":[7]})",
       R"({"Collection":{"collection_id":7,"title":"","schema_version":1,"properties":[],"views":[]}})"},
      {R"({"Collection":{"collection_id":7,"active_view_id":null,"records":[1],"schema_version":0,
           "properties":[[3,"Status","Select"]],"views":[{"view_id":1,"name":"All","layout":{"Board":null}}]}})",
       R"({"Collection":{"collection_id":7,"title":"","schema_version":0,"properties":[{"property_id":3,"name":"Status","kind":"Select","required":false}],"views":[{"view_id":1,"name":"All","layout":"Board"}]}})"},
      {R"({"Collection":{"collection_id":18446744073709551615,"active_view_id":2}})",
       R"({"Collection":{"collection_id":18446744073709551615,"title":"","schema_version":1,"properties":[],"views":[],"active_view_id":2}})"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<BlockPayload>(in), out) << in;
}

TEST(BlockPayloadJson, UnreadablePayloadsBecomeUnknown) {
  struct Case {
    const char* in;
    const char* tag;
    const char* reason_prefix;
  };
  const Case cases[] = {
      {R"({"Empty":{}})", "Empty", "invalid type: map, expected unit"},
      {R"("RichText")", "RichText", "invalid type: unit variant, expected struct variant"},
      {R"("Table")", "Table", "invalid type: unit variant, expected newtype variant"},
      {R"("Paragraph")", "Paragraph",
       "unknown variant `Paragraph`, expected one of `RichText`, `Code`, `Table`, `Columns`, `Image`, `Video`, "
       "`Collection`, `File`, `Whiteboard`, `Embed`, `Html`, `Opaque`, `Empty`"},
      {R"({"Code":["x"]})", "Code", "invalid length 1, expected struct variant BlockPayload::Code with 2 elements"},
      {R"({"Code":{"text":"a","text":"b"}})", "Code", "duplicate field `text`"},
      {R"({"Html":{"html":"x"}})", "Html", "missing field `sanitized`"},
      {R"({"Opaque":{"envelope":{"domain":"block_payload","version":[1,0],"body":1}}})", "Opaque",
       "missing field `plain_text_fallback`"},
      {R"({"RichText":{"spans":[]},"Code":{"text":""}})", "Code", "expected value"},
      {R"({})", "", ""},
      {R"([1, 2])", "", ""},
      {R"(5)", "", ""},
      {R"(true)", "", ""},
      {R"(null)", "", ""},
      {R"({"Columns":{"columns":[],"gap_milli":70000}})", "Columns", "invalid value: integer `70000`, expected u16"},
      {R"({"Image":{"source":"s"}})", "Image", "missing field `alt`"},
      {R"({"Image":["s","a","c"]})", "Image", "invalid length 3, expected struct ImagePayload with 4 elements"},
      {R"({"File":["n","s"]})", "File", "invalid length 2, expected struct FilePayload with 3 elements"},
      {R"({"Image":{"source":"s","alt":"a","caption":[{"text":"x","marks":[5]}]}})", "Image",
       "data did not match any variant of untagged enum RichTextContentRepr"},
      {R"({"Collection":{"collection_id":7,"properties":[{"property_id":1,"name":"n","kind":"select"}]}})",
       "Collection", "unknown variant `select`"},
      {R"({"Collection":{"collection_id":7,"schema_version":4294967296}})", "Collection", "invalid value"},
      {R"({"Collection":[]})", "Collection", "invalid length 0, expected struct CollectionPayload with 6 elements"},
      {R"({"Collection":{"collection_id":7,"views":[[1,"All"]]}})", "Collection",
       "invalid length 2, expected struct CollectionViewPayload with 3 elements"},
      {R"({"Paragraph" : { "x" : 1.50 }})", "Paragraph", "unknown variant"},
  };
  for (const auto& c : cases) {
    auto p = pj::from_json<BlockPayload>(c.in);
    ASSERT_TRUE(p) << c.in << ": " << p.error().to_string();
    const UnknownWire* u = unknown_of(*p);
    ASSERT_NE(u, nullptr) << c.in;
    EXPECT_EQ(u->tag, c.tag) << c.in;
    EXPECT_EQ(u->json, c.in);
    EXPECT_TRUE(u->reason.starts_with(c.reason_prefix)) << c.in << ": " << u->reason;
    EXPECT_EQ(block_payload_to_json(*p), c.in);
    EXPECT_EQ(pj::json_size(*p), std::string_view(c.in).size());
  }
}

TEST(BlockPayloadJson, WholeTextRules) {
  EXPECT_TRUE(parse_block_payload_json(" \"Empty\" \n"));
  EXPECT_EQ(parse_block_payload_json(R"("Empty" "Empty")").error().to_string(),
            "trailing characters at line 1 column 9");
  EXPECT_FALSE(parse_block_payload_json(R"({"Code":{"text":"x",}})"));
  EXPECT_EQ(parse_block_payload_json(R"({"Code":{"text":"x")").error().to_string(),
            "EOF while parsing an object at line 1 column 19");
  EXPECT_EQ(parse_block_payload_json("").error().to_string(), "EOF while parsing a value at line 1 column 0");
  auto inner_spaces = parse_block_payload_json("  {\"X\" :  [1,  2]}  ");
  ASSERT_TRUE(inner_spaces);
  EXPECT_EQ(block_payload_to_json(*inner_spaces), "{\"X\" :  [1,  2]}");
}

TEST(BlockPayloadJson, TaggedEncoderRefusesUnknown) {
  std::string out;
  auto st = write_block_payload_json(UnknownWire{"", "[]", ""}, out);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().to_string(), "the enum variant BlockPayload::Unknown cannot be serialized");
  ASSERT_TRUE(write_block_payload_json(BlockPayload::empty(), out));
  EXPECT_EQ(out, R"("Empty")");
}

// The JSON names of the unit enums are the display tables: a name reads as
// its position in declared order, any other spelling is refused with the list.
TEST(BlockPayloadJson, UnitEnumNamesComeFromTheDisplayTables) {
  EXPECT_EQ(pj::variant_from_name<CalloutVariant>("Info").value(), CalloutVariant::Info);
  EXPECT_EQ(pj::variant_from_name<CalloutVariant>("Important").value(), CalloutVariant::Important);
  EXPECT_EQ(pj::variant_from_name<CollectionViewLayout>("Calendar").value(), CollectionViewLayout::Calendar);
  EXPECT_EQ(pj::variant_from_name<CollectionPropertyKind>("MultiSelect").value(), CollectionPropertyKind::MultiSelect);
  EXPECT_EQ(pj::variant_from_name<CollectionPropertyKind>("UpdatedTime").value(), CollectionPropertyKind::UpdatedTime);
  EXPECT_EQ(pj::variant_name(CollectionPropertyKind::CreatedTime), kCollectionPropertyKindNames[10]);
  EXPECT_EQ(pj::variant_from_name<CollectionViewLayout>("Grid").error().to_string(),
            "unknown variant `Grid`, expected one of `Table`, `List`, `Board`, `Gallery`, `Calendar`, `Timeline`");
  for (std::string_view name : {"Multiselect", " MultiSelect", "MultiSelect ", "5", ""})
    EXPECT_FALSE(pj::variant_from_name<CollectionPropertyKind>(name)) << name;
  EXPECT_FALSE(pj::variant_from_name<CalloutVariant>("info"));
}

TEST(BlockPayloadPlainText, ByVariant) {
  VideoPayload video;
  video.source = "v.mp4";
  video.caption = {{"c", {}}};
  EXPECT_EQ(BlockPayload(video).plain_text(), " c v.mp4");
  ImagePayload image{"s", "alt", {{"ca", {}}, {"p", {}}}, std::nullopt};
  EXPECT_EQ(BlockPayload(image).plain_text(), "alt cap");
  EXPECT_EQ(BlockPayload(EmbedPayload{"u", "t"}).plain_text(), "t u");
  EXPECT_EQ(BlockPayload(WhiteboardPayload{"{}"}).plain_text(), "whiteboard");
  EXPECT_EQ(BlockPayload(CodeBody{"rust", "fn"}).plain_text(), "fn");
  EXPECT_EQ(BlockPayload(OpaqueBody{{}, "fallback"}).plain_text(), "fallback");
  EXPECT_EQ(BlockPayload(UnknownWire{"", "[]", ""}).plain_text(), "");
  EXPECT_EQ(BlockPayload(FilePayload{"f.pdf", "s", 3}).plain_text(), "f.pdf");
}

}  // namespace
}  // namespace tovrel::core
