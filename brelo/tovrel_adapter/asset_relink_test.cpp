// Tests of asset relinking: payload sources and string values in JSON fields.
#include "brelo/tovrel_adapter/asset_relink.h"

#include <gtest/gtest.h>

#include <vector>

#include "tovrel/core/block_payload.h"
#include "tovrel/core/media_payloads.h"

namespace brelo::tovrel_adapter {
namespace {

using tovrel::core::BlockPayload;

BlockPayloadRecord record(std::uint64_t id, BlockPayload payload) {
  BlockPayloadRecord r;
  r.block_id = id;
  r.payload = std::move(payload);
  return r;
}

AssetRelink relink(std::uint64_t block, std::string original, std::string next) {
  AssetRelink r;
  r.asset.block_id = block;
  r.asset.original_source = std::move(original);
  r.new_reference = std::move(next);
  return r;
}

TEST(AssetRelinkTest, PairRecordsRelinksImagesAndFilesOnly) {
  std::vector<BlockPayloadRecord> payloads = {
      record(1, BlockPayload(tovrel::core::ImagePayload{.source = "old.png"})),
      record(2, BlockPayload(tovrel::core::FilePayload{.name = "a", .source = "old.pdf"})),
      record(3, BlockPayload(tovrel::core::VideoPayload{.source = "old.mp4"})),
      record(4, BlockPayload(tovrel::core::ImagePayload{.source = "kept.png"})),
  };
  const std::vector<AssetRelink> relinks = {relink(1, "x", "asset://1"), relink(1, "y", "asset://other"),
                                            relink(2, "x", "asset://2"), relink(3, "x", "asset://3")};
  pair_records_by_id(payloads, relinks);
  EXPECT_EQ(payloads[0].payload.get_if<tovrel::core::ImagePayload>()->source, "asset://1");  // the first match
  EXPECT_EQ(payloads[1].payload.get_if<tovrel::core::FilePayload>()->source, "asset://2");
  EXPECT_EQ(payloads[2].payload.get_if<tovrel::core::VideoPayload>()->source, "old.mp4");
  EXPECT_EQ(payloads[3].payload.get_if<tovrel::core::ImagePayload>()->source, "kept.png");
}

TEST(AssetRelinkTest, OptionalJsonFieldsRelinkStringValuesOnly) {
  const std::vector<AssetRelink> relinks = {relink(0, "old", "new"), relink(0, "old", "second")};
  EXPECT_EQ(parse_optional_json_field(std::nullopt, relinks).value(), std::nullopt);
  EXPECT_EQ(parse_optional_json_field("null", relinks).value(), "null");
  EXPECT_EQ(parse_optional_json_field(R"( {"old": "old", "z": [ "old", 1.5, true, null, {"k": "old"} ], "a": "x"} )",
                                      relinks)
                .value(),
            R"({"old":"new","z":["new",1.5,true,null,{"k":"new"}],"a":"x"})");
  auto bad = parse_optional_json_field(R"({"a":1},)", relinks);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, StorageError::Kind::Corrupt);
  EXPECT_NE(display(bad.error()).find(" at line 1 column "), std::string::npos) << display(bad.error());
}

}  // namespace
}  // namespace brelo::tovrel_adapter
