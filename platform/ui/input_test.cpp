// Input dispatch: mouse phases and propagation, focus and tab order, key
// contexts and binding precedence, key phases, wheel scrolling, hover,
// tooltips and pressed moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/keymap.h"
#include "platform/ui/root_testing.h"

namespace platform::ui {
namespace input_test {
PLATFORM_UI_ACTIONS(test_editor, Tab, Undo, Redo, Cancel)
PLATFORM_UI_ACTIONS(test_board, Ignore)
}  // namespace input_test

namespace {

using namespace std::chrono_literals;
using namespace input_test;

TEST(Keystrokes, ParseTable) {
  struct Case {
    const char* text;
    bool ok;
    Modifiers mods;
    const char* key;
  };
  const Case cases[] = {
      {"secondary-f", true, {true, false, false, false}, "f"},
      {"secondary-shift-g", true, {true, false, true, false}, "g"},
      {"ctrl-shift-left", true, {true, false, true, false}, "left"},
      {"alt-enter", true, {false, true, false, false}, "enter"},
      {"super-f12", true, {false, false, false, true}, "f12"},
      {"ctrl--", true, {true, false, false, false}, "-"},
      {"-", true, {}, "-"},
      {"shift-insert", true, {false, false, true, false}, "insert"},
      {"hyper-a", false, {}, ""},
      {"secondary-A", false, {}, ""},
      {"secondary-enterr", false, {}, ""},
      {"a b", false, {}, ""},
      {"", false, {}, ""},
  };
  for (const Case& c : cases) {
    auto k = Keystroke::parse(c.text);
    ASSERT_EQ(k.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(k->modifiers, c.mods) << c.text;
    EXPECT_EQ(k->key, c.key) << c.text;
  }
  EXPECT_EQ(Keystroke::parse("hyper-a").error().message, "unknown modifier \"hyper\" in keystroke \"hyper-a\"");
}

TEST(Keymap, InnermostContextWinsThenLaterRegistration) {
  Keymap km;
  std::vector<KeyBinding> group;
  group.push_back(KeyBinding::make<Tab>("tab", "TestEditor"));
  group.push_back(KeyBinding::make<Ignore>("tab", "TestBoard"));
  group.push_back(KeyBinding::make<Undo>("secondary-z"));
  group.push_back(KeyBinding::make<Redo>("secondary-shift-z", "TestEditor"));
  group.push_back(KeyBinding::make<Redo>("secondary-y", "TestEditor"));
  km.add(std::move(group));
  std::vector<KeyBinding> later;
  later.push_back(KeyBinding::make<Cancel>("secondary-z"));
  km.add(std::move(later));

  auto names = [&](const char* key, std::vector<std::string> path) {
    std::vector<std::string> out;
    for (const Action* a : km.actions_for(*Keystroke::parse(key), path)) out.emplace_back(a->name());
    return out;
  };
  EXPECT_EQ(names("tab", {"", "TestEditor"}), std::vector<std::string>{"test_editor::Tab"});
  // The board inside the editor: the board is innermost.
  EXPECT_EQ(names("tab", {"", "TestEditor", "", "TestBoard"}),
            (std::vector<std::string>{"test_board::Ignore", "test_editor::Tab"}));
  EXPECT_TRUE(names("tab", {""}).empty());
  // Same rank: the later registration first.
  EXPECT_EQ(names("secondary-z", {""}), (std::vector<std::string>{"test_editor::Cancel", "test_editor::Undo"}));
  // Modifiers must match exactly.
  EXPECT_TRUE(names("shift-tab", {"TestEditor"}).empty());
  EXPECT_EQ(names("secondary-y", {"TestEditor"}), std::vector<std::string>{"test_editor::Redo"});
  EXPECT_EQ(km.keystrokes_for(typeid(Redo)).size(), 2u);
  EXPECT_TRUE(ActionRegistry::instance().build("test_editor::Undo").has_value());
  EXPECT_FALSE(ActionRegistry::instance().build("test_editor::Nope").has_value());
}

TEST(KeyBindingDeath, BadTextIsFatal) {
  EXPECT_DEATH(KeyBinding::make<Tab>("secondary-banana", "TestEditor"), "unknown key");
  EXPECT_DEATH(KeyBinding::make<Tab>("tab", "Test Editor"), "bad key context");
}

// Nested boxes a ⊃ b ⊃ c at the same place, each recording its listeners.
struct Nest {
  std::vector<std::string> log;
  std::string stop_at;
  AnyElement build(const FocusHandle* focus_c) {
    auto box = [&](const std::string& name) {
      return div()
          .id(element_id(name))
          .size_full()
          .capture_any_mouse_down([this, name](const MouseDownEvent&, Window& w, App&) {
            log.push_back("capture " + name);
            if (stop_at == "capture " + name) w.stop_propagation();
          })
          .on_mouse_down(MouseButton::Left,
                         [this, name](const MouseDownEvent&, Window& w, App&) {
                           log.push_back("bubble " + name);
                           if (stop_at == "bubble " + name) w.stop_propagation();
                         })
          .capture_key_down([this, name](const KeyDownEvent&, Window& w, App&) {
            log.push_back("key capture " + name);
            if (stop_at == "key capture " + name) w.stop_propagation();
          })
          .on_key_down([this, name](const KeyDownEvent&, Window& w, App&) {
            log.push_back("key bubble " + name);
            if (stop_at == "key bubble " + name) w.stop_propagation();
          });
    };
    Div c = box("c").key_context("TestBoard").on_action<Ignore>([this](const Ignore&, Window&, App&) {
      log.push_back("action c");
    });
    if (focus_c) std::move(c).track_focus(*focus_c);
    return box("a").key_context("TestEditor").on_action<Tab>([this](const Tab&, Window&, App&) {
      log.push_back("action a");
    }).child(box("b").child(std::move(c)));
  }
};

TEST(MouseDispatch, CaptureRootFirstThenBubbleInnermostFirstAndStopEndsIt) {
  TestAppContext t;
  Nest nest;
  auto [h, tw] = open_test_root(t, [&](Window&) { return nest.build(nullptr); });
  tw.simulate_mouse_down({10, 10});
  EXPECT_EQ(nest.log, (std::vector<std::string>{"capture a", "capture b", "capture c", "bubble c", "bubble b",
                                                "bubble a"}));
  for (const char* stop : {"capture b", "bubble b"}) {
    nest.log.clear();
    nest.stop_at = stop;
    t.run_until_parked();
    tw.simulate_mouse_down({10, 10});
    EXPECT_EQ(nest.log.back(), stop);
    EXPECT_EQ(nest.log.size(), std::string(stop) == "capture b" ? 2u : 5u);
  }
}

TEST(KeyDispatch, PhasesContextsAndConsumption) {
  TestAppContext t;
  Nest nest;
  FocusHandle focus_c;
  auto [h, tw] = open_test_root(t, [&](Window&) { return nest.build(&focus_c); });
  std::vector<KeyBinding> b;
  b.push_back(KeyBinding::make<Tab>("tab", "TestEditor"));
  b.push_back(KeyBinding::make<Ignore>("tab", "TestBoard"));
  b.push_back(KeyBinding::make<Cancel>("escape", "TestEditor"));  // no listener anywhere
  bind_keys(t.app(), std::move(b));
  Window& w = tw.window();

  // A press focuses the innermost focusable element.
  tw.simulate_mouse_down({10, 10});
  EXPECT_TRUE(focus_c.is_focused(w));
  t.run_until_parked();
  EXPECT_EQ(w.key_context_path(), (std::vector<std::string>{"", "TestEditor", "", "TestBoard"}));

  nest.log.clear();
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("tab")}));
  EXPECT_EQ(nest.log, (std::vector<std::string>{"key capture a", "key capture b", "key capture c", "action c"}));

