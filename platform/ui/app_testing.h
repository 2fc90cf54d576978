// platform/ui/app_testing.h — the headless test harness (platform_ui_testing).
//
// TestAppContext owns an App whose foreground and background executors are
// one ManualExecutor with a virtual clock, so tasks and timers run only when
// the test says so. It starts Qt's offscreen platform once per process with a
// fontconfig file that sees only the fonts the project installs (DejaVu Sans
// and Noto Sans CJK), so pictures are the same on every machine.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/async/manual_executor_testing.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace platform::ui {

// Starts the Qt application for tests (idempotent).
void ensure_test_platform();

class TestWindow {
 public:
  explicit TestWindow(Window& window) : window_(&window) {}
  Window& window() { return *window_; }
  // Draws if anything changed and returns the frame's pixels.
  Window::Picture capture();
  const Scene& scene();
  void simulate_mouse_down(Point p, MouseButton b = MouseButton::Left, Modifiers m = {}, int click_count = 1);
  void simulate_mouse_up(Point p, MouseButton b = MouseButton::Left, Modifiers m = {}, int click_count = 1);
  void simulate_mouse_move(Point p, std::optional<MouseButton> pressed = std::nullopt, Modifiers m = {});
  void simulate_click(Point p, MouseButton b = MouseButton::Left, Modifiers m = {});

 private:
  Window* window_;
};

class TestAppContext {
 public:
  TestAppContext();
  ~TestAppContext();
  App& app() { return *app_; }
  platform::async::ManualExecutor& executor() { return executor_; }

  // Runs every queued job, then redraws windows that changed.
  void run_until_parked();
  // Moves the virtual clock, firing due timers, then runs until parked.
  void advance_clock(platform::async::Duration d);

  // A hidden window of `size` at `scale` whose root view `build` creates.
  template <class V, class F>
  std::pair<WindowHandle<V>, TestWindow> open_window(Size size, float scale, F&& build) {
    WindowOptions o;
    o.bounds = Bounds{{0, 0}, size};
    o.show = false;
    o.scale_factor = scale;
    auto handle = platform::ui::open_window<V>(*app_, o, std::forward<F>(build));
    return {handle, TestWindow(*handle.window(*app_))};
  }

 private:
  platform::async::ManualExecutor executor_;
  std::unique_ptr<App> app_;
};

}  // namespace platform::ui
