// platform/ui/root_testing.h — tests only: a root view whose render is a
// callback, so each test builds its own element tree in a hidden window.
#pragma once

#include <functional>
#include <utility>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"

namespace platform::ui {

struct TestRoot {
  std::function<AnyElement(Window&)> build;
  AnyElement render(Window& w, Context<TestRoot>&) { return build(w); }
};

inline std::pair<WindowHandle<TestRoot>, TestWindow> open_test_root(TestAppContext& t,
                                                                    std::function<AnyElement(Window&)> build,
                                                                    Size size = {200, 100}, float scale = 1) {
  return t.open_window<TestRoot>(size, scale, [&](Window&, App& app) {
    return app.new_entity<TestRoot>([&](Context<TestRoot>&) { return TestRoot{build}; });
  });
}

}  // namespace platform::ui
