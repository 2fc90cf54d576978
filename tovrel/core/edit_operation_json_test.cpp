#include "tovrel/core/edit_operation_json.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using testing::read_error;
using testing::rewrite;

const char* const kOperationNames =
    "expected one of `InsertText`, `DeleteText`, `SplitBlock`, `MergeBlocks`, `InsertBlock`, `DeleteBlock`, "
    "`MoveBlock`, `MoveBlockToParent`, `SetBlockKind`, `InsertBlocks`, `DeleteBlockRange`, `MoveBlockRange`, "
    "`Text`, `Block`, `Table`, `Collection`, `Comment`, `Asset`";

TEST(EditOperationJson, WriterForms) {
  const std::pair<EditOperation, const char*> cases[] = {
      {EditOperation::DeleteBlock{9}, R"({"DeleteBlock":{"block_id":9}})"},
      {EditOperation::MoveBlockToParent{3, std::nullopt, 1},
       R"({"MoveBlockToParent":{"block_id":3,"parent_id":null,"sibling_index":1}})"},
      {EditOperation::InsertBlocks{2, {}, {}}, R"({"InsertBlocks":{"index":2,"blocks":[],"payloads":[]}})"},
      {EditOperation::InsertText{UINT64_MAX, 0, "a\"\x7f"}, "{\"InsertText\":{\"block_id\":18446744073709551615,\"offset\":0,\"text\":\"a\\\"\x7f\"}}"},
      {EditOperation::SetBlockKind{1, 65535}, R"({"SetBlockKind":{"block_id":1,"kind":65535}})"},
      {EditOperation::MoveBlockRange{{0, 1}, 2}, R"({"MoveBlockRange":{"range":{"start":0,"end":1},"target_index":2}})"},
      {TableEditOperation{TableEditOperation::ResizeColumn{7, 1, TableLength::automatic(), TableLength::pixels(120)}},
       R"({"Table":{"ResizeColumn":{"block_id":7,"column":1,"old_width":"Auto","new_width":{"Px":120}}}})"},
      {TableEditOperation{TableEditOperation::SetCellText{7, 0, 1, {}, {{"x", {}}}}},
       R"({"Table":{"SetCellText":{"block_id":7,"row":0,"col":1,"old_spans":[],"new_spans":[{"text":"x","marks":[]}]}}})"},
      {TableEditOperation{TableEditOperation::SetCellAlign{7, {1, 0, 2, 2}, {{TableCellAlign::Left, TableCellAlign::Center, TableCellAlign::Right}, {}}, TableCellAlign::Right}},
       R"({"Table":{"SetCellAlign":{"block_id":7,"range":{"start_row":1,"start_col":0,"end_row":2,"end_col":2},"old_aligns":[["Left","Center","Right"],[]],"new_align":"Right"}}})"},
      {BlockEditOperation{BlockEditOperation::SetAttrs{1, {}, {}}},
       R"({"Block":{"SetAttrs":{"block_id":1,"before":{"color":null,"background_color":null,"text_align":"Start","indent":0,"folded":false,"locked":false,"custom":{}},"after":{"color":null,"background_color":null,"text_align":"Start","indent":0,"folded":false,"locked":false,"custom":{}}}}})"},
      {BlockEditOperation{BlockEditOperation::ReplacePayload{1, RichBlockKind::paragraph(), BlockPayload::empty(), RichBlockKind::heading(2), BlockPayload::rich_text({})}},
       R"({"Block":{"ReplacePayload":{"block_id":1,"before_kind":"Paragraph","before_payload":"Empty","after_kind":{"Heading":{"level":2}},"after_payload":{"RichText":{"spans":[]}}}}})"},
      {TextEditOperation{TextEditOperation::ReplaceSpans{SurfaceId::table_cell(7, 0, 2), {4, 4}, {}, {}}},
       R"({"Text":{"ReplaceSpans":{"surface_id":{"TableCell":{"block_id":7,"row":0,"column":2}},"range":{"start":4,"end":4},"old_spans":[],"new_spans":[]}}})"},
      {CollectionEditOperation{CollectionEditOperation::SetActiveView{7, 3, 1, 2}},
       R"({"Collection":{"SetActiveView":{"block_id":7,"collection_id":3,"before":1,"after":2}}})"},
      {CommentEditOperation{CommentEditOperation::SetResolved{12, false, true}},
       R"({"Comment":{"SetResolved":{"thread_id":12,"before":false,"after":true}}})"},
      {AssetEditOperation{AssetEditOperation::Detach{7, {1, "a.png", "image/png", 3, "assets/x", std::nullopt, AssetState::Ready}}},
       R"({"Asset":{"Detach":{"block_id":7,"asset":{"asset_id":1,"file_name":"a.png","media_type":"image/png","size_bytes":3,"source":"assets/x","checksum":null,"state":"Ready"}}}})"},
  };
  for (const auto& [op, text] : cases) {
    EXPECT_EQ(edit_operation_to_json(op), text);
    EXPECT_TRUE(testing::round_trips(op)) << text;
  }
}

