#include "tovrel/core/open_progress.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

TEST(ColdStartProgress, StepsAndLabels) {
  using P = ColdStartPhaseProgress;
  EXPECT_EQ(cold_start_step(P{5, 0, {}}), 1u);
  EXPECT_EQ(cold_start_step(P{7, 7, {}}), 8u);
  EXPECT_EQ(cold_start_step(P{9, 7, {}}), 8u);
  EXPECT_EQ(cold_start_step(P{3, 7, {}}), 4u);
  EXPECT_EQ(cold_start_step(P{1, 100, {}}), 1u);
  EXPECT_EQ(cold_start_step(P{UINT64_MAX, UINT64_MAX, {}}), 8u);
  std::vector<DocumentOpenProgress> seen;
  report_cold_start_phase([&](DocumentOpenProgress p) { seen.push_back(std::move(p)); },
                          P{3, 7, ColdStartPhase::BlockLayoutRestored});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (DocumentOpenProgress{"已恢复块布局", 4, 11}));
}

}  // namespace
}  // namespace tovrel::core
