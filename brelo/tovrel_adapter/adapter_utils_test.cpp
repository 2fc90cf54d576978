// Tests of the shared helpers: backlink kinds, runtime id checks, temporary
// file names and asset relinking.
#include "brelo/tovrel_adapter/adapter_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "tovrel/core/block_payload.h"
#include "tovrel/core/media_payloads.h"

namespace brelo::tovrel_adapter {
namespace {

using tovrel::core::BlockPayload;
using tovrel::core::DocumentLinkKind;

TEST(AdapterUtilsTest, BacklinkKinds) {
  EXPECT_EQ(parse_backlink_kind("inline_link").value(), DocumentLinkKind::InlineLink);
  EXPECT_EQ(parse_backlink_kind("embed").value(), DocumentLinkKind::Embed);
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"Embed", R"(corrupt storage data: unknown backlink kind "Embed")"},
      {"a\"b\\c\n\x01", R"(corrupt storage data: unknown backlink kind "a\"b\\c\n\u{1}")"},
      {"", R"(corrupt storage data: unknown backlink kind "")"},
  };
  for (const auto& c : cases) {
    auto r = parse_backlink_kind(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(display(r.error()), c.message);
  }
  EXPECT_EQ(display(backlink_target_block_invalid()), "corrupt storage data: backlink target block id is invalid");
  EXPECT_EQ(display(substring_result_without_binding()),
            "corrupt storage data: workspace substring result has no binding");
}

TEST(AdapterUtilsTest, RuntimeDocumentIdCheck) {
  EXPECT_EQ(check_runtime_document_id(1).value(), 1u);
  EXPECT_EQ(display(check_runtime_document_id(0).error()), "corrupt storage data: invalid runtime document id 0");
  EXPECT_EQ(display(check_runtime_document_id(-7).error()), "corrupt storage data: invalid runtime document id -7");
}

TEST(AdapterUtilsTest, TempDocumentJsonPaths) {
  const std::string pid = std::to_string(::getpid());
  const std::string uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
  struct Case {
    std::filesystem::path in;
    std::string dir;   // expected parent
    std::string name;  // expected name before ".sync-"
  };
  const Case cases[] = {
      {"ws/notes.json", "ws", "notes.json"},
      {"ws/sub/", "ws", "sub"},  // a trailing separator does not hide the component
      {"/", "/", "document.json"},
      {"ws/..", "ws/..", "document.json"},
      {"ws/\xff\xfe", "ws", "document.json"},
  };
  for (const auto& c : cases) {
    auto p = temp_document_json_path(c.in);
    EXPECT_EQ(p.parent_path(), std::filesystem::path(c.dir)) << c.in;
    const std::regex pattern("\\." + std::regex_replace(c.name, std::regex("\\."), "\\.") + "\\.sync-" + pid + "-" +
                             uuid + "\\.tmp");
    EXPECT_TRUE(std::regex_match(p.filename().string(), pattern)) << p;
  }
  EXPECT_NE(temp_document_json_path("ws/a.json"), temp_document_json_path("ws/a.json"));
}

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

TEST(AdapterUtilsTest, PairRecordsRelinksImagesAndFilesOnly) {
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

TEST(AdapterUtilsTest, OptionalJsonFieldsRelinkStringValuesOnly) {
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