  // An action nobody handles falls through to the bubble listeners.
  nest.log.clear();
  EXPECT_FALSE(w.dispatch(KeyDownEvent{*Keystroke::parse("escape")}));
  EXPECT_EQ(nest.log, (std::vector<std::string>{"key capture a", "key capture b", "key capture c", "key bubble c",
                                                "key bubble b", "key bubble a"}));

  // A capture listener that stops the key consumes it before any binding.
  nest.log.clear();
  nest.stop_at = "key capture b";
  t.run_until_parked();
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("tab")}));
  EXPECT_EQ(nest.log, (std::vector<std::string>{"key capture a", "key capture b"}));

  // Without focus the path is the root: no context, no binding.
  nest.stop_at.clear();
  w.blur();
  t.run_until_parked();
  nest.log.clear();
  EXPECT_FALSE(w.dispatch(KeyDownEvent{*Keystroke::parse("tab")}));
  EXPECT_TRUE(nest.log.empty());
}

TEST(Focus, TabOrderListenersAndContainment) {
  TestAppContext t;
  FocusHandle outer, a, b, c;
  c.tab_index(0);  // indexed stops come first
  FocusHandle skip;
  skip.tab_stop(false);
  auto [h, tw] = open_test_root(t, [&](Window&) {
    return AnyElement(div().track_focus(outer).flex_col().child(div().track_focus(a).h(px(10))).child(
        div().track_focus(b).h(px(10))).child(div().track_focus(skip).h(px(10))).child(div().track_focus(c).h(px(10))));
  });
  Window& w = tw.window();
  std::vector<std::string> log;
  Subscription s1 = w.on_focus(a, [&](Window&, App&) { log.push_back("focus a"); });
  Subscription s2 = w.on_blur(a, [&](Window&, App&) { log.push_back("blur a"); });
  tw.capture();
  w.focus_next();
  EXPECT_TRUE(c.is_focused(w));
  w.focus_next();
  EXPECT_TRUE(outer.is_focused(w));
  w.focus_next();
  EXPECT_TRUE(a.is_focused(w));
  w.focus_next();
  EXPECT_TRUE(b.is_focused(w));
  w.focus_next();  // skips `skip`, wraps
  EXPECT_TRUE(c.is_focused(w));
  w.focus_prev();
  EXPECT_TRUE(b.is_focused(w));
  EXPECT_EQ(log, (std::vector<std::string>{"focus a", "blur a"}));
  t.run_until_parked();
  EXPECT_TRUE(outer.contains_focused(w));
  EXPECT_FALSE(a.contains_focused(w));
}

