#include "platform/kit/scrollable.h"

#include <algorithm>
#include <memory>

#include "platform/kit/theme.h"
#include "platform/ui/elements.h"

namespace platform::kit {

using namespace platform::ui;

namespace {
constexpr float kMinThumb = 24;
constexpr float kThumbInset = 2;
}  // namespace

std::pair<float, float> scrollbar_thumb(float track, float viewport, float content, float offset) {
  if (content <= viewport || viewport <= 0 || track <= 0) return {0, 0};
  float len = std::clamp(track * viewport / content, std::min(kMinThumb, track), track);
  float max_offset = content - viewport;
  float top = (track - len) * std::clamp(offset / max_offset, 0.f, 1.f);
  return {top, len};
}

AnyElement Scrollable::build(Window& window, App& app) {
  ScrollHandle h = handle_ ? *handle_ : ScrollHandle{};
  if (!handle_) {
    // The position lives under this element's id across frames.
    GlobalElementId gid = window.element_id_stack();
    gid.push_back(id_);
    gid.push_back(element_id("scroll-handle"));
    h = window.with_element_state<ScrollHandle>(gid, [](auto prev) {
      ScrollHandle s = prev ? *prev : ScrollHandle{};
      return std::pair{s, s};
    });
  }
  return AnyElement(div()
                        .id(id_)
                        .relative()
                        .flex_col()
                        .size_full()
                        .min_h(px(0))
                        .child(div()
                                   .id(element_id("scroll-area"))
                                   .track_scroll(h)
                                   .overflow_y_scroll()
                                   .size_full()
                                   .flex_col()
                                   .child(std::move(content_)))
                        .child(scrollbar(app, h)));
}

AnyElement scrollbar(App& app, const ScrollHandle& handle) {
  const ThemeColors& c = theme(app).colors;
  struct Drag {
    std::optional<float> grab;  // where in the thumb the press landed
  };
  auto hitbox = std::make_shared<std::optional<Hitbox>>();
  auto drag = std::make_shared<std::shared_ptr<Drag>>();
  Hsla thumb = c.scrollbar_thumb, thumb_hover = c.scrollbar_thumb_hover, track_bg = c.scrollbar;
  auto prepaint = [hitbox, drag](Bounds b, Window& w, App&) {
    *hitbox = w.insert_hitbox(b);
    GlobalElementId gid = w.element_id_stack();
    gid.push_back(element_id("scrollbar"));
    *drag = w.with_element_state<std::shared_ptr<Drag>>(gid, [](auto prev) {
      auto s = prev ? *prev : std::make_shared<Drag>();
      return std::pair{s, s};
    });
  };
  auto paint = [handle, hitbox, drag, thumb, thumb_hover, track_bg](Bounds b, Window& w, App&) mutable {
    float track = b.size.height - 2 * kThumbInset;
    auto [top, len] = scrollbar_thumb(track, handle.viewport().height, handle.content().height, handle.offset().y);
    if (len <= 0) return;
    const HitboxId hb = (*hitbox)->id;
    const bool hot = w.is_hovered(hb) || (*drag)->grab.has_value();
    if (!track_bg.is_transparent()) w.paint_quad({b, {}, track_bg, {}, {}, {}});
    Bounds tb{{b.left() + kThumbInset + 1, b.top() + kThumbInset + top}, {b.size.width - 2 * kThumbInset - 2, len}};
    w.paint_quad({tb, {}, hot ? thumb_hover : thumb, {}, {}, Corners::all(tb.size.width / 2)});
    auto d = *drag;
    const float track_top = b.top() + kThumbInset;
    // Offset for a thumb whose top sits at `y` (window coordinates).
    auto offset_at = [handle, track, len, track_top](float y) mutable {
      float free = track - len;
      float f = free > 0 ? std::clamp((y - track_top) / free, 0.f, 1.f) : 0.f;
      return f * handle.max_offset().y;
    };
    w.on_mouse_down([hb, d, tb, len, handle, offset_at](const MouseDownEvent& e, DispatchPhase ph, Window& w2,
                                                         App&) mutable {
      if (ph != DispatchPhase::Bubble || e.button != MouseButton::Left || !w2.is_hovered(hb)) return;
      if (tb.contains(e.position)) {
        d->grab = e.position.y - tb.top();
      } else {
        // Jump so the thumb centres on the press, then drag from there.
        d->grab = len / 2;
        ScrollHandle h = handle;
        h.set_offset({h.offset().x, offset_at(e.position.y - len / 2)});
        w2.refresh();
      }
      w2.stop_propagation();
    });
    w.on_mouse_move([d, handle, offset_at](const MouseMoveEvent& e, DispatchPhase ph, Window& w2, App&) mutable {
      if (ph != DispatchPhase::Capture || !d->grab) return;
      if (e.pressed_button != MouseButton::Left) {
        d->grab.reset();
        return;
      }
      ScrollHandle h = handle;
      h.set_offset({h.offset().x, offset_at(e.position.y - *d->grab)});
      w2.refresh();
    });
    w.on_mouse_up([d](const MouseUpEvent& e, DispatchPhase ph, Window& w2, App&) {
      if (ph == DispatchPhase::Capture && e.button == MouseButton::Left && d->grab) {
        d->grab.reset();
        w2.refresh();
      }
    });
  };
  return AnyElement(canvas(prepaint, paint).absolute().top(px(0)).right(px(0)).bottom(px(0)).w(px(kScrollbarWidth)));
}

}  // namespace platform::kit
