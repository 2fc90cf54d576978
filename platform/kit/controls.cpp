#include "platform/kit/controls.h"

#include "platform/kit/icon.h"
#include "platform/kit/theme.h"
#include "platform/ui/elements.h"

namespace platform::kit {

using namespace platform::ui;

namespace {
struct Metrics {
  float height, pad, icon, text;
};
Metrics metrics(ButtonSize s) {
  switch (s) {
    case ButtonSize::XSmall: return {20, 6, 12, 12};
    case ButtonSize::Small: return {26, 8, 14, 13};
    case ButtonSize::Medium: return {32, 12, 16, 14};
    case ButtonSize::Large: return {40, 16, 18, 15};
  }
  return {32, 12, 16, 14};
}
}  // namespace

AnyElement Button::build(Window&, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  const Metrics m = metrics(size_);
  Hsla bg = transparent_black(), fg = c.foreground, hover = c.secondary_hover, active = c.secondary_active;
  switch (variant_) {
    case ButtonVariant::Primary:
      bg = c.primary, fg = c.primary_foreground, hover = c.primary_hover, active = c.primary_active;
      break;
    case ButtonVariant::Secondary:
      bg = c.secondary, fg = c.secondary_foreground;
      break;
    case ButtonVariant::Ghost: break;
    case ButtonVariant::Danger:
      bg = c.danger, fg = c.danger_foreground, hover = c.danger.opacity(0.9f), active = c.danger.opacity(0.8f);
      break;
  }
  if (selected_) bg = variant_ == ButtonVariant::Primary ? c.primary_active : c.secondary_active;
  const bool icon_only = label_.empty() && icon_;
  Div d = div()
              .id(id_)
              .flex_row()
              .flex_shrink_0()
              .items_center()
              .justify_center()
              .gap(px(6))
              .h(px(m.height))
              .rounded(t.radius)
              .bg(bg)
              .text_color(fg)
              .text_size(m.text)
              .whitespace_nowrap();
  if (icon_only) {
    std::move(d).w(px(m.height));
  } else {
    std::move(d).padding_x(px(m.pad));
  }
  if (full_width_) std::move(d).w_full();
  if (variant_ == ButtonVariant::Secondary) std::move(d).border(1).border_color(c.border);
  if (disabled_) {
    std::move(d).opacity(0.5f).cursor(CursorStyle::OperationNotAllowed);
  } else {
    std::move(d)
        .cursor_pointer()
        .hover([hover](StyleRefinement& s) { s.bg(hover); })
        .active([active](StyleRefinement& s) { s.bg(active); });
    if (on_click_) std::move(d).on_click(on_click_);
  }
  if (tooltip_) std::move(d).tooltip(tooltip_text(*tooltip_));
  if (icon_) std::move(d).child(kit::icon(*icon_).size(m.icon));
  if (!label_.empty()) std::move(d).child(ui::text(label_));
  return AnyElement(std::move(d));
}

AnyElement Label::build(Window&, App& app) {
  const Theme& t = theme(app);
  Text tx = ui::text(text_);
  if (muted_) std::move(tx).text_color(t.colors.muted_foreground);
  if (size_) std::move(tx).text_size(*size_);
  if (weight_) std::move(tx).font_weight(*weight_);
  if (ellipsis_) std::move(tx).text_ellipsis().min_w(px(0));
  return AnyElement(std::move(tx));
}

AnyElement Divider::build(Window&, App& app) {
  const Theme& t = theme(app);
  Div d = div().flex_shrink_0().bg(t.colors.border);
  if (vertical_) {
    std::move(d).w(px(1)).h_full();
  } else {
    std::move(d).h(px(1)).w_full();
  }
  return AnyElement(std::move(d));
}

AnyElement tooltip_view(App& app, std::string s) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  return AnyElement(div()
                        .padding_x(px(8))
                        .padding_y(px(4))
                        .bg(c.popover)
                        .border(1)
                        .border_color(c.border)
                        .rounded(t.radius)
                        .shadow({BoxShadow{black().opacity(0.12f), {0, 2}, 6, 0, false}})
                        .text_color(c.popover_foreground)
                        .text_size(12)
                        .whitespace_nowrap()
                        .child(ui::text(std::move(s))));
}

std::function<AnyElement(Window&, App&)> tooltip_text(std::string s) {
  return [s = std::move(s)](Window&, App& app) { return tooltip_view(app, s); };
}

AnyElement TitleBar::build(Window&, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  Div bar = div()
                .id(element_id("title-bar"))
                .flex_row()
                .items_center()
                .w_full()
                .h(px(kTitleBarHeight))
                .flex_shrink_0()
                .bg(c.title_bar)
                .border_b(1)
                .border_color(c.title_bar_border)
                .text_color(c.foreground)
                .text_size(13);
  if (!leading_.is_empty()) std::move(bar).child(std::move(leading_));
  // The drag area: the title and the free space after it.
  std::move(bar).child(div()
                           .id(element_id("title-bar-drag-area"))
                           .flex_1()
                           .h_full()
                           .flex_row()
                           .items_center()
                           .pl(px(12))
                           .on_mouse_down(MouseButton::Left,
                                          [](const MouseDownEvent& e, Window& w, App&) {
                                            if (e.click_count == 2) {
                                              w.toggle_maximized();
                                            } else {
                                              w.start_window_move();
                                            }
                                          })
                           .child(ui::text(title_).text_ellipsis().min_w(px(0))));
  if (controls_) {
    auto control = [&](const char* id, const char* path, std::function<void(Window&)> act) {
      return button(element_id(id)).icon(path).ghost().small().on_click(
          [act = std::move(act)](const MouseUpEvent&, Window& w, App&) { act(w); });
    };
    std::move(bar).child(div()
                             .flex_row()
                             .gap(px(2))
                             .pr(px(6))
                             .child(control("window-minimize", "icons/minus.svg", [](Window& w) { w.minimize(); }))
                             .child(control("window-maximize", "icons/maximize.svg",
                                            [](Window& w) { w.toggle_maximized(); }))
                             .child(control("window-close", "icons/close.svg", [](Window& w) { w.close(); })));
  }
  return AnyElement(std::move(bar));
}

}  // namespace platform::kit
