// Div: keys, focus, actions, wheel scrolling, hover, tooltips, drags.
#include <algorithm>

#include "platform/async/time.h"
#include "platform/ui/div.h"
#include "platform/ui/elements.h"

namespace platform::ui {

namespace {
// The mouse rests this long on an element before its tooltip shows.
constexpr auto kTooltipDelay = std::chrono::milliseconds(500);
// Tooltips draw above everything else in the deferred layer.
constexpr std::uint64_t kTooltipPriority = 1u << 20;
}  // namespace

struct Div::InputElementState {
  bool hovered = false;
  bool pressed = false;
  bool tooltip_visible = false;
  TaskHandle<void> tooltip_timer;
};

// Parameters, not lambda captures: the coroutine outlives its caller.
Task<void> Div::show_tooltip_later(std::weak_ptr<InputElementState> state, std::weak_ptr<App*> app,
                                   std::uint64_t window) {
  auto slept = co_await platform::async::sleep_for(kTooltipDelay);
  if (!slept) co_return;
  auto s = state.lock();
  auto a = app.lock();
  if (!s || !a) co_return;
  s->tooltip_visible = true;
  if (Window* w = (*a)->windows().find(window)) w->refresh();
}

Div&& Div::on_hover(HoverFn fn) {
  if (!id_) fatal("on_hover needs an element id");
  hover_fn_ = std::move(fn);
  return std::move(*this);
}

Div&& Div::tooltip(TooltipFn fn) {
  if (!id_) fatal("tooltip needs an element id");
  tooltip_ = std::move(fn);
  return std::move(*this);
}

Div&& Div::on_pressed_move(MouseMoveFn fn) {
  if (!id_) fatal("on_pressed_move needs an element id");
  pressed_move_.push_back(std::move(fn));
  return std::move(*this);
}

bool Div::needs_dispatch_node() const {
  return key_context_ || focus_ || !key_down_.empty() || !actions_.empty();
}

void Div::paint_dispatch_node(Window& window) {
  window.begin_dispatch_node();
  if (key_context_) window.set_key_context(*key_context_);
  if (focus_) window.set_focus_handle(*focus_);
  for (auto& [phase, fn] : key_down_) {
    window.on_key_down([phase, fn](const KeyDownEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == phase) fn(e, w, a);
    });
  }
  for (auto& [type, fn] : actions_) window.on_action(type, fn);
}

void Div::prepaint_input(const GlobalElementId* gid, Bounds bounds, Window& window, App& app) {
  if ((hover_fn_ || tooltip_ || !pressed_move_.empty()) && gid) {
    input_state_ = window.with_element_state<std::shared_ptr<InputElementState>>(*gid, [](auto prev) {
      auto s = prev ? *prev : std::make_shared<InputElementState>();
      return std::pair{s, s};
    });
  }
  const auto& ov = style_.layout.overflow;
  if (!scroll_ && gid && (ov.x == Overflow::Scroll || ov.y == Overflow::Scroll)) {
    scroll_ = window.with_element_state<ScrollHandle>(*gid, [](auto prev) {
      ScrollHandle h = prev ? *prev : ScrollHandle{};
      return std::pair{h, h};
    });
  }
  if (tooltip_ && input_state_ && input_state_->tooltip_visible) {
    if (bounds.contains(window.mouse_position())) {
      Point at = window.mouse_position() + Point{0, 20};
      AnyElement tip = tooltip_(window, app);
      window.defer_draw(AnyElement(anchored().position(at).snap_to_window_with_margin(8).child(std::move(tip))), {},
                        kTooltipPriority);
    } else {
      input_state_->tooltip_visible = false;
    }
  }
}

