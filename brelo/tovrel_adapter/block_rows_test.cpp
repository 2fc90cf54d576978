// Tests of the index snapshot JSON and of applying stored block layout.
#include "brelo/tovrel_adapter/block_rows.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <thread>

#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/storage_keys.h"

namespace brelo::tovrel_adapter {
namespace {

using namespace testing;

std::vector<BlockIndexRecord> varied_records(std::size_t n) {
  std::mt19937_64 rng(11);
  std::vector<BlockIndexRecord> out;
  const double heights[] = {24.0, 0.1, 1e-7, 123456.789, 1e300, 5e-324, 31.333333333333332, 0.0};
  for (std::size_t i = 0; i < n; ++i) {
    BlockIndexRecord r;
    r.id = i == 0 ? std::numeric_limits<std::uint64_t>::max() : rng();
    if (i % 3) r.parent_id = rng() >> (i % 64);
    r.depth = static_cast<std::uint16_t>(rng());
    r.kind_tag = static_cast<std::uint16_t>(rng());
    r.flags = static_cast<std::uint32_t>(rng());
    auto& m = r.layout_meta;
    m.block_id = r.id;
    m.estimated_height = heights[i % 8] * (i % 5 == 4 ? -1 : 1);
    if (i % 2) m.measured_height = heights[(i + 3) % 8] + static_cast<double>(rng() % 1000) / 7.0;
    m.width_bucket = static_cast<std::uint16_t>(rng());
    m.layout_version = rng();
    m.dirty = (i % 4) == 1;
    out.push_back(r);
  }
  return out;
}

TEST(IndexSnapshotJsonTest, WrittenSnapshotsReadBackExactly) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{500}}) {
    auto records = varied_records(n);
    auto back = read_index_snapshot_json(write_index_snapshot_json(records));
    ASSERT_TRUE(back.has_value()) << n;
    EXPECT_EQ(*back, records);
  }
}

// Texts the store does not write itself (other key order, spacing, other
// number forms) read through the tolerant path with the same meaning;
// malformed ones are not used.
TEST(IndexSnapshotJsonTest, OtherFormsReadTolerantlyAndBadOnesAreRefused) {
  const std::string canonical =
      R"({"format":"block_index_json_v1","records":[{"id":7,"parent_id":null,"depth":1,"kind_tag":2,"flags":3,)"
      R"("layout_meta":{"block_id":7,"estimated_height":25.0,"measured_height":null,"width_bucket":4,)"
      R"("layout_version":5,"dirty":true}}]})";
  auto expected = read_index_snapshot_json(canonical);
  ASSERT_TRUE(expected.has_value());
  ASSERT_EQ(expected->size(), 1u);
  EXPECT_EQ((*expected)[0].layout_meta.estimated_height, 25.0);
  const std::string equivalent[] = {
      R"( {"records":[{"layout_meta":{"dirty":true,"layout_version":5,"width_bucket":4,"estimated_height":2.5E+1,)"
      R"("block_id":7},"flags":3,"kind_tag":2,"depth":1,"parent_id":null,"id":7}],"format":"block_index_json_v1"} )",
      R"({"format":"block_index_json_v1","records":[{"id":7,"parent_id":null,"depth":1,"kind_tag":2,"flags":3,)"
      R"("layout_meta":{"block_id":7,"estimated_height":25,"measured_height":null,"width_bucket":4,)"
      R"("layout_version":5,"dirty":true}}]})",
  };
  for (const auto& text : equivalent) {
    auto r = read_index_snapshot_json(text);
    ASSERT_TRUE(r.has_value()) << text;
    EXPECT_EQ(*r, *expected) << text;
  }
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string t = canonical;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string refused[] = {
      replace("\"depth\":1", "\"depth\":01"),
      replace("\"depth\":1", "\"depth\":70000"),
      replace("block_index_json_v1", "block_index_json_v2"),
      replace("25.0", "25."),
      replace("25.0", "NaN"),
      canonical + "x",
      canonical.substr(0, canonical.size() - 2),
  };
  for (const auto& text : refused) EXPECT_FALSE(read_index_snapshot_json(text).has_value()) << text;
}

class StoredLayoutTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::shared_ptr<ContentStore> store_ = open_store(dir_.file());

  void save(std::vector<BlockIndexRecord> records, LayoutKey key) {
    DocumentSaveRequest r;
    r.document_id = 3;
    r.structure_version = 2;
    r.layout_key = key;
    r.records = std::move(records);
    auto saved = store_->write_document_structure(std::move(r));
    ASSERT_TRUE(saved.has_value()) << display(saved.error());
  }
};

TEST_F(StoredLayoutTest, MatchingKeyWinsElseTheNewestRowEstimates) {
  ASSERT_TRUE(store_->load_document(load_request(3)).has_value());
  // Block 2 is measured under a narrow layout, then under a wide one; block
  // 3 only under the narrow one; block 1 never measured.
  std::vector<BlockIndexRecord> records = {make_record(1, 20), make_record(2, 30), make_record(3, 40)};
  records[1].layout_meta.measured_height = 33;
  records[2].layout_meta.measured_height = 44;
  save(records, layout_key(1, 400, 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a later updated_at
  records[1].layout_meta.measured_height = 22;
  save(records, layout_key(2, 800, 2));

  auto narrow = store_->load_document(load_request(3, 0, 2, layout_key(1, 400, 2)));
  ASSERT_TRUE(narrow.has_value()) << display(narrow.error());
  EXPECT_EQ(narrow->layout_hits, 3u);
  EXPECT_EQ(narrow->records[1].layout_meta.measured_height, 33.0);
  EXPECT_FALSE(narrow->records[1].layout_meta.dirty);
  EXPECT_EQ(narrow->records[1].layout_meta.width_bucket, 1);

  auto other = store_->load_document(load_request(3, 0, 2, layout_key(3, 1200, 2)));
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->records[1].layout_meta.estimated_height, 22.0);  // the newest row's measurement
  EXPECT_EQ(other->records[1].layout_meta.measured_height, std::nullopt);
  EXPECT_TRUE(other->records[1].layout_meta.dirty);
  EXPECT_EQ(other->records[0].layout_meta.estimated_height, 20.0);
  EXPECT_EQ(other->records[0].layout_meta.width_bucket, 3);
}

}  // namespace
}  // namespace brelo::tovrel_adapter