TEST(EditOperationJson, ReaderForms) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"InsertBlocks":{"index":0,"blocks":[]}})", R"({"InsertBlocks":{"index":0,"blocks":[],"payloads":[]}})"},
      {R"({"InsertBlocks":[0,[]]})", R"({"InsertBlocks":{"index":0,"blocks":[],"payloads":[]}})"},
      {R"({"MoveBlockToParent":{"sibling_index":1,"block_id":3}})",
       R"({"MoveBlockToParent":{"block_id":3,"parent_id":null,"sibling_index":1}})"},
      {R"({"DeleteText":{"block_id":1,"range":[5,2],"x":{"y":[1]}}})", R"({"DeleteText":{"block_id":1,"range":{"start":5,"end":2}}})"},
      {R"({"InsertText":{"bl\u006fck_id":1,"offset":0,"text":"t"}})", R"({"InsertText":{"block_id":1,"offset":0,"text":"t"}})"},
      {R"({"Table":{"MoveRows":[7,2,0,1]}})", R"({"Table":{"MoveRows":{"block_id":7,"from":2,"to":0,"count":1}}})"},
      {R"({"Table":{"ResizeRow":{"new_height":{"Auto":null},"old_height":"Auto","row":0,"block_id":7,"x":[[]]}}})",
       R"({"Table":{"ResizeRow":{"block_id":7,"row":0,"old_height":"Auto","new_height":"Auto"}}})"},
      {R"({"Comment":{"SetResolved":[12,false,true]}})", R"({"Comment":{"SetResolved":{"thread_id":12,"before":false,"after":true}}})"},
      {R"({"Asset":{"Update":[7,[1,"f","m",2,"s",null,{"Uploading":null}],{"asset_id":1,"file_name":"f","media_type":"m","size_bytes":2,"source":"s","state":"Ready"}]}})",
       R"({"Asset":{"Update":{"block_id":7,"before":{"asset_id":1,"file_name":"f","media_type":"m","size_bytes":2,"source":"s","checksum":null,"state":"Uploading"},"after":{"asset_id":1,"file_name":"f","media_type":"m","size_bytes":2,"source":"s","checksum":null,"state":"Ready"}}}})"},
      {R"({"Block":{"ReplacePayload":[1,"Kanban",{"Paragraph" : 1},"Paragraph","Empty"]}})",
       R"({"Block":{"ReplacePayload":{"block_id":1,"before_kind":"Kanban","before_payload":{"Paragraph" : 1},"after_kind":"Paragraph","after_payload":"Empty"}}})"},
      {R"({"Text":{"ReplaceSpans":{"surface_id":{"Block":7},"range":{"end":4,"start":4},"old_spans":[],"new_spans":[["a",[]]],"k":1}}})",
       R"({"Text":{"ReplaceSpans":{"surface_id":{"Block":7},"range":{"start":4,"end":4},"old_spans":[],"new_spans":[{"text":"a","marks":[]}]}}})"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite<EditOperation>(in), out) << in;
}

