#include "platform/base/time.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/base/manual_clock_testing.h"

namespace platform::base {
namespace {

TEST(Time, SystemClockIsMillisecondsSinceEpoch) {
  const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  const std::int64_t now = now_ms();
  EXPECT_LE(std::llabs(now - expected), 1000);
  EXPECT_GT(now, 1'600'000'000'000);  // after 2020: milliseconds, not seconds
}

TEST(Time, BeforeEpochReadsZero) {
  EXPECT_EQ(clamp_epoch_ms(-1), 0);
  EXPECT_EQ(clamp_epoch_ms(5), 5);
  ManualClock clock(-5000);
  EXPECT_EQ(clock.now_ms(), 0);
}

TEST(Time, OverrideAppliesAndRestores) {
  ManualClock outer_clock(1000);
  {
    ScopedClockOverride outer(outer_clock);
    EXPECT_EQ(now_ms(), 1000);
    ManualClock inner_clock(42);
    {
      ScopedClockOverride inner(inner_clock);
      EXPECT_EQ(now_ms(), 42);
      inner_clock.advance_ms(8);
      EXPECT_EQ(now_ms(), 50);
    }
    EXPECT_EQ(now_ms(), 1000);
    outer_clock.set_ms(900);  // a clock may go back
    EXPECT_EQ(now_ms(), 900);
  }
  EXPECT_GT(now_ms(), 1'600'000'000'000);
}

}  // namespace
}  // namespace platform::base
