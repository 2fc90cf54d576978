#include "demo_view.h"

#include <memory>
#include <string>

namespace ui_demo {

using namespace platform::ui;

namespace {

std::shared_ptr<RenderImage> gradient_image() {
  ImageFrame f;
  f.width = f.height = 64;
  f.bgra.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = &f.bgra[(y * 64 + x) * 4];
      p[0] = static_cast<std::uint8_t>(128 + x * 2);
      p[1] = static_cast<std::uint8_t>(80 + y * 2);
      p[2] = static_cast<std::uint8_t>(200 - x);
      p[3] = 255;
    }
  }
  std::vector<ImageFrame> frames;
  frames.push_back(std::move(f));
  return std::make_shared<RenderImage>(std::move(frames));
}

}  // namespace

AnyElement DemoView::render(Window&, Context<DemoView>& cx) {
  static const auto image = gradient_image();
  auto weak = cx.weak_entity();
  auto card = [&](std::string title, std::string body) {
    return div().flex_col().gap(px(6)).p(px(16)).w(px(240)).bg(white()).rounded(10)
        .shadow({BoxShadow{hsla(0, 0, 0, 0.18f), {0, 6}, 16, 0, false}})
        .child(div().text_size(16).font_weight(700).child(text(std::move(title))))
        .child(div().text_color(rgb(0x4b5563)).child(text(std::move(body))));
  };
  return div().flex_col().size_full().bg(rgb(0xf3f4f6)).text_color(rgb(0x111827)).text_size(14)
      .child(div().flex().items_center().justify_between().h(px(48)).padding_x(px(16)).bg(rgb(0x1e3a8a))
                 .text_color(white())
                 .child(text("Brelo UI demo"))
                 .child(div().id(element_id("counter")).padding_x(px(10)).padding_y(px(4)).rounded(6)
                            .bg(rgb(0x3b82f6))
                            .on_click([weak](const MouseUpEvent&, Window&, App& app) {
                              (void)weak.update(app, [](DemoView& v, Context<DemoView>& c) {
                                ++v.clicks;
                                c.notify();
                              });
                            })
                            .child(text("Clicked " + std::to_string(clicks) + " times"))))
      .child(div().flex().flex_1().min_h(px(0)).gap(px(24)).p(px(24))
                 .child(div().flex_col().gap(px(16)).w(px(260)).flex_shrink_0()
                            .child(card("Shadowed card", "A card with rounded corners and a soft shadow."))
                            .child(img(image).w(px(240)).h(px(120)).rounded(10).object_fit(ObjectFit::Cover)))
                 .child(div().flex_col().flex_1().gap(px(12))
                            .child(div().text_size(20).font_weight(700).child(text("Flex layout")))
                            .child(text("Text is laid out by Qt and wraps inside its flex item; the columns share "
                                        "the width with grow, shrink and basis, and the header keeps its height."))
                            .child(div().flex().flex_wrap().gap(px(8)).children([] {
                              std::vector<AnyElement> chips;
                              for (const char* s : {"notes", "tags", "links", "images", "笔记"}) {
                                chips.push_back(div().padding_x(px(10)).padding_y(px(4)).rounded(12)
                                                    .bg(rgb(0xdbeafe)).text_color(rgb(0x1e40af)).child(text(s)));
                              }
                              return chips;
                            }()))));
}

}  // namespace ui_demo
