#include "platform/base/hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::base {
namespace {

TEST(Fnv1a64, KnownVectors) {
  // Reference values of the 64-bit FNV-1a function.
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
  static_assert(fnv1a64("a") == 0xaf63dc4c8601ec8cULL);
}

TEST(Fnv1a64, IncrementalEqualsOneShotAndBytesEqualText) {
  EXPECT_EQ(Fnv1a64().update("foo").update("bar").value(), fnv1a64("foobar"));
  const std::vector<std::uint8_t> bytes{'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(fnv1a64(bytes), fnv1a64("foobar"));
  // High bytes are hashed as unsigned values.
  EXPECT_EQ(fnv1a64("\xff"), Fnv1a64().update_byte(0xff).value());
}

}  // namespace
}  // namespace platform::base
