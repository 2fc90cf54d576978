// platform/ui/div.h — the styled container with children and mouse listeners.
#pragma once

#include <functional>
#include <typeindex>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/input.h"
#include "platform/ui/style.h"

namespace platform::ui {

// Shared between a scroll container and the view that drives it. Offsets are
// how far the content is scrolled (never negative, clamped at prepaint).
class ScrollHandle {
 public:
  ScrollHandle() : state_(std::make_shared<State>()) {}
  Point offset() const { return state_->offset; }
  void set_offset(Point p) { state_->offset = p; }
  Size viewport() const { return state_->viewport; }
  Size content() const { return state_->content; }
  Point max_offset() const {
    return {std::max(0.f, state_->content.width - state_->viewport.width),
            std::max(0.f, state_->content.height - state_->viewport.height)};
  }

 private:
  friend class Div;
  struct State {
    Point offset;
    Size viewport, content;
  };
  std::shared_ptr<State> state_;
};

class Div : public Element, public Styled<Div> {
 public:
  using MouseDownFn = std::function<void(const MouseDownEvent&, Window&, App&)>;
  using MouseUpFn = std::function<void(const MouseUpEvent&, Window&, App&)>;
  using MouseMoveFn = std::function<void(const MouseMoveEvent&, Window&, App&)>;
  using ClickFn = std::function<void(const MouseUpEvent&, Window&, App&)>;

  Div&& id(ElementId id) {
    id_ = std::move(id);
    return std::move(*this);
  }
  Div&& child(AnyElement e) {
    children_.push_back(std::move(e));
    return std::move(*this);
  }
  Div&& children(std::vector<AnyElement> es) {
    for (auto& e : es) children_.push_back(std::move(e));
    return std::move(*this);
  }
  // Blocks hover and clicks for everything beneath.
  Div&& occlude() {
    occlude_ = true;
    return std::move(*this);
  }
  Div&& track_scroll(const ScrollHandle& h) {
    scroll_ = h;
    return std::move(*this);
  }
  Div&& on_mouse_down(MouseButton b, MouseDownFn fn);
  Div&& on_mouse_up(MouseButton b, MouseUpFn fn);
  Div&& on_mouse_move(MouseMoveFn fn);
  // Left press and release inside this element; needs an id.
  Div&& on_click(ClickFn fn);

  // Paint-time style states (see StyleRefinement).
  // While the mouse is over this element.
  Div&& hover(StyleRefineFn fn) {
    hover_ = std::move(fn);
    return std::move(*this);
  }
  // While the left button pressed on this element is held; needs an id.
  Div&& active(StyleRefineFn fn);
  // Names this element as a group its descendants can react to.
  Div&& group(std::string name) {
    group_ = std::move(name);
    return std::move(*this);
  }
  // While the mouse is over the nearest enclosing element of group `name`.
  Div&& group_hover(std::string name, StyleRefineFn fn) {
    group_hover_.emplace_back(std::move(name), std::move(fn));
    return std::move(*this);
  }

