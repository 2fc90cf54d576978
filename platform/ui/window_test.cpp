// Window states, activation observers, animation frames, next-frame
// callbacks, and the app's quit path (handlers, quit wait, run loop).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/app_testing.h"
#include "platform/ui/async_app.h"
#include "platform/ui/elements.h"
#include "platform/ui/executor_qt.h"
#include "platform/ui/root_testing.h"

namespace platform::ui {
namespace {

using namespace std::chrono_literals;

TEST(WindowStates, ActivationMovesBetweenWindowsAndObserversHearIt) {
  TestAppContext t;
  auto [h1, w1] = open_test_root(t, [](Window&) { return AnyElement(div()); });
  auto [h2, w2] = open_test_root(t, [](Window&) { return AnyElement(div()); });
  std::vector<std::string> heard;
  Subscription s1 = w1.window().observe_activation([&](Window& w, App&) {
    heard.push_back(std::string("w1 ") + (w.is_active() ? "on" : "off"));
  });
  struct Watcher {
    int changes = 0;
  };
  auto watcher = t.app().new_entity<Watcher>([](Context<Watcher>&) { return Watcher{}; });
  Subscription s2 = w2.window().observe_activation<Watcher>(
      watcher, [](Watcher& v, Window&, Context<Watcher>&) { ++v.changes; });

  w1.window().activate();
  w2.window().activate();
  EXPECT_FALSE(w1.window().is_active());
  EXPECT_TRUE(w2.window().is_active());
  EXPECT_EQ(heard, (std::vector<std::string>{"w1 on", "w1 off"}));
  EXPECT_EQ(t.app().read(watcher).changes, 1);

  // A dropped subscription, and one whose entity is gone, hear nothing more.
  s1.reset();
  watcher = {};
  t.app().flush_effects();
  w1.window().activate();
  EXPECT_EQ(heard.size(), 2u);

  w1.window().minimize();
  EXPECT_TRUE(w1.window().is_minimized());
  w1.window().activate();  // restores
  EXPECT_FALSE(w1.window().is_minimized());
  w1.window().toggle_fullscreen();
  EXPECT_TRUE(w1.window().is_fullscreen());
  w1.window().toggle_fullscreen();
  EXPECT_FALSE(w1.window().is_fullscreen());
}

TEST(AnimationFrames, OneFramePerIntervalWhileRequestedAndNextFrameCallbacksRunFirst) {
  TestAppContext t;
  int frames = 0;
  std::vector<std::string> order;
  auto [h, tw] = open_test_root(t, [&](Window&) {
    order.push_back("render");
    return AnyElement(canvas(nullptr, [&](Bounds, Window& w, App&) {
      ++frames;
      if (frames < 3) w.request_animation_frame();
    }).size_full());
  });
  t.run_until_parked();
  EXPECT_EQ(frames, 1);  // waiting for the next frame does not spin
  t.advance_clock(10ms);
  EXPECT_EQ(frames, 1);
  t.advance_clock(7ms);
  EXPECT_EQ(frames, 2);
  t.advance_clock(17ms);
  EXPECT_EQ(frames, 3);
  t.advance_clock(100ms);
  EXPECT_EQ(frames, 3);  // no longer requested

  order.clear();
  tw.window().on_next_frame([&](Window&, App&) {
    order.push_back("next frame");
    tw.window().on_next_frame([&](Window&, App&) { order.push_back("frame after"); });
  });
  t.run_until_parked();
  EXPECT_EQ(order, (std::vector<std::string>{"next frame", "render", "frame after", "render"}));
}

Task<void> wait_then(std::chrono::milliseconds d, bool* done) {
  auto slept = co_await timer(d);
  if (slept) *done = true;
}

TEST(Quit, WaitsForHandlersAtMostTheQuitWait) {
  struct Case {
    const char* name;
    std::chrono::milliseconds handler_takes;
    std::chrono::milliseconds quit_wait;
    std::chrono::milliseconds quits_after;
    bool handler_finished;
  };
  for (const Case& c : {Case{"handler finishes first", 50ms, 100ms, 50ms, true},
                        Case{"quit wait cuts a slow handler short", 10s, 100ms, 100ms, false}}) {
    TestAppContext t;
    App& app = t.app();
    app.set_quit_wait(c.quit_wait);
    bool finished = false, dropped_ran = false;
    Subscription kept = app.on_app_quit([&](App&) { return wait_then(c.handler_takes, &finished); });
    {
      Subscription dropped = app.on_app_quit([&](App&) { return wait_then(0ms, &dropped_ran); });
    }
    app.quit();
    app.quit();  // once only
    t.run_until_parked();  // the handlers start now
    EXPECT_TRUE(app.is_quitting()) << c.name;
    t.advance_clock(c.quits_after - 1ms);
    EXPECT_FALSE(app.has_quit()) << c.name;
    t.advance_clock(1ms);
    EXPECT_TRUE(app.has_quit()) << c.name;
    EXPECT_EQ(finished, c.handler_finished) << c.name;
    EXPECT_FALSE(dropped_ran) << c.name;
  }
}

TEST(Quit, ClosingTheLastWindowQuitsInThatMode) {
  TestAppContext t;
  App& app = t.app();
  app.set_quit_mode(QuitMode::LastWindowClosed);
  auto [h1, w1] = open_test_root(t, [](Window&) { return AnyElement(div()); });
  auto [h2, w2] = open_test_root(t, [](Window&) { return AnyElement(div()); });
  app.windows().close(h1.window_id());
  EXPECT_FALSE(app.is_quitting());
  app.windows().close(h2.window_id());
  EXPECT_TRUE(app.has_quit());
  EXPECT_FALSE(h2.update(app, [](TestRoot&, Window&, Context<TestRoot>&) {}).has_value());  // "window not found"
}

TEST(Quit, RunReturnsOnceTheQtLoopQuits) {
  ensure_test_platform();
  QtMainExecutor main_thread;
  App app(main_thread, main_thread);
  bool handler_ran = false;
  Subscription s = app.on_app_quit([&](App&) { return wait_then(5ms, &handler_ran); });
  int code = app.run([](App& a) { a.quit(); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(handler_ran);
  EXPECT_TRUE(app.has_quit());
}

}  // namespace
}  // namespace platform::ui
