#include "platform/base/saturating.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace platform::base {
namespace {

template <class T>
using L = std::numeric_limits<T>;

TEST(Saturating, Unsigned) {
  EXPECT_EQ(saturating_add<std::uint64_t>(L<std::uint64_t>::max(), 1), L<std::uint64_t>::max());
  EXPECT_EQ(saturating_add<std::uint64_t>(2, 3), 5u);
  EXPECT_EQ(saturating_sub<std::uint32_t>(1, 2), 0u);
  EXPECT_EQ(saturating_sub<std::uint32_t>(5, 2), 3u);
  EXPECT_EQ(saturating_mul<std::uint16_t>(300, 300), L<std::uint16_t>::max());
  EXPECT_EQ(saturating_mul<std::uint8_t>(15, 17), 255);
  EXPECT_EQ(saturating_add<std::size_t>(L<std::size_t>::max() - 1, 1), L<std::size_t>::max());
}

TEST(Saturating, Signed) {
  EXPECT_EQ(saturating_add<std::int64_t>(L<std::int64_t>::max(), 1), L<std::int64_t>::max());
  EXPECT_EQ(saturating_add<std::int64_t>(L<std::int64_t>::min(), -1), L<std::int64_t>::min());
  EXPECT_EQ(saturating_sub<std::int32_t>(L<std::int32_t>::min(), 1), L<std::int32_t>::min());
  EXPECT_EQ(saturating_sub<std::int32_t>(L<std::int32_t>::max(), -1), L<std::int32_t>::max());
  EXPECT_EQ(saturating_sub<std::int32_t>(0, L<std::int32_t>::min()), L<std::int32_t>::max());
  EXPECT_EQ(saturating_mul<std::int64_t>(L<std::int64_t>::min(), -1), L<std::int64_t>::max());
  EXPECT_EQ(saturating_mul<std::int64_t>(L<std::int64_t>::max(), -2), L<std::int64_t>::min());
  EXPECT_EQ(saturating_mul<std::int64_t>(-3, 4), -12);
  std::uint64_t revision = L<std::uint64_t>::max();
  saturating_add_assign<std::uint64_t>(revision, 1);
  EXPECT_EQ(revision, L<std::uint64_t>::max());
}

TEST(Saturating, Cast) {
  EXPECT_EQ(saturating_cast<std::int32_t>(std::int64_t{1} << 40), L<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::uint32_t>(-5), 0u);
  EXPECT_EQ(saturating_cast<std::int64_t>(L<std::uint64_t>::max()), L<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::int8_t>(-200), -128);
  EXPECT_EQ(saturating_cast<std::int64_t>(std::size_t{7}), 7);
}

}  // namespace
}  // namespace platform::base
