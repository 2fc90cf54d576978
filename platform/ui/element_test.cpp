#include "platform/ui/element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/root_testing.h"

namespace platform::ui {
namespace {

std::pair<WindowHandle<TestRoot>, TestWindow> open(TestAppContext& t, std::function<AnyElement(Window&)> build,
                                                   Size size = {200, 100}, float scale = 1) {
  return open_test_root(t, std::move(build), size, scale);
}

TEST(ElementPhases, MisorderedCallsAreFatal) {
  struct Case {
    const char* message;
    std::function<void(AnyElement&, Window&, App&)> misuse;
  };
  const std::vector<Case> cases = {
      {"must call request_layout only once",
       [](AnyElement& e, Window& w, App& a) { e.request_layout(w, a); e.request_layout(w, a); }},
      {"must call request_layout before prepaint", [](AnyElement& e, Window& w, App& a) { e.prepaint(w, a); }},
      {"must call prepaint before paint",
       [](AnyElement& e, Window& w, App& a) { e.request_layout(w, a); e.paint(w, a); }},
      {"cannot measure after painting",
       [](AnyElement& e, Window& w, App& a) {
         e.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, w, a);
         e.prepaint_at({}, w, a);
         e.paint(w, a);
         e.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, w, a);
       }},
  };
  for (const Case& c : cases) {
    auto misuse = [&] {
      TestAppContext t;
      auto opened = open(t, [](Window&) { return AnyElement(div()); });
      AnyElement e = div().w(px(10)).h(px(10));
      c.misuse(e, opened.second.window(), t.app());
    };
    EXPECT_DEATH(misuse(), c.message);
  }
}

TEST(Hitboxes, TopmostFirstAndOccludingBlocksWhatIsBeneath) {
  TestAppContext t;
  std::vector<std::string> clicks;
  auto [h, tw] = open(t, [&](Window&) {
    auto press = [&](std::string name) {
      return [&clicks, name](const MouseDownEvent&, Window&, App&) { clicks.push_back(name); };
    };
    return AnyElement(div().size_full().relative().on_mouse_down(MouseButton::Left, press("root"))
        .child(div().absolute().left(px(0)).top(px(0)).w(px(100)).h(px(100))
                   .on_mouse_down(MouseButton::Left, press("left")))
        .child(div().absolute().left(px(50)).top(px(0)).w(px(100)).h(px(100)).occlude()
                   .on_mouse_down(MouseButton::Left, press("over"))
                   .child(div().w(px(20)).h(px(20)).on_mouse_down(MouseButton::Left, press("inner")))));
  });
  tw.capture();
  EXPECT_EQ(tw.window().hitboxes_at({10, 10}).size(), 2u);  // left, root
  EXPECT_EQ(tw.window().hitboxes_at({60, 10}).size(), 2u);  // inner, over (occludes left and root)
  tw.simulate_mouse_move({60, 10});
  tw.simulate_mouse_down({60, 10});
  EXPECT_EQ(clicks, (std::vector<std::string>{"inner", "over"}));  // bubble: innermost first
  clicks.clear();
  tw.simulate_mouse_move({10, 50});
  tw.simulate_mouse_down({10, 50});
  EXPECT_EQ(clicks, (std::vector<std::string>{"left", "root"}));
}

TEST(Hitboxes, ClickNeedsPressAndReleaseInside) {
  TestAppContext t;
  int clicks = 0;
  auto [h, tw] = open(t, [&](Window&) {
    return AnyElement(div().size_full().child(
        div().id(element_id("button")).w(px(50)).h(px(20)).on_click([&](const MouseUpEvent&, Window&, App&) { ++clicks; })));
  });
  tw.capture();
  tw.simulate_click({10, 10});
  EXPECT_EQ(clicks, 1);
  tw.simulate_mouse_move({10, 10});
  tw.simulate_mouse_down({10, 10});
  tw.simulate_mouse_move({100, 60});
  tw.simulate_mouse_up({100, 60});
  EXPECT_EQ(clicks, 1);
}

TEST(Deferred, PaintsAfterTheTreeInPriorityOrder) {
  TestAppContext t;
  auto [h, tw] = open(t, [&](Window&) {
    auto box = [](std::uint32_t c) { return div().w(px(10)).h(px(10)).bg(rgb(c)); };
    return AnyElement(div().flex().size_full()
        .child(deferred(box(0x0000ff)).with_priority(150))
        .child(deferred(box(0x00ff00)).with_priority(120))
        .child(box(0xff0000))
        .child(deferred(anchored().position({150, 80}).snap_to_window_with_margin(8).child(box(0xffff00)))
                   .with_priority(3)));
  });
  const Scene& scene = tw.scene();
  auto quads = scene.all<QuadPrimitive>();
  ASSERT_EQ(quads.size(), 4u);
  std::vector<std::uint32_t> order;
  for (auto* q : quads) order.push_back(q->background.color.to_rgba() >> 8);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0xff0000, 0xffff00, 0x00ff00, 0x0000ff}));
  EXPECT_EQ(quads[1]->bounds.origin, (Point{150, 80}));  // inside the 8 px margin already
  EXPECT_EQ(quads[2]->bounds.origin, (Point{10, 0}));    // deferred keeps its place in the flow
}

TEST(ElementState, KeptAcrossFramesUnderTheGlobalIdAndDroppedWhenUnused) {
  TestAppContext t;
  bool show = true;
  std::vector<int> seen;
  struct Probe : Element {
    std::vector<int>* seen;
    std::optional<ElementId> id() const override { return element_id("probe", 3); }
    LayoutId request_layout(const GlobalElementId*, Window& w, App&) override { return w.request_layout({}, {}); }
    void prepaint(const GlobalElementId* gid, Bounds, Window& w, App&) override {
      EXPECT_EQ(to_string(*gid), "list/probe[3]");
      seen->push_back(w.with_element_state<int>(*gid, [](std::optional<int> prev) {
        int n = prev.value_or(0) + 1;
        return std::pair{n, n};
      }));
    }
    void paint(const GlobalElementId*, Bounds, Window&, App&) override {}
  };
  auto [h, tw] = open(t, [&](Window&) {
    Probe p;
    p.seen = &seen;
    auto d = div().id(element_id("list"));
    if (show) d.child(std::move(p));
    return AnyElement(std::move(d));
  });
  tw.capture();
  tw.window().refresh();
  tw.capture();
  show = false;
  tw.window().refresh();
  tw.capture();
  show = true;
  tw.window().refresh();
  tw.capture();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

TEST(Views, NotifyRedrawsTheWindowThatRenderedTheView) {
  TestAppContext t;
  struct Label {
    std::string s = "one";
    AnyElement render(Window&, Context<Label>&) { return text(s); }
  };
  Entity<Label> label;
  auto [h, tw] = open(t, [&](Window&) { return AnyElement(div().child(view(label))); });
  label = t.app().new_entity<Label>([](Context<Label>&) { return Label{}; });
  tw.window().refresh();
  tw.capture();
  EXPECT_FALSE(tw.window().is_dirty());
  t.app().update(label, [](Label& l, Context<Label>& cx) {
    l.s = "two";
    cx.notify();
  });
  EXPECT_TRUE(tw.window().is_dirty());
  auto texts = tw.scene().all<TextPrimitive>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->layout->text(), "two");
}

}  // namespace
}  // namespace platform::ui
