#include "tovrel/core/repository_records.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using testing::read_error;
using testing::rewrite;

TEST(RepositoryRecords, MetadataAndAssetForms) {
  RepositoryDocumentMetadata m{UINT64_MAX, "T\"", std::nullopt, R"({"type":"nonsense"})", 1, 2, 3, 4};
  EXPECT_EQ(platform::json::to_json(m),
            R"({"document_id":18446744073709551615,"title":"T\"","icon_json":null,"cover_json":"{\"type\":\"nonsense\"}","structure_version":1,"content_version":2,"layout_version":3,"schema_version":4})");
  EXPECT_TRUE(testing::round_trips(m));
  EXPECT_EQ(rewrite<RepositoryDocumentMetadata>(R"({"document_id":1,"title":"t","structure_version":1,"content_version":2,"layout_version":3,"schema_version":4})"),
            R"({"document_id":1,"title":"t","icon_json":null,"cover_json":null,"structure_version":1,"content_version":2,"layout_version":3,"schema_version":4})");
  EXPECT_EQ(read_error<RepositoryDocumentMetadata>("[1,\"t\",null,null,1,2,3]"),
            "invalid length 7, expected struct RepositoryDocumentMetadata with 8 elements at line 1 column 23");
  RepositoryDocumentAsset a{0, 9, "page_cover", "c.png", "image/png", 5, std::string(64, 'a'), "assets/c.png",
                            "assets/" + std::string(64, 'a')};
  EXPECT_TRUE(testing::round_trips(a));
  EXPECT_EQ(read_error<RepositoryDocumentAsset>("[0,9]"),
            "invalid length 2, expected struct RepositoryDocumentAsset with 9 elements at line 1 column 5");
}

TEST(RepositoryRecords, SnapshotFormsAndDefaults) {
  const std::string meta =
      R"({"document_id":1,"title":"t","structure_version":1,"content_version":2,"layout_version":3,"schema_version":4})";
  auto snap = platform::json::from_json<RepositoryDocumentSnapshot>(
      R"({"content_id":"c","metadata":)" + meta + R"(,"records":[[7,null,0,1,0,[7,24,null,0,0,true]]],"block_attrs":[],"payloads":[[7,1,"Paragraph",{"Paragraph":{}}]]})");
  ASSERT_TRUE(snap) << snap.error().to_string();
  EXPECT_TRUE(snap->assets.empty());
  EXPECT_TRUE(snap->payloads[0].payload.is(BlockPayload::Variant::Unknown));
  EXPECT_EQ(read_error<RepositoryDocumentSnapshot>(R"({"content_id":"c","metadata":)" + meta + R"(,"records":[],"block_attrs":[]})"),
            "missing field `payloads` at line 1 column 169");
}

// Measuring a record always agrees with writing it, including escapes,
// non-ASCII text, non-finite heights and unknown kinds and payloads.
TEST(RepositoryRecords, MeasureMatchesWriter) {
  BlockIndexRecord r;
  r.layout_meta.estimated_height = std::nan("");
  r.layout_meta.measured_height = 1e-7;
  BlockAttrs attrs;
  attrs.color = std::string("\x01\b\f\"\\\xe4\xb8\xad", 8);
  attrs.custom = {{"\x1f", "\t"}};
  BlockPayloadRecord p{1, 2, RichBlockKind::unknown({"", "{ \"X\" : 1 }", ""}), UnknownWire{"", "[ 1 ]", ""}};
  RepositoryDocumentMetadata m{1, "\xe2\x82\xac\n", "{}", std::nullopt, 0, 0, 0, 0};
  auto check = [](const auto& v) {
    const std::string text = platform::json::to_json(v);
    EXPECT_EQ(measure_record(v), text.size()) << text;
    EXPECT_EQ(measure_list_element(v, false), text.size() + 1);
    std::string list;
    write_list_element(list, v, true);
    write_list_element(list, v, false);
    EXPECT_EQ(list, text + "," + text);
  };
  check(r);
  check(BlockAttrsPair{UINT64_MAX, attrs});
  check(p);
  check(m);
}

}  // namespace
}  // namespace tovrel::core
