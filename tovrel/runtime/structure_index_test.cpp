// Rebuilding a structure index from edited records while taking over the
// previous index's position map: the same index as a full build, and a
// refusal leaves the previous index whole.
#include "tovrel/runtime/structure_index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using test_fixtures::rec;
using core::RichBlockKind;

std::vector<core::BlockIndexRecord> flat(std::vector<BlockId> ids) {
  std::vector<core::BlockIndexRecord> out;
  for (BlockId id : ids) out.push_back(rec(id, RichBlockKind::paragraph()));
  return out;
}

TEST(RebuildStructureIndex, EqualsAFullBuildAfterEveryKindOfEdit) {
  const std::vector<BlockId> base{1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    const char* name;
    std::vector<BlockId> next;
  } cases[] = {
      {"unchanged", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"insert in the middle", {1, 2, 3, 4, 9, 5, 6, 7, 8}},
      {"insert at the start", {9, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"append", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"delete", {1, 2, 4, 5, 6, 7, 8}},
      {"move forward", {2, 3, 4, 5, 1, 6, 7, 8}},
      {"move back", {1, 2, 8, 3, 4, 5, 6, 7}},
      {"replace a stretch", {1, 2, 10, 11, 12, 13, 14, 7, 8}},
      {"empty", {}},
      {"repeated neighbours", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    auto previous = *build_structure_index(4, flat(base), 1);
    auto rebuilt = rebuild_structure_index(previous, 4, flat(c.next), 2);
    auto full = build_structure_index(4, flat(c.next), 2);
    ASSERT_TRUE(rebuilt) << c.name;
    EXPECT_EQ(rebuilt->positions, full->positions) << c.name;
    EXPECT_EQ(rebuilt->ids, full->ids) << c.name;
    EXPECT_EQ(rebuilt->layout_metas, full->layout_metas) << c.name;
    EXPECT_EQ(rebuilt->structure_version, 2u) << c.name;
    EXPECT_EQ(rebuilt->document_id, 4u) << c.name;
  }
}

TEST(RebuildStructureIndex, RefusalsLeaveThePreviousMapWhole) {
  auto mismatch = flat({1, 2, 9, 3});
  mismatch[2].layout_meta.block_id = 5;
  const struct {
    const char* name;
    std::vector<core::BlockIndexRecord> next;
    StructureIndexError error;
  } cases[] = {
      {"inserted id already in the tail", flat({1, 2, 4, 3, 4}), {StructureIndexError::Kind::DuplicateBlockId, 4, 0}},
      {"inserted twice", flat({1, 9, 9, 2, 3, 4}), {StructureIndexError::Kind::DuplicateBlockId, 9, 0}},
      {"metadata of another block", mismatch, {StructureIndexError::Kind::LayoutMetaBlockIdMismatch, 9, 5}},
  };
  for (const auto& c : cases) {
    auto previous = *build_structure_index(4, flat({1, 2, 3, 4}), 1);
    const auto before = previous.positions;
    auto rebuilt = rebuild_structure_index(previous, 4, c.next, 2);
    ASSERT_FALSE(rebuilt) << c.name;
    EXPECT_EQ(rebuilt.error(), c.error) << c.name;
    EXPECT_EQ(previous.positions, before) << c.name;
  }
}

}  // namespace
}  // namespace tovrel::runtime
