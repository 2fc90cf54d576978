// platform/kit/component.h — kit views that are built fresh each frame from
// their settings: an element that, at layout time, builds the element tree
// it stands for (it may read the theme then) and hands the phases on.
#pragma once

#include "platform/ui/element.h"
#include "platform/ui/window.h"

namespace platform::kit {

namespace ui = platform::ui;
using platform::ui::AnyElement;
using platform::ui::App;
using platform::ui::Bounds;
using platform::ui::GlobalElementId;
using platform::ui::LayoutId;
using platform::ui::Window;

class Component : public platform::ui::Element {
 public:
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override {
    built_ = build(window, app);
    return built_.request_layout(window, app);
  }
  void prepaint(const GlobalElementId*, Bounds, Window& window, App& app) override { built_.prepaint(window, app); }
  void paint(const GlobalElementId*, Bounds, Window& window, App& app) override { built_.paint(window, app); }

 protected:
  virtual AnyElement build(Window& window, App& app) = 0;

 private:
  AnyElement built_;
};

}  // namespace platform::kit
