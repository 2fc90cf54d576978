#include "platform/ui/renderer_qt.h"

#include "platform/base/format.h"
#include "platform/ui/window_qt.h"

#include <gtest/gtest.h>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/golden_testing.h"

namespace platform::ui {
namespace {

struct Root {
  std::function<AnyElement()> build;
  AnyElement render(Window&, Context<Root>&) { return build(); }
};

std::shared_ptr<RenderImage> checker_image() {
  ImageFrame f;
  f.width = f.height = 16;
  f.bgra.resize(16 * 16 * 4);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      std::uint8_t* p = &f.bgra[(y * 16 + x) * 4];
      p[0] = dark ? 200 : 40;  // b
      p[1] = dark ? 60 : 180;  // g
      p[2] = dark ? 30 : 220;  // r
      p[3] = 255;
    }
  }
  std::vector<ImageFrame> frames;
  frames.push_back(std::move(f));
  return std::make_shared<RenderImage>(std::move(frames));
}

AnyElement primitives() {
  auto star = std::make_shared<Path>();
  star->move_to({20, 0}).line_to({32, 38}).line_to({0, 14}).line_to({40, 14}).line_to({8, 38}).close();
  star->set_fill_rule(FillRule::EvenOdd);
  auto zigzag = std::make_shared<Path>();
  zigzag->move_to({0, 30}).line_to({15, 5}).line_to({30, 30}).line_to({45, 5});
  auto icon = std::make_shared<SvgSource>(SvgSource{
      "test/circle", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="black"/><rect x="10" y="4" width="4" height="16" fill="white"/></svg>)"});
  return div().flex().flex_wrap().gap(px(12)).p(px(12)).size_full().bg(rgb(0xf4f4f5))
      .child(div().w(px(60)).h(px(40)).bg(rgb(0x3b82f6)).rounded(Corners{0, 12, 4, 20}))
      .child(div().w(px(60)).h(px(40)).bg(rgb(0xffffff)).border(3).border_color(rgb(0xef4444)).rounded(10))
      .child(div().w(px(60)).h(px(40)).bg(rgb(0xffffff)).border_l(6).border_b(2).border_color(rgb(0x10b981)))
      .child(div().w(px(60)).h(px(40)).bg(white()).rounded(8)
                 .shadow({BoxShadow{hsla(0, 0, 0, 0.35f), {0, 4}, 10, 1, false}}))
      .child(div().w(px(60)).h(px(40)).bg(rgb(0xfde68a)).rounded(8)
                 .shadow({BoxShadow{hsla(0, 0, 0, 0.5f), {2, 2}, 6, 0, true}}))
      .child(div().w(px(60)).h(px(40)).rounded(6)
                 .bg(linear_gradient(90, {rgb(0x8b5cf6), 0}, {rgb(0xf59e0b), 1})))
      .child(canvas(nullptr, [star, zigzag](Bounds b, Window& w, App&) {
               auto placed = std::make_shared<Path>();
               for (const auto& c : star->commands()) {
                 Path::Command m = c;
                 for (auto& p : m.p) p = p + b.origin;
                 if (c.verb == Path::Verb::Move) placed->move_to(m.p[0]);
                 else if (c.verb == Path::Verb::Line) placed->line_to(m.p[0]);
                 else if (c.verb == Path::Verb::Close) placed->close();
               }
               placed->set_fill_rule(FillRule::EvenOdd);
               w.paint_path(placed, rgb(0x0ea5e9));
               auto z = std::make_shared<Path>();
               bool first = true;
               for (const auto& c : zigzag->commands()) {
                 Point p = c.p[0] + b.origin + Point{44, 0};
                 if (first) z->move_to(p); else z->line_to(p);
                 first = false;
               }
               w.paint_stroke(z, StrokeStyle{4, LineCap::Round, LineJoin::Miter, 4}, rgb(0x111827));
             }).w(px(100)).h(px(40)))
      .child(img(checker_image()).w(px(40)).h(px(40)).rounded(10))
      .child(img(checker_image()).grayscale().w(px(40)).h(px(40)))
      .child(svg(icon).size(px(32)).text_color(rgb(0xdc2626)))
      .child(div().opacity(0.5f).w(px(60)).h(px(40)).bg(rgb(0x000000)))
      .child(div().w(px(150)).text_size(14).text_color(rgb(0x1f2937))
                 .child(text("This wraps text at word boundaries. 你好")));
}

class RenderGolden : public ::testing::TestWithParam<float> {};

TEST_P(RenderGolden, PrimitivesMatchTheGolden) {
  TestAppContext t;
  auto [h, tw] = t.open_window<Root>({420, 170}, GetParam(), [](Window&, App& app) {
    return app.new_entity<Root>([](Context<Root>&) { return Root{primitives}; });
  });
  auto pic = tw.capture();
  EXPECT_EQ(pic.width, static_cast<int>(420 * GetParam()));
  auto name = fmt::format("primitives@{}x.png", static_cast<int>(GetParam()));
  GoldenResult r = check_golden(pic, std::filesystem::path(PLATFORM_UI_TESTDATA) / name);
  EXPECT_TRUE(r.ok) << r.message;
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderGolden, ::testing::Values(1.f, 2.f));

TEST(Renderer, ShadowTilesAreCachedAcrossFrames) {
  TestAppContext t;
  auto [h, tw] = t.open_window<Root>({100, 100}, 1, [](Window&, App& app) {
    return app.new_entity<Root>([](Context<Root>&) {
      return Root{[] {
        return AnyElement(div().p(px(20)).child(
            div().w(px(40)).h(px(40)).shadow({BoxShadow{black().opacity(0.3f), {0, 2}, 8, 0, false}})));
      }};
    });
  });
  tw.capture();
  tw.window().refresh();
  tw.capture();
  const RendererStats stats = tw.window().renderer_stats();
  EXPECT_EQ(stats.shadow_cache_misses, 1u);
  EXPECT_EQ(stats.shadow_cache_hits, 1u);
}

TEST(Renderer, BlurKeepsTheMassOfTheMask) {
  QImage mask(64, 64, QImage::Format_Alpha8);
  mask.fill(0);
  for (int y = 24; y < 40; ++y) {
    for (int x = 24; x < 40; ++x) mask.scanLine(y)[x] = 255;
  }
  auto sum = [&] {
    long s = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) s += mask.constScanLine(y)[x];
    }
    return s;
  };
  long before = sum();
  blur_alpha(mask, 3);
  EXPECT_NEAR(static_cast<double>(sum()), static_cast<double>(before), before * 0.02);
  EXPECT_LT(mask.constScanLine(32)[32], 255);  // the centre softened
  EXPECT_GT(mask.constScanLine(32)[20], 0);    // and spread outwards
}

}  // namespace
}  // namespace platform::ui