void Div::register_input_listeners(Window& window, const GlobalElementId*) {
  if (!hitbox_) return;
  HitboxId hb = hitbox_->id;
  if (focus_) {
    FocusHandle handle = *focus_;
    window.on_mouse_down([hb, handle](const MouseDownEvent& e, DispatchPhase ph, Window& w, App&) {
      if (ph != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(hb)) return;
      // The innermost focusable element under the mouse takes the focus.
      if (w.focus_taken_by_click()) return;
      w.mark_focus_taken_by_click();
      w.focus(handle);
    });
  }
  for (auto& fn : mouse_down_out_) {
    window.on_mouse_down([hb, fn](const MouseDownEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Capture && !w.is_hovered(hb)) fn(e, w, a);
    });
  }
  for (auto& fn : capture_down_) {
    window.on_mouse_down([fn](const MouseDownEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Capture) fn(e, w, a);
    });
  }
  for (auto& fn : capture_up_) {
    window.on_mouse_up([fn](const MouseUpEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Capture) fn(e, w, a);
    });
  }
  if (scroll_) {
    // The innermost container that can still move takes the wheel; at its
    // limit the rest goes on to the containers around it. Registered before
    // the element's own wheel listeners, so (bubbling in reverse) they hear
    // the wheel first.
    ScrollHandle handle = *scroll_;
    const bool sx = style_.layout.overflow.x == Overflow::Scroll, sy = style_.layout.overflow.y == Overflow::Scroll;
    window.on_scroll_wheel([hb, handle, sx, sy](const ScrollWheelEvent& e, DispatchPhase ph, Window& w, App&) mutable {
      if (ph != DispatchPhase::Bubble || !w.is_hovered(hb)) return;
      Point d = e.delta.pixels(w.rem_size());
      // Shift turns a wheel's vertical motion sideways.
      if (e.modifiers.shift && e.delta.kind == ScrollDelta::Kind::Lines && d.x == 0) d = {d.y, 0};
      Point mx = handle.max_offset();
      Point old = handle.offset();
      Point next = old;
      if (sx) next.x = std::clamp(old.x - d.x, 0.f, mx.x);
      if (sy) next.y = std::clamp(old.y - d.y, 0.f, mx.y);
      if (next.x == old.x && next.y == old.y) return;
      handle.set_offset(next);
      w.refresh();
      w.stop_propagation();
    });
  }
  for (auto& fn : scroll_wheel_) {
    window.on_scroll_wheel([hb, fn](const ScrollWheelEvent& e, DispatchPhase ph, Window& w, App& a) {
      if (ph == DispatchPhase::Bubble && w.is_hovered(hb)) fn(e, w, a);
    });
  }
  if (input_state_) {
    auto st = input_state_;
    if (hover_fn_ || tooltip_) {
      HoverFn fn = hover_fn_;
      const bool has_tooltip = tooltip_ != nullptr;
      auto on_move = [hb, st, fn, has_tooltip](Window& w, App& a) {
        bool now = w.is_hovered(hb);
        if (has_tooltip) {
          if (!now) {
            st->tooltip_timer = {};
            if (st->tooltip_visible) {
              st->tooltip_visible = false;
              w.refresh();
            }
          } else if (!st->tooltip_visible && !st->tooltip_timer.is_pending()) {
            st->tooltip_timer = TaskHandle<void>(
                platform::async::spawn(a.foreground(), show_tooltip_later(st, a.weak_self(), w.id())));
          }
        }
        if (now != st->hovered) {
          st->hovered = now;
          if (fn) fn(now, w, a);
        }
      };
      window.on_mouse_move([on_move](const MouseMoveEvent&, DispatchPhase ph, Window& w, App& a) {
        if (ph == DispatchPhase::Capture) on_move(w, a);
      });
      window.on_scroll_wheel([on_move](const ScrollWheelEvent&, DispatchPhase ph, Window& w, App& a) {
        if (ph == DispatchPhase::Capture) on_move(w, a);
      });
      window.on_mouse_down([st](const MouseDownEvent&, DispatchPhase ph, Window& w, App&) {
        // A press hides the tooltip until the mouse comes back.
        if (ph == DispatchPhase::Capture && st->tooltip_visible) {
          st->tooltip_visible = false;
          w.refresh();
        }
      });
    }
    if (!pressed_move_.empty()) {
      auto fns = pressed_move_;
      window.on_mouse_down([hb, st](const MouseDownEvent& e, DispatchPhase ph, Window& w, App&) {
        if (ph == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hovered(hb)) st->pressed = true;
      });
      window.on_mouse_up([st](const MouseUpEvent& e, DispatchPhase ph, Window&, App&) {
        if (ph == DispatchPhase::Capture && e.button == MouseButton::Left) st->pressed = false;
      });
      window.on_mouse_move([st, fns](const MouseMoveEvent& e, DispatchPhase ph, Window& w, App& a) {
        if (ph != DispatchPhase::Capture || !st->pressed) return;
        if (e.pressed_button != MouseButton::Left) {
          st->pressed = false;  // released outside the window
          return;
        }
        for (auto& fn : fns) fn(e, w, a);
      });
    }
  }
}

}  // namespace platform::ui
