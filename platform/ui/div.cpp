#include "platform/ui/div.h"

#include <algorithm>

namespace platform::ui {

Div&& Div::on_mouse_down(MouseButton b, MouseDownFn fn) {
  mouse_down_.emplace_back(b, std::move(fn));
  return std::move(*this);
}
Div&& Div::on_mouse_up(MouseButton b, MouseUpFn fn) {
  mouse_up_.emplace_back(b, std::move(fn));
  return std::move(*this);
}
Div&& Div::on_mouse_move(MouseMoveFn fn) {
  mouse_move_.push_back(std::move(fn));
  return std::move(*this);
}
Div&& Div::on_click(ClickFn fn) {
  if (!id_) fatal("on_click needs an element id");
  click_.push_back(std::move(fn));
  return std::move(*this);
}

Div&& Div::active(StyleRefineFn fn) {
  if (!id_) fatal("active styles need an element id");
  active_ = std::move(fn);
  return std::move(*this);
}

bool Div::needs_hitbox() const {
  return occlude_ || !mouse_down_.empty() || !mouse_up_.empty() || !mouse_move_.empty() || !click_.empty() ||
         scroll_.has_value() || hover_ || active_ || group_ || style_.cursor.has_value() || focus_ ||
         !scroll_wheel_.empty() || hover_fn_ || tooltip_ || !mouse_down_out_.empty() || !pressed_move_.empty() ||
         style_.layout.overflow.x == Overflow::Scroll || style_.layout.overflow.y == Overflow::Scroll;
}

const Style& Div::paint_style(Window& window, Style& scratch) const {
  const bool hovered = hitbox_ && window.is_hovered(hitbox_->id);
  const bool pressed = pressed_ && *pressed_;
  bool any_group = false;
  for (const auto& [name, fn] : group_hover_) {
    auto g = window.group_hitbox(name);
    any_group |= g && window.is_hovered(*g);
  }
  if (!(hovered && hover_) && !(pressed && active_) && !any_group) return style_;
  StyleRefinement r(style_);
  for (const auto& [name, fn] : group_hover_) {
    auto g = window.group_hitbox(name);
    if (g && window.is_hovered(*g)) fn(r);
  }
  if (hovered && hover_) hover_(r);
  if (pressed && active_) active_(r);
  scratch = std::move(r.style());
  return scratch;
}

LayoutId Div::request_layout(const GlobalElementId*, Window& window, App& app) {
  std::vector<LayoutId> ids;
  ids.reserve(children_.size());
  window.with_text_style(&style_.text, [&] {
    for (auto& c : children_) ids.push_back(c.request_layout(window, app));
  });
  layout_id_ = window.request_layout(style_.layout, ids);
  return layout_id_;
}

void Div::prepaint(const GlobalElementId* gid, Bounds bounds, Window& window, App& app) {
  if (needs_hitbox()) {
    hitbox_ = window.insert_hitbox(bounds, occlude_ ? HitboxBehavior::BlockMouse : HitboxBehavior::Normal);
  }
  const auto& ov = style_.layout.overflow;
  if (ov.x != Overflow::Visible || ov.y != Overflow::Visible) {
    // Clip to the padding box.
    const Edges& b = style_.layout.border;
    clip_ = Bounds{{bounds.left() + b.left, bounds.top() + b.top},
                   {bounds.size.width - b.left - b.right, bounds.size.height - b.top - b.bottom}};
  }
  prepaint_input(gid, bounds, window, app);
  if (scroll_) {
    auto& st = *scroll_->state_;
    st.viewport = bounds.size;
    st.content = window.layout_content_size(layout_id_);
    Point mx = scroll_->max_offset();
    st.offset = {std::clamp(st.offset.x, 0.f, mx.x), std::clamp(st.offset.y, 0.f, mx.y)};
    scroll_offset_ = st.offset;
  }
  if (active_ && gid) {
    pressed_ = window.with_element_state<std::shared_ptr<bool>>(*gid, [](auto prev) {
      auto s = prev ? *prev : std::make_shared<bool>(false);
      return std::pair{s, s};
    });
  }
  if (!click_.empty() && gid) {
    pending_click_ = window.with_element_state<std::shared_ptr<std::optional<Point>>>(*gid, [](auto prev) {
      auto s = prev ? *prev : std::make_shared<std::optional<Point>>();
      return std::pair{s, s};
    });
  }
  window.with_text_style(&style_.text, [&] {
    window.with_content_mask(clip_, [&] {
      window.with_element_offset({-scroll_offset_.x, -scroll_offset_.y}, [&] {
        for (auto& c : children_) c.prepaint(window, app);
      });
    });
  });
}

void Div::paint(const GlobalElementId* gid, Bounds bounds, Window& window, App& app) {
  // Before the children: bubbling runs listeners in reverse registration
  // order, so the innermost element hears an event first.
  if (hitbox_) register_listeners(window);
  const bool node = needs_dispatch_node();
  if (node) paint_dispatch_node(window);
  register_input_listeners(window, gid);
  Style scratch;
  const Style& style = paint_style(window, scratch);
  // Later (inner, topmost) elements override the cursor of earlier ones.
  if (style.cursor && hitbox_ && window.is_hovered(hitbox_->id)) window.set_cursor_style(*style.cursor);
  if (group_ && hitbox_) {
    window.with_group_hitbox(*group_, hitbox_->id, [&] { paint_self(bounds, style, window, app); });
  } else {
    paint_self(bounds, style, window, app);
  }
  if (node) window.end_dispatch_node();
}

void Div::paint_self(Bounds bounds, const Style& style, Window& window, App& app) {
  window.with_opacity(style.opacity, [&] {
    // Outer shadows lie beneath the box, inset ones on its background.
    std::vector<BoxShadow> outer, inset;
    for (const auto& sh : style.box_shadow) (sh.inset ? inset : outer).push_back(sh);
    if (!outer.empty()) window.paint_shadows(bounds, style.corner_radii, outer);
    const Edges& bw = style_.layout.border;
    bool has_border = bw.top > 0 || bw.right > 0 || bw.bottom > 0 || bw.left > 0;
    if (!style.background.is_transparent() || has_border) {
      window.paint_quad({bounds, {}, style.background, bw, style.border_color, style.corner_radii});
    }
    if (!inset.empty()) window.paint_shadows(bounds, style.corner_radii, inset);
    window.with_text_style(&style.text, [&] {
      window.with_content_mask(clip_, [&] {
        for (auto& c : children_) c.paint(window, app);
      });
    });
  });
}

void Div::register_listeners(Window& window) {
  HitboxId hb = hitbox_->id;
  for (auto& [button, fn] : mouse_down_) {
    window.on_mouse_down([hb, button, fn](const MouseDownEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Bubble && e.button == button && w.is_hovered(hb)) fn(e, w, a);
    });
  }
  for (auto& [button, fn] : mouse_up_) {
    window.on_mouse_up([hb, button, fn](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Bubble && e.button == button && w.is_hovered(hb)) fn(e, w, a);
    });
  }
  for (auto& fn : mouse_move_) {
    window.on_mouse_move([hb, fn](const MouseMoveEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Bubble && w.is_hovered(hb)) fn(e, w, a);
    });
  }
  if (active_ && pressed_) {
    auto pressed = pressed_;
    window.on_mouse_down([hb, pressed](const MouseDownEvent& e, DispatchPhase ph, Window& w, App&) {
      if (ph == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hovered(hb)) {
        *pressed = true;
        w.refresh();
      }
    });
    // A release anywhere ends the press.
    window.on_mouse_up([pressed](const MouseUpEvent& e, DispatchPhase ph, Window& w, App&) {
      if (ph == DispatchPhase::Capture && e.button == MouseButton::Left && *pressed) {
        *pressed = false;
        w.refresh();
      }
    });
  }
  if (!click_.empty() && pending_click_) {
    auto pending = pending_click_;
    window.on_mouse_down([hb, pending](const MouseDownEvent& e, DispatchPhase ph, Window& w, App&) {
      if (ph == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hovered(hb)) *pending = e.position;
    });
    auto fns = click_;
    window.on_mouse_up([hb, pending, fns](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph != DispatchPhase::Bubble || e.button != MouseButton::Left) return;
      bool was_down = pending->has_value();
      pending->reset();
      if (was_down && w.is_hovered(hb)) {
        for (auto& fn : fns) fn(e, w, a);
      }
    });
  }
}

}  // namespace platform::ui
