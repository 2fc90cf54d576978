// examples/ui-demo/demo_view.h — the demo window's root view: a flex
// layout with a header, text, an image and a shadowed card.
#pragma once

#include "platform/ui/elements.h"

namespace ui_demo {

struct DemoView {
  int clicks = 0;
  platform::ui::AnyElement render(platform::ui::Window& window, platform::ui::Context<DemoView>& cx);
};

}  // namespace ui_demo