TEST(EditOperationJson, Refusals) {
  const std::pair<const char*, std::string> cases[] = {
      {R"("InsertText")", "invalid type: unit variant, expected struct variant"},
      {R"("Table")", "invalid type: unit variant, expected newtype variant"},
      {R"("insertText")", std::string("unknown variant `insertText`, ") + kOperationNames + " at line 1 column 12"},
      {R"({"DeleteBlock":{"block_id":1},"DeleteBlock":{"block_id":1}})", "expected value at line 1 column 29"},
      {R"({"DeleteBlock":{"block_id":1,"block_id":1}})", "duplicate field `block_id` at line 1 column 39"},
      {R"({"InsertText":[1,2]})", "invalid length 2, expected struct variant EditOperation::InsertText with 3 elements at line 1 column 19"},
      {R"({"DeleteBlock":[]})", "invalid length 0, expected struct variant EditOperation::DeleteBlock with 1 element at line 1 column 17"},
      {R"({"MoveBlockToParent":[1,2]})", "invalid length 2, expected struct variant EditOperation::MoveBlockToParent with 3 elements at line 1 column 26"},
      {R"({"MoveBlockToParent":5})", "invalid type: integer `5`, expected struct variant EditOperation::MoveBlockToParent at line 1 column 22"},
      {R"({"SetBlockKind":{"block_id":1,"kind":65536}})", "invalid value: integer `65536`, expected u16 at line 1 column 42"},
      {R"({"DeleteText":{"block_id":1,"range":{"start":1,"end":2,"x":0}}})",
       "unknown field `x`, expected `start` or `end` at line 1 column 58"},
      {R"({"DeleteText":{"block_id":1,"range":[1]}})", "invalid length 1, expected struct Range with 2 elements at line 1 column 39"},
      {R"({"DeleteText":{"block_id":1,"range":[1,2,3]}})", "trailing characters at line 1 column 42"},
      {R"({"InsertText":{"block_id":-1,"offset":0,"text":""}})", "invalid value: integer `-1`, expected u64 at line 1 column 28"},
      {R"({"InsertText":{"block_id":1,"offset":1.0,"text":""}})", "invalid type: floating point `1.0`, expected u64 at line 1 column 40"},
      {R"({"Block":"SetAttrs"})", "invalid type: unit variant, expected struct variant"},
      {R"({"Block":{"setAttrs":{}}})", "unknown variant `setAttrs`, expected `ReplacePayload` or `SetAttrs` at line 1 column 20"},
      {R"({"Block":{"ReplacePayload":[1,"Paragraph","Empty","Paragraph"]}})",
       "invalid length 4, expected struct variant BlockEditOperation::ReplacePayload with 5 elements at line 1 column 62"},
      {R"({"Table":{"MoveRows":[7,2,0]}})", "invalid length 3, expected struct variant TableEditOperation::MoveRows with 4 elements at line 1 column 28"},
      {R"({"Table":{"MoveRows":[7,2,0,1,5]}})", "trailing characters at line 1 column 31"},
      {R"({"Table":{"SetCellText":{"block_id":1,"col":0,"old_spans":[]}}})", "missing field `row` at line 1 column 61"},
      {R"({"Table":{"SetCellAlign":{"block_id":1,"range":[0,0,0,0],"old_aligns":[[0]],"new_align":"Left"}}})",
       "expected value at line 1 column 73"},
      {R"({"Comment":{"AddMessage":[12,0]}})", "invalid length 2, expected struct variant CommentEditOperation::AddMessage with 3 elements at line 1 column 31"},
      {R"({"Asset":{"Attach":[7]}})", "invalid length 1, expected struct variant AssetEditOperation::Attach with 2 elements at line 1 column 22"},
      {R"({"Asset":{"Attach":[7,[1,"f","m",2,"s",null]]}})", "invalid length 6, expected struct AssetSnapshot with 7 elements at line 1 column 44"},
      {R"({"Asset":{"Attach":[7,[1,"f","m",2,"s",null,"ready"]]}})",
       "unknown variant `ready`, expected one of `LocalPending`, `Uploading`, `Ready`, `Failed`, `Deleted` at line 1 column 51"},
      {R"({"Asset":{"Attach":[7,[1,"f","m",2,"s",null,{"Ready":1}]]}})", "invalid type: integer `1`, expected unit at line 1 column 54"},
      {R"({"Text":{"ReplaceSpans":{"surface_id":"Block","range":[0,0],"old_spans":[],"new_spans":[]}}})",
       "invalid type: unit variant, expected newtype variant at line 1 column 45"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read_error<EditOperation>(in), out) << in;
}

TEST(EditOperationJson, CollectionAndCommentRecords) {
  CollectionRecordSnapshot record{1, 3, std::nullopt, {{3, RichTextValue{{{"a", {}}, {"b", {}}}}}, {5, EmptyValue{}}}};
  EXPECT_EQ(platform::json::to_json(record),
            R"({"record_id":1,"collection_id":3,"page_block_id":null,"values":[[3,{"RichText":"ab"}],[5,"Empty"]]})");
  const std::pair<const char*, const char*> values[] = {
      {R"({"Date":{"start":"2024-01-01"}})", R"({"Date":{"start":"2024-01-01","end":null,"time_zone":null}})"},
      {R"({"Number":5})", R"({"Number":5.0})"},
      {R"({"Select":[]})", R"({"Select":[]})"},
      {R"({"Relation":[18446744073709551615]})", R"({"Relation":[18446744073709551615]})"},
      {R"({"Json":{"b":[1, {"z":null}],"a":-2.5}})", R"({"Json":{"b":[1,{"z":null}],"a":-2.5}})"},
      {R"({"Empty":null})", R"("Empty")"},
      {R"({"Date":["s",null,"UTC"]})", R"({"Date":{"start":"s","end":null,"time_zone":"UTC"}})"},
  };
  for (const auto& [in, out] : values) EXPECT_EQ(rewrite<CollectionPropertyValue>(in), out) << in;
  EXPECT_EQ(read_error<CollectionPropertyValue>(R"("Date")"), "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(read_error<CollectionPropertyValue>(R"({"Select":"a"})"), "invalid type: string \"a\", expected a sequence at line 1 column 13");
  EXPECT_EQ(read_error<CollectionPropertyValue>(R"({"Number":null})"), "invalid type: null, expected f64 at line 1 column 14");
  EXPECT_EQ(read_error<CollectionPropertyValue>(R"({"Date":["s",null]})"),
            "invalid length 2, expected struct variant CollectionPropertyValue::Date with 3 elements at line 1 column 18");
  EXPECT_EQ(read_error<CollectionRecordSnapshot>(R"({"record_id":1,"collection_id":3,"values":{"3":"Empty"}})"),
            "invalid type: map, expected a sequence at line 1 column 42");

  CommentMessageSnapshot m{1, 2, {}, 3, std::nullopt};
  EXPECT_EQ(platform::json::to_json(m),
            R"({"comment_id":1,"author_id":2,"body":"","created_at_ms":3,"edited_at_ms":null})");
  EXPECT_EQ(read_error<CommentMessageSnapshot>(R"([1,2,"",3])"),
            "invalid length 4, expected struct CommentMessageSnapshot with 5 elements at line 1 column 10");
  EXPECT_EQ(read_error<CommentThreadSnapshot>(
                R"({"thread_id":1,"anchor":{"surface_id":{"Block":1},"range":[0,0],"quoted_text":""},"resolved":false,"messages":null})"),
            "invalid type: null, expected a sequence at line 1 column 114");
}

// A non-finite number has no JSON form; the writer keeps the operation readable.
TEST(EditOperationJson, NonFiniteNumberValueIsNeverWrittenAsNull) {
  EXPECT_FALSE(CollectionPropertyValue::number(std::numeric_limits<double>::infinity()));
  ASSERT_TRUE(CollectionPropertyValue::number(2.5));
  const CollectionPropertyValue nan{NumberValue{std::nan("")}};
  EXPECT_EQ(platform::json::to_json(nan), R"("Empty")");
  EXPECT_EQ(platform::json::json_size(nan), 7u);
  EditOperation op = CollectionEditOperation{CollectionEditOperation::SetRecordValue{1, 2, 3, 4, EmptyValue{}, nan}};
  EXPECT_TRUE(parse_edit_operation(edit_operation_to_json(op)));
}

TEST(EditOperationInverse, Pairs) {
  const TextEditOperation insert{TextEditOperation::ReplaceSpans{SurfaceId::block(1), {4, 4}, {}, {{"ab", {}}, {"é", {}}}}};
  const auto undo = insert.inverse();
  const auto& r = std::get<TextEditOperation::ReplaceSpans>(undo.value);
  EXPECT_EQ(r.range, (Range{4, 8}));
  EXPECT_TRUE(r.new_spans.empty());
  EXPECT_EQ(r.old_spans.size(), 2u);
  const BlockEditOperation attrs{BlockEditOperation::SetAttrs{1, BlockAttrs{}, BlockAttrs{{"red"}, {}, {}, 1, false, false, {}}}};
  EXPECT_EQ(attrs.inverse().inverse(), attrs);
}

}  // namespace
}  // namespace tovrel::core
