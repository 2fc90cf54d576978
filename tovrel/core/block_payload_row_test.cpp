#include "tovrel/core/block_payload_row.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

TEST(BlockPayloadRow, ValuesForStoring) {
  auto row = block_payload_row_values({7, 3, RichBlockKind::heading(6), CodeBody{std::nullopt, "é"}});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->kind_tag, 30);
  EXPECT_EQ(row->kind_json, R"({"Heading":{"level":6}})");
  EXPECT_EQ(row->payload_json, R"({"Code":{"language":null,"text":"é"}})");
  EXPECT_EQ(row->plain_text, "é");
  EXPECT_EQ(row->byte_len, row->payload_json.size());
  EXPECT_EQ(block_payload_row_values({1, 0, RichBlockKind::custom("k"), WhiteboardPayload{"{}"}})->kind_tag, 65535);
  EXPECT_EQ(block_payload_row_values({1, 0, RichBlockKind::paragraph(), WhiteboardPayload{"{}"}})->plain_text, "whiteboard");
  auto refused = block_payload_row_values(
      {9, 0, RichBlockKind::custom("x"), OpaqueBody{VersionedEnvelope::wrap(EnvelopeDomain::Operation, {1, 0}, "{}"), ""}});
  EXPECT_EQ(display(refused.error()), "block 9: opaque block payload envelope must use BlockPayload domain");
}

TEST(BlockPayloadRow, Decoding) {
  auto unknown = decode_block_payload_row(7, 1, "\"Paragraph\"", R"({"Paragraph":{"x":1}})");
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->payload.is(BlockPayload::Variant::Unknown));
  EXPECT_EQ(block_payload_row_values(*unknown)->payload_json, R"({"Paragraph":{"x":1}})");
  EXPECT_TRUE(decode_block_payload_row(7, 1, "\"Paragraph\"", "\"Empty\"  \n"));
  EXPECT_EQ(display(decode_block_payload_row(7, 1, "\"Paragraph\"", R"({"Code":)").error()),
            "invalid persisted block payload JSON: EOF while parsing a value at line 1 column 8");
  EXPECT_EQ(display(decode_block_payload_row(7, 1, "\"Paragraph\"", R"("Empty" "Empty")").error()),
            "invalid persisted block payload JSON: trailing characters at line 1 column 9");
  EXPECT_EQ(display(decode_block_payload_row(7, 1, "Paragraph", "\"Empty\"").error()),
            "invalid persisted block kind JSON: expected value at line 1 column 1");
}

TEST(BlockPayloadRow, ErrorTexts) {
  namespace bpre = block_payload_row_error;
  const std::pair<BlockPayloadRowError, std::string_view> cases[] = {
      {bpre::OpaqueDomain{4}, "block 4: opaque block payload envelope must use BlockPayload domain"},
      {bpre::InvalidPayloadJson{"expected value at line 1 column 1"},
       "invalid persisted block payload JSON: expected value at line 1 column 1"},
      {bpre::InvalidKindJson{"trailing characters at line 1 column 9"},
       "invalid persisted block kind JSON: trailing characters at line 1 column 9"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

}  // namespace
}  // namespace tovrel::core
