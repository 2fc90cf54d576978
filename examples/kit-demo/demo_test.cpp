// The kit demo, driven like a person would: pick a note, type into it.
#include <gtest/gtest.h>

#include "demo_view.h"
#include "platform/kit/root.h"
#include "platform/ui/app_testing.h"
#include "platform/ui/golden_testing.h"

namespace kit_demo {
namespace {

using namespace platform::ui;

TEST(KitDemo, OpeningANoteAndTypingIntoIt) {
  TestAppContext t;
  auto demo = make_demo(t.app());
  auto [h, tw] = t.open_window<platform::kit::Root>({960, 600}, 1, [&](Window& w, App& a) {
    return make_demo_root(w, a, demo);
  });
  t.run_until_parked();
  auto golden = check_golden(tw.capture(), std::filesystem::path(PLATFORM_KIT_TESTDATA) / "kit-demo.png");
  EXPECT_TRUE(golden.ok) << golden.message;

  // Rows are 28 px from y 34 (title bar) + 32 (tab bar) + 2: "Roadmap" is the fifth.
  const float row_y = 34 + 32 + 2 + 28 * 4 + 14;
  tw.simulate_mouse_down({60, row_y}, MouseButton::Left, {}, 1);
  tw.simulate_mouse_down({60, row_y}, MouseButton::Left, {}, 2);
  t.run_until_parked();
  EXPECT_EQ(t.app().read(demo->text_area).title, "Roadmap");

  // Focus the text area by clicking it, then type, compose and commit.
  tw.simulate_click({600, 300});
  t.run_until_parked();
  Window& w = tw.window();
  ASSERT_NE(w.input_handler(), nullptr);
  auto key = [&](const char* k, const char* typed) {
    auto ks = *Keystroke::parse(k);
    if (typed) ks.key_char = typed;
    w.dispatch(KeyDownEvent{ks});
  };
  key("enter", nullptr);
  key("o", "o");
  key("k", "k");
  w.with_input_handler([](PlatformInputHandler& ih) { ih.replace_and_mark_text_in_range(std::nullopt, u"ni", {}); });
  w.with_input_handler([](PlatformInputHandler& ih) { ih.replace_text_in_range(std::nullopt, u"你"); });
  key("backspace", nullptr);
  key("!", "!");
  EXPECT_EQ(t.app().read(demo->text_area).text, "Q1: input and focus\nQ2: the kit\nQ3: the editor\nok!");
}

}  // namespace
}  // namespace kit_demo