  // ---- keys, focus, actions, wheel, hover, tooltips (div_input.cpp)
  using KeyDownFn = std::function<void(const KeyDownEvent&, Window&, App&)>;
  using ScrollWheelFn = std::function<void(const ScrollWheelEvent&, Window&, App&)>;
  using HoverFn = std::function<void(bool hovered, Window&, App&)>;
  using TooltipFn = std::function<AnyElement(Window&, App&)>;
  // Declares a key context for bindings while the focus is inside.
  Div&& key_context(std::string name) {
    key_context_ = std::move(name);
    return std::move(*this);
  }
  // Ties a focus handle to this element; a left press inside focuses it.
  Div&& track_focus(const FocusHandle& handle) {
    focus_ = handle;
    return std::move(*this);
  }
  // Key listeners run while the focus is inside; `window.stop_propagation()`
  // consumes the key. Capture runs root first, before key bindings.
  Div&& on_key_down(KeyDownFn fn) {
    key_down_.emplace_back(DispatchPhase::Bubble, std::move(fn));
    return std::move(*this);
  }
  Div&& capture_key_down(KeyDownFn fn) {
    key_down_.emplace_back(DispatchPhase::Capture, std::move(fn));
    return std::move(*this);
  }
  // Handles action A dispatched while the focus is inside.
  template <class A>
  Div&& on_action(std::function<void(const A&, Window&, App&)> fn) {
    actions_.emplace_back(typeid(A), [fn = std::move(fn)](const Action& a, DispatchPhase ph, Window& w, App& app) {
      if (ph == DispatchPhase::Bubble) fn(static_cast<const A&>(a), w, app);
    });
    return std::move(*this);
  }
  // Wheel events over this element (bubble phase).
  Div&& on_scroll_wheel(ScrollWheelFn fn) {
    scroll_wheel_.push_back(std::move(fn));
    return std::move(*this);
  }
  // Called when the mouse enters (true) or leaves (false); needs an id.
  Div&& on_hover(HoverFn fn);
  // A tooltip shown after the mouse rests on this element; needs an id.
  Div&& tooltip(TooltipFn fn);
  // A press anywhere outside this element.
  Div&& on_mouse_down_out(MouseDownFn fn) {
    mouse_down_out_.push_back(std::move(fn));
    return std::move(*this);
  }
  // Any press or release anywhere, before other listeners (capture phase).
  Div&& capture_any_mouse_down(MouseDownFn fn) {
    capture_down_.push_back(std::move(fn));
    return std::move(*this);
  }
  Div&& capture_any_mouse_up(MouseUpFn fn) {
    capture_up_.push_back(std::move(fn));
    return std::move(*this);
  }
  // Moves while the left button pressed on this element is held, wherever
  // the mouse is (drags); needs an id.
  Div&& on_pressed_move(MouseMoveFn fn);

  std::optional<ElementId> id() const override { return id_; }
  LayoutId request_layout(const GlobalElementId* id, Window& window, App& app) override;
  void prepaint(const GlobalElementId* id, Bounds bounds, Window& window, App& app) override;
  void paint(const GlobalElementId* id, Bounds bounds, Window& window, App& app) override;

 private:
  bool needs_hitbox() const;
  void register_listeners(Window& window);
  // The style to paint with: hover, active and group-hover applied.
  const Style& paint_style(Window& window, Style& scratch) const;
  void paint_self(Bounds bounds, const Style& style, Window& window, App& app);
  std::optional<ElementId> id_;
  std::vector<AnyElement> children_;
  bool occlude_ = false;
  std::optional<ScrollHandle> scroll_;
  std::vector<std::pair<MouseButton, MouseDownFn>> mouse_down_;
  std::vector<std::pair<MouseButton, MouseUpFn>> mouse_up_;
  std::vector<MouseMoveFn> mouse_move_;
  std::vector<ClickFn> click_;
  StyleRefineFn hover_, active_;
  std::optional<std::string> group_;
  std::vector<std::pair<std::string, StyleRefineFn>> group_hover_;
  std::shared_ptr<bool> pressed_;  // active state, kept under the element id
  LayoutId layout_id_;
  std::optional<Hitbox> hitbox_;
  std::optional<Bounds> clip_;
  Point scroll_offset_;
  std::shared_ptr<std::optional<Point>> pending_click_;
  // input (div_input.cpp)
  bool needs_dispatch_node() const;
  void paint_dispatch_node(Window& window);
  void register_input_listeners(Window& window, const GlobalElementId* gid);
  void prepaint_input(const GlobalElementId* gid, Bounds bounds, Window& window, App& app);
  std::optional<std::string> key_context_;
  std::optional<FocusHandle> focus_;
  std::vector<std::pair<DispatchPhase, KeyDownFn>> key_down_;
  std::vector<std::pair<std::type_index, std::function<void(const Action&, DispatchPhase, Window&, App&)>>> actions_;
  std::vector<ScrollWheelFn> scroll_wheel_;
  HoverFn hover_fn_;
  TooltipFn tooltip_;
  std::vector<MouseDownFn> mouse_down_out_, capture_down_;
  std::vector<MouseUpFn> capture_up_;
  std::vector<MouseMoveFn> pressed_move_;
  struct InputElementState;
  std::shared_ptr<InputElementState> input_state_;
  static Task<void> show_tooltip_later(std::weak_ptr<InputElementState> state, std::weak_ptr<App*> app,
                                       std::uint64_t window);
};

inline Div div() { return Div{}; }

}  // namespace platform::ui
