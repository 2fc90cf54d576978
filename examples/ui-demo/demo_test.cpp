#include <gtest/gtest.h>

#include "demo_view.h"
#include "platform/ui/app_testing.h"
#include "platform/ui/golden_testing.h"

namespace {

using namespace platform::ui;

class DemoGolden : public ::testing::TestWithParam<float> {};

TEST_P(DemoGolden, WindowMatchesTheGoldenAndCountsClicks) {
  TestAppContext t;
  auto [h, tw] = t.open_window<ui_demo::DemoView>({960, 600}, GetParam(), [](Window&, App& app) {
    return app.new_entity<ui_demo::DemoView>([](auto&) { return ui_demo::DemoView{}; });
  });
  auto name = std::string("demo@") + std::to_string(static_cast<int>(GetParam())) + "x.png";
  GoldenResult r = check_golden(tw.capture(), std::filesystem::path(PLATFORM_UI_TESTDATA) / name);
  EXPECT_TRUE(r.ok) << r.message;
  tw.simulate_click({900, 24});
  EXPECT_EQ(t.app().read(h.root()).clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, DemoGolden, ::testing::Values(1.f, 2.f));

}  // namespace