TEST(ScrollWheel, ScrollsTheInnermostContainerThatCanMoveThenTheOuter) {
  TestAppContext t;
  ScrollHandle outer, inner;
  auto [h, tw] = open_test_root(t, [&](Window&) {
    return AnyElement(div().id(element_id("outer")).track_scroll(outer).overflow_y_scroll().size_full().flex_col().child(
        div().id(element_id("inner")).track_scroll(inner).overflow_y_scroll().h(px(50)).flex_shrink_0().flex_col().child(
            div().h(px(80)).flex_shrink_0())).child(div().h(px(200)).flex_shrink_0()));
  });
  tw.capture();
  EXPECT_EQ(inner.max_offset().y, 30);
  EXPECT_EQ(outer.max_offset().y, 150);
  Window& w = tw.window();
  // One line down (rem 16 px) over the inner container.
  w.dispatch(ScrollWheelEvent{{10, 10}, {ScrollDelta::Kind::Lines, {0, -1}}, {}, TouchPhase::Moved});
  EXPECT_EQ(inner.offset().y, 16);
  EXPECT_EQ(outer.offset().y, 0);
  w.dispatch(ScrollWheelEvent{{10, 10}, {ScrollDelta::Kind::Pixels, {0, -500}}, {}, TouchPhase::Moved});
  EXPECT_EQ(inner.offset().y, 30);  // clamped
  EXPECT_EQ(outer.offset().y, 0);
  // At its limit the inner one passes the wheel on.
  w.dispatch(ScrollWheelEvent{{10, 10}, {ScrollDelta::Kind::Pixels, {0, -40}}, {}, TouchPhase::Moved});
  EXPECT_EQ(outer.offset().y, 40);
  // The inner container moved up with the outer one: y 5 is still over it.
  w.dispatch(ScrollWheelEvent{{10, 5}, {ScrollDelta::Kind::Pixels, {0, 1000}}, {}, TouchPhase::Ended});
  EXPECT_EQ(inner.offset().y, 0);
  EXPECT_EQ(outer.offset().y, 40);  // the inner one took it
}

TEST(Hover, EnterLeaveTooltipAfterRestAndPressedMoveOutside) {
  TestAppContext t;
  std::vector<std::string> log;
  bool tooltip_painted = false;
  std::vector<Point> drags;
  auto [h, tw] = open_test_root(t, [&](Window&) {
    return AnyElement(div().size_full().child(
        div()
            .id(element_id("target"))
            .w(px(50))
            .h(px(50))
            .on_hover([&](bool on, Window&, App&) { log.push_back(on ? "enter" : "leave"); })
            .tooltip([&](Window&, App&) {
              return AnyElement(canvas(nullptr, [&](Bounds, Window&, App&) { tooltip_painted = true; }).w(px(30)).h(
                  px(10)));
            })
            .on_pressed_move([&](const MouseMoveEvent& e, Window&, App&) { drags.push_back(e.position); })));
  });
  tw.capture();
  tw.simulate_mouse_move({10, 10});
  EXPECT_EQ(log, std::vector<std::string>{"enter"});
  t.run_until_parked();
  EXPECT_FALSE(tooltip_painted);
  t.advance_clock(499ms);
  EXPECT_FALSE(tooltip_painted);
  t.advance_clock(1ms);
  EXPECT_TRUE(tooltip_painted);
  tw.simulate_mouse_move({100, 80});
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));
  tooltip_painted = false;
  t.run_until_parked();
  EXPECT_FALSE(tooltip_painted);

  tw.simulate_mouse_down({10, 10});
  tw.simulate_mouse_move({120, 90}, MouseButton::Left);
  tw.simulate_mouse_up({120, 90});
  tw.simulate_mouse_move({130, 90}, std::nullopt);
  EXPECT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].x, 120);
}

}  // namespace
}  // namespace platform::ui
