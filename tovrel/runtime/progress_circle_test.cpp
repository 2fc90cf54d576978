#include "tovrel/runtime/progress_circle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovrel::runtime {
namespace {

TEST(ProgressCircle, ArcEndsThroughTheCycle) {
  struct Case { float t, start, end; };
  for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{0.25f, 0.0f, 12.5f}, Case{0.5f, 0.0f, 50.0f},
                        Case{0.75f, 50.0f, 87.5f}, Case{1.0f, 100.0f, 100.0f}, Case{-0.5f, 0.0f, 0.0f},
                        Case{1.5f, 100.0f, 100.0f}, Case{std::nanf(""), 0.0f, 0.0f}}) {
    const auto [start, end] = progress_circle_arc(c.t);
    EXPECT_EQ(start, c.start) << c.t;
    EXPECT_EQ(end, c.end) << c.t;
  }
}

TEST(ProgressCircle, TheTailNeverPassesTheHead) {
  float last_end = 0.0f;
  for (int i = 0; i <= 1000; ++i) {
    const auto [start, end] = progress_circle_arc(static_cast<float>(i) / 1000.0f);
    EXPECT_LE(start, end) << i;
    EXPECT_GE(end, last_end) << i;
    last_end = end;
  }
  EXPECT_EQ(ease_in_out_quad(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease_in_out_quad(0.3f), 1.0f - ease_in_out_quad(0.7f));
}

}  // namespace
}  // namespace tovrel::runtime
