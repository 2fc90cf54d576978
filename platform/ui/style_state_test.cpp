// Paint-time style states (hover, active, group hover), cursors, anchored
// placement, and what the window keeps between frames (text layouts,
// renderer caches under their caps).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/root_testing.h"

namespace platform::ui {
namespace {

std::uint32_t rgb_of(Hsla c) { return c.to_rgba() >> 8; }

TEST(StyleStates, HoverActiveAndGroupHoverRepaintWithoutMovingAnything) {
  TestAppContext t;
  auto [h, tw] = open_test_root(t, [](Window&) {
    return AnyElement(div().size_full().child(
        div().id(element_id("card")).group("card").flex().w(px(100)).h(px(40)).bg(rgb(0xffffff))
            .text_color(rgb(0x000000))
            .hover([](StyleRefinement& s) { s.bg(rgb(0xff0000)).text_color(rgb(0x0000ff)); })
            .active([](StyleRefinement& s) { s.bg(rgb(0x00ff00)); })
            .child(div().w(px(20)).h(px(20)).bg(rgb(0x808080))
                       .group_hover("card", [](StyleRefinement& s) { s.bg(rgb(0xffff00)); }))
            .child(text("label"))));
  });
  struct Frame {
    std::uint32_t card, icon, text;
    Bounds card_bounds;
  };
  auto frame = [&] {
    const Scene& scene = tw.scene();
    auto quads = scene.all<QuadPrimitive>();
    auto texts = scene.all<TextPrimitive>();
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_EQ(texts.size(), 1u);
    return Frame{rgb_of(quads[0]->background.color), rgb_of(quads[1]->background.color), rgb_of(texts[0]->color),
                 quads[0]->bounds};
  };
  const Frame idle = frame();
  EXPECT_EQ(idle.card, 0xffffffu);
  EXPECT_EQ(idle.icon, 0x808080u);
  EXPECT_EQ(idle.text, 0x000000u);

  tw.simulate_mouse_move({60, 30});  // over the card, beside the icon
  Frame hovered = frame();
  EXPECT_EQ(hovered.card, 0xff0000u);
  EXPECT_EQ(hovered.icon, 0xffff00u);  // its group is hovered
  EXPECT_EQ(hovered.text, 0x0000ffu);  // text colour cascades at paint
  EXPECT_EQ(hovered.card_bounds, idle.card_bounds);

  tw.simulate_mouse_down({60, 30});
  EXPECT_EQ(frame().card, 0x00ff00u);  // active wins over hover
  tw.simulate_mouse_move({150, 80});   // dragged off, still held
  Frame held = frame();
  EXPECT_EQ(held.card, 0x00ff00u);
  EXPECT_EQ(held.icon, 0x808080u);
  tw.simulate_mouse_up({150, 80});
  EXPECT_EQ(frame().card, 0xffffffu);
}

TEST(StyleStates, ActiveNeedsAnElementId) {
  EXPECT_DEATH((void)div().active([](StyleRefinement&) {}), "active styles need an element id");
}

TEST(Cursor, TopmostHoveredElementChoosesTheCursor) {
  TestAppContext t;
  auto [h, tw] = open_test_root(t, [](Window&) {
    return AnyElement(div().size_full().child(
        div().w(px(100)).h(px(50)).cursor_pointer().child(div().w(px(20)).h(px(20)).cursor(CursorStyle::IBeam))));
  });
  struct Case {
    Point at;
    CursorStyle expected;
  };
  for (const Case& c : {Case{{10, 10}, CursorStyle::IBeam}, Case{{60, 10}, CursorStyle::PointingHand},
                        Case{{150, 80}, CursorStyle::Arrow}, Case{{10, 10}, CursorStyle::IBeam}}) {
    tw.simulate_mouse_move(c.at);
    tw.scene();
    EXPECT_EQ(tw.window().cursor_style(), c.expected) << c.at.x << "," << c.at.y;
  }
}

TEST(Anchored, CornerOffsetModeAndFitting) {
  const Size vp{400, 300};
  const Size menu{100, 80};
  struct Case {
    const char* name;
    Anchored anchored;
    Point laid_out;
    Point expected;
  };
  std::vector<Case> cases;
  cases.push_back({"top-left at the position", anchored().position({50, 60}), {0, 0}, {50, 60}});
  cases.push_back({"bottom-right corner at the position", anchored().position({200, 200}).anchor(Corner::BottomRight),
                   {0, 0}, {100, 120}});
  cases.push_back({"offset moves the anchor point", anchored().position({50, 60}).offset({5, -10}), {0, 0}, {55, 50}});
  cases.push_back({"local mode is relative to the layout position",
                   anchored().position({10, 20}).position_mode(AnchoredPositionMode::Local), {30, 40}, {40, 60}});
  cases.push_back({"no position: where layout put it", anchored().anchor(Corner::TopRight), {150, 40}, {50, 40}});
  cases.push_back({"switch flips a menu overflowing right and bottom", anchored().position({350, 250}).switch_anchor(),
                   {0, 0}, {250, 170}});
  cases.push_back({"switch leaves a fitting menu alone", anchored().position({10, 10}).switch_anchor(), {0, 0},
                   {10, 10}});
  cases.push_back({"snap slides it inside with the margin", anchored().position({350, 250}).snap_to_window_with_margin(8),
                   {0, 0}, {292, 212}});
  cases.push_back({"snap on the top-left edge", anchored().position({-30, -5}).snap_to_window(), {0, 0}, {0, 0}});
  for (const Case& c : cases) {
    EXPECT_EQ(c.anchored.place(c.laid_out, menu, vp), c.expected) << c.name;
  }
}

TEST(TextLayouts, UnchangedFramesReuseLayoutsAndUnusedOnesAreDropped) {
  TestAppContext t;
  std::string label = "Kept from one frame to the next";
  auto [h, tw] = open_test_root(t, [&](Window&) {
    return AnyElement(div().flex().size_full().child(div().w(px(120)).child(text(label))).child(text("second")));
  });
  tw.capture();
  TextLayoutCache& cache = tw.window().text_layouts();
  const std::size_t first = cache.layouts_built();
  EXPECT_GT(first, 0u);
  tw.window().refresh();
  tw.capture();
  EXPECT_EQ(cache.layouts_built(), first);  // nothing changed: nothing laid out again
  std::weak_ptr<const TextLayout> old = tw.scene().all<TextPrimitive>()[0]->layout;
  label = "Changed";
  tw.window().refresh();
  tw.capture();
  EXPECT_GT(cache.layouts_built(), first);
  EXPECT_EQ(tw.scene().all<TextPrimitive>()[0]->layout->text(), "Changed");
  EXPECT_TRUE(old.expired());  // not used in the last frame: dropped
}

std::shared_ptr<RenderImage> solid_image(int side) {
  ImageFrame f;
  f.width = f.height = side;
  f.bgra.assign(static_cast<std::size_t>(side) * side * 4, 0xff);
  std::vector<ImageFrame> frames;
  frames.push_back(std::move(f));
  return std::make_shared<RenderImage>(std::move(frames));
}

TEST(RenderCaches, ImagesStayWithinTheEntryAndByteCaps) {
  TestAppContext t;
  std::vector<std::shared_ptr<RenderImage>> images = {solid_image(16), solid_image(16), solid_image(16)};
  std::size_t shown = 0;
  auto [h, tw] = open_test_root(t, [&](Window&) {
    return AnyElement(div().size_full().child(img(images[shown]).w(px(16)).h(px(16))));
  });
  RenderCacheLimits limits;
  limits.images = 2;
  tw.window().set_render_cache_limits(limits);
  for (shown = 0; shown < images.size(); ++shown) {
    tw.window().refresh();
    tw.capture();
  }
  RendererStats s = tw.window().renderer_stats();
  EXPECT_EQ(s.image_cache_entries, 2u);
  EXPECT_EQ(s.image_cache_bytes, 2u * 16 * 16 * 4);
  limits.image_bytes = 16 * 16 * 4;  // room for one
  tw.window().set_render_cache_limits(limits);
  s = tw.window().renderer_stats();
  EXPECT_EQ(s.image_cache_entries, 1u);
  // The one kept is the most recently drawn, and drawing it again is a hit.
  shown = 2;
  tw.window().refresh();
  tw.capture();
  EXPECT_EQ(tw.window().renderer_stats().image_cache_entries, 1u);
}

}  // namespace
}  // namespace platform::ui
