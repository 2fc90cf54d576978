#include "tovrel/core/surface_id.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

TEST(OrderSelection, Table) {
  const std::unordered_map<std::uint64_t, std::size_t> index = {{10, 0}, {20, 1}, {30, 2}};
  auto pos = [](std::uint64_t b, std::uint64_t o) { return TextPosition{b, o, TextAffinity::Downstream}; };
  auto ordered = [&](DocumentSelection s) { return std::get<OrderedSelection>(order_selection_endpoints(s, index)); };

  auto collapsed = ordered({pos(10, 3), pos(10, 3)});
  EXPECT_FALSE(collapsed.backwards);
  EXPECT_EQ(collapsed.start, pos(10, 3));

  auto same_block = ordered({pos(10, 5), pos(10, 2)});
  EXPECT_TRUE(same_block.backwards);
  EXPECT_EQ(same_block.start.offset, 2u);
  EXPECT_EQ(same_block.end.offset, 5u);

  auto across = ordered({pos(30, 0), pos(10, 9)});
  EXPECT_TRUE(across.backwards);
  EXPECT_EQ(across.start, pos(10, 9));

  EXPECT_EQ(std::get<std::uint64_t>(order_selection_endpoints({pos(1, 0), pos(2, 0)}, index)), 1u);
  EXPECT_EQ(std::get<std::uint64_t>(order_selection_endpoints({pos(10, 0), pos(2, 0)}, index)), 2u);
  EXPECT_EQ(std::get<std::uint64_t>(order_selection_endpoints({pos(10, 0), pos(10, 0)}, {})), 10u);
}

}  // namespace
}  // namespace tovrel::core
