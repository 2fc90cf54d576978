// platform/ui/window.h — windows and the per-frame element API.
//
// A Window shows one root view. A frame: the root view renders an element
// tree; request_layout builds flex nodes; the layout is computed for the
// viewport; prepaint inserts hitboxes and deferred draws; paint appends scene
// primitives and registers this frame's mouse listeners; deferred elements
// follow in ascending priority; the renderer paints the scene. The calls
// below are valid only in the phase their comment names.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/async_app.h"
#include "platform/ui/element.h"
#include "platform/ui/focus.h"
#include "platform/ui/input_handler.h"
#include "platform/ui/keymap.h"
#include "platform/ui/input.h"
#include "platform/ui/layout.h"
#include "platform/ui/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/text_system.h"

namespace platform::ui {

struct WindowOptions {
  std::optional<Bounds> bounds;  // default: 1440×920 centred on the primary screen
  std::string title;             // the application names its windows
  bool show = true;
  bool focus = true;
  std::optional<Size> min_size;
  Hsla background = white();
  // Tests fix the scale; otherwise the screen's device pixel ratio.
  std::optional<float> scale_factor;
};

enum class WindowPhase : unsigned char { None, RequestLayout, Prepaint, Paint };

// Text style refinements that cascade down the element tree.
struct TextStyleRefinement {
  std::optional<std::string> font_family;
  std::optional<float> font_size;
  std::optional<int> font_weight;
  std::optional<bool> italic;
  std::optional<Hsla> color;
  std::optional<float> line_height;
  std::optional<WhiteSpace> white_space;
  std::optional<bool> ellipsis;
  std::optional<TextAlign> align;
  bool is_empty() const;
  void apply_to(TextStyle& s) const;
};

class Window;
struct InputState;
using RenderFn = std::function<AnyElement(Window&, App&)>;

class Window {
 public:
  Window(App& app, std::uint64_t id, const WindowOptions& options, RenderFn render);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::uint64_t id() const { return id_; }
  Size viewport_size() const { return viewport_; }
  float scale_factor() const { return scale_; }
  float rem_size() const { return rem_size_; }
  const TextStyle& text_style() const { return text_styles_.back(); }
  bool is_dirty() const { return dirty_; }

  void resize(Size viewport);
  void set_scale_factor(float scale);
  // Schedules a redraw.
  void refresh();
  // Asks for another frame one frame interval from now (or at once outside
  // a frame): something is moving. Call it again each frame while it moves.
  void request_animation_frame();
  // Runs `fn` at the start of the next frame (before it renders).
  void on_next_frame(std::function<void(Window&, App&)> fn);

  // ---- activation and window states
  bool is_active() const { return active_; }
  bool is_minimized() const { return minimized_; }
  bool is_fullscreen() const { return fullscreen_; }
  // Restores, raises and focuses the window.
  void activate();
  void minimize();
  void toggle_fullscreen();
  // `fn(Window&, App&)` runs whenever the window gains or loses activation.
  Subscription observe_activation(std::function<void(Window&, App&)> fn);
  // The same, bound to an entity: runs inside its update, ends with it.
  template <class V>
  Subscription observe_activation(const Entity<V>& entity, std::function<void(V&, Window&, Context<V>&)> fn) {
    WeakEntity<V> weak = entity.downgrade();
    return observe_activation([weak, fn = std::move(fn)](Window& w, App& app) {
      // Once the entity is released there is nothing left to tell.
      (void)weak.update(app, [&](V& v, Context<V>& cx) { fn(v, w, cx); });
    });
  }
  // Called by the platform window (and tests) when activation changes.
  void set_active(bool active);
  void set_window_state(bool minimized, bool fullscreen);

  // ---- cursor
  // The cursor the last frame asked for over the mouse position.
  CursorStyle cursor_style() const { return cursor_; }
  void set_cursor_style(CursorStyle c) { next_cursor_ = c; }  // paint
  void on_should_close(std::function<bool(Window&, App&)> fn) { should_close_ = std::move(fn); }
  // The close-request path: true when the window may close.
  bool request_close();
  // Removes the window from the app on a later turn of the main loop.
  void close_later();

  // Builds the next frame now (layout, prepaint, paint) and paints the scene.
  void draw();
  const Scene& scene() const { return scene_; }
  LayoutEngine& layout_engine() { return layout_; }
  // Text laid out for this window, kept from one frame to the next.
  TextLayoutCache& text_layouts() { return text_layouts_; }

  // ---- request_layout
  LayoutId request_layout(const LayoutStyle& style, std::span<const LayoutId> children);
  LayoutId request_measured_layout(const LayoutStyle& style, MeasureFn measure);
  void compute_layout(LayoutId root, AvailableSize available);
  void mark_view_rendered(EntityId view) { rendered_views_.insert(view); }

  // ---- prepaint and paint
  Bounds layout_bounds(LayoutId id) const;
  Size layout_content_size(LayoutId id) const { return layout_.content_size(id); }
  Hitbox insert_hitbox(Bounds bounds, HitboxBehavior behavior = HitboxBehavior::Normal);  // prepaint
  void defer_draw(AnyElement element, Point origin, std::uint64_t priority);               // prepaint
  bool is_hovered(HitboxId id) const;
  std::vector<HitboxId> hitboxes_at(Point p) const;
  const std::vector<Hitbox>& hitboxes() const { return hitboxes_; }
  Point mouse_position() const { return mouse_position_; }

  // Offsets apply to layout_bounds; content masks clip paint and hitboxes;
  // opacity multiplies painted colours; text styles cascade.
  template <class F>
  void with_element_offset(Point offset, F&& f) {
    offsets_.push_back(offsets_.back() + offset);
    std::forward<F>(f)();
    offsets_.pop_back();
  }
  template <class F>
  void with_content_mask(std::optional<Bounds> mask, F&& f) {
    if (!mask) return std::forward<F>(f)();
    masks_.push_back(ContentMask{masks_.back().bounds.intersect(*mask)});
    std::forward<F>(f)();
    masks_.pop_back();
  }
  template <class F>
  void with_opacity(std::optional<float> opacity, F&& f) {
    if (!opacity) return std::forward<F>(f)();
    opacities_.push_back(opacities_.back() * *opacity);
    std::forward<F>(f)();
    opacities_.pop_back();
  }
  template <class F>
  void with_text_style(const TextStyleRefinement* refinement, F&& f) {
    if (!refinement || refinement->is_empty()) return std::forward<F>(f)();
    TextStyle s = text_styles_.back();
    refinement->apply_to(s);
    text_styles_.push_back(std::move(s));
    std::forward<F>(f)();
    text_styles_.pop_back();
  }
  // Group hitboxes: the nearest enclosing element named `name` (paint).
  template <class F>
  void with_group_hitbox(const std::string& name, HitboxId id, F&& f) {
    auto& stack = groups_[name];
    stack.push_back(id);
    std::forward<F>(f)();
    groups_[name].pop_back();
  }
  std::optional<HitboxId> group_hitbox(const std::string& name) const {
    auto it = groups_.find(name);
    if (it == groups_.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
  }
  ContentMask content_mask() const { return masks_.back(); }
  float opacity() const { return opacities_.back(); }

  // State kept across frames under a global element id: `f(std::optional<S>)`
  // returns {result, state to keep}. State not touched in a frame is dropped.
  template <class S, class F>
  auto with_element_state(const GlobalElementId& id, F&& f) {
    StateKey key{to_string(id), typeid(S)};
    std::optional<S> prev;
    if (auto it = prev_state_.find(key); it != prev_state_.end()) {
      prev = std::any_cast<S>(std::move(it->second));
      prev_state_.erase(it);
    } else if (auto it2 = next_state_.find(key); it2 != next_state_.end()) {
      prev = std::any_cast<S>(std::move(it2->second));
    }
    auto [result, state] = std::forward<F>(f)(std::move(prev));
    next_state_[key] = std::any(std::move(state));
    return result;
  }

  // ---- paint (colours are multiplied by the current opacity)
  void paint_quad(QuadPrimitive quad);
  void paint_shadows(Bounds bounds, Corners radii, std::span<const BoxShadow> shadows);
  void paint_path(std::shared_ptr<const Path> path, Fill fill);
  void paint_stroke(std::shared_ptr<const Path> path, StrokeStyle stroke, Hsla color);
  // Fails with kImageFrameMissingMessage when the image is null or has no
  // such frame (nothing is painted).
  [[nodiscard]] std::expected<void, UiError> paint_image(Bounds bounds, Corners radii,
                                                         std::shared_ptr<const RenderImage> image,
                                                         std::size_t frame = 0, bool grayscale = false);
  void paint_svg(Bounds bounds, std::shared_ptr<const SvgSource> svg, Hsla color);
  void paint_text(Point origin, std::shared_ptr<const TextLayout> layout, Hsla color);
  // One glyph of a font of the text system with its origin on the baseline
  // (logical pixels); fails for an unknown font, glyph or size (text_paint.cpp).
  [[nodiscard]] base::Status<TextSystemFailure> paint_glyph(Point origin, FontId font, GlyphId glyph, float font_size,
                                                            Hsla color);
  // Decorations from `origin` (the top of the line) over `width`.
  void paint_underline(Point origin, float width, const UnderlineStyle& style);
  void paint_strikethrough(Point origin, float width, const StrikethroughStyle& style);
  // This window's handle of the framework text system (text_system.h).
  TextSystem& text_system();
  // Forgets the renderer's cached pixels for an image.
  void drop_image(ImageId id);
  void set_render_cache_limits(const RenderCacheLimits& limits);
  RendererStats renderer_stats() const;

  // Window-wide mouse listeners, registered during paint for this frame.
  void on_mouse_down(std::function<void(const MouseDownEvent&, DispatchPhase, Window&, App&)> fn);
  void on_mouse_up(std::function<void(const MouseUpEvent&, DispatchPhase, Window&, App&)> fn);
  void on_mouse_move(std::function<void(const MouseMoveEvent&, DispatchPhase, Window&, App&)> fn);
  void stop_propagation() { propagate_ = false; }

  // Delivers an input event (from Qt or a test).
  void dispatch(const MouseDownEvent& e);
  void dispatch(const MouseUpEvent& e);
  void dispatch(const MouseMoveEvent& e);

  // Pointer-driven move of the window (an app-drawn title bar's drag area),
  // and the title bar's double-click: maximise or restore.
  void start_window_move();
  void toggle_maximized();
  // Closes the window unless its close handler refuses.
  void close();

  // ---- keyboard focus, keys and actions (window_input.cpp)
  std::optional<FocusId> focused() const;
  void focus(const FocusHandle& handle);
  void blur();
  // Moves the focus to the next / previous tab stop of the last frame.
  void focus_next();
  void focus_prev();
  // `id`'s element or one inside it held the focus in the last frame.
  bool focus_contains(FocusId id) const;
  // Key contexts on the path from the root to the focused element.
  std::vector<std::string> key_context_path() const;
  Subscription on_focus(const FocusHandle& handle, std::function<void(Window&, App&)> fn);
  Subscription on_blur(const FocusHandle& handle, std::function<void(Window&, App&)> fn);
  // paint: elements that declare a key context, track focus or listen to
  // keys or actions open a dispatch node around their children.
  void begin_dispatch_node();
  void end_dispatch_node();
  void set_key_context(std::string name);
  void set_focus_handle(const FocusHandle& handle);
  void on_key_down(std::function<void(const KeyDownEvent&, DispatchPhase, Window&, App&)> fn);
  void on_key_up(std::function<void(const KeyUpEvent&, DispatchPhase, Window&, App&)> fn);
  void on_action(std::type_index action, std::function<void(const Action&, DispatchPhase, Window&, App&)> fn);
  template <class A>
  void on_action(std::function<void(const A&, Window&, App&)> fn) {
    on_action(typeid(A), [fn = std::move(fn)](const Action& a, DispatchPhase ph, Window& w, App& app) {
      if (ph == DispatchPhase::Bubble) fn(static_cast<const A&>(a), w, app);
    });
  }
  // Inside an action listener: let the action go on to outer listeners.
  void propagate_action();
  // Click-to-focus: the innermost focusable element under a press claims it.
  bool focus_taken_by_click() const;
  void mark_focus_taken_by_click();
  // Key capture listeners, then the keymap's actions along the focus path,
  // then key bubble listeners; unhandled typed text goes to the input
  // handler. True when something handled the key.
  bool dispatch(const KeyDownEvent& e);
  bool dispatch(const KeyUpEvent& e);
  // Dispatches an action along the focus path; true when a listener ran.
  bool dispatch_action(const Action& action);

  // ---- scroll wheel (window-wide listeners, registered during paint)
  void on_scroll_wheel(std::function<void(const ScrollWheelEvent&, DispatchPhase, Window&, App&)> fn);
  void dispatch(const ScrollWheelEvent& e);

  // ---- text input and IME
  // paint: installs the frame's handler for an editable element; kept only
  // while `handle` is focused.
  void handle_input(const FocusHandle& handle, std::unique_ptr<PlatformInputHandler> handler);
  PlatformInputHandler* input_handler();
  // Moves the input method's candidate window to the caret on the next frame.
  void invalidate_character_coordinates();
  // Where the candidate window was last placed (window coordinates).
  std::optional<Bounds> ime_cursor_bounds() const;
  // Runs `f(PlatformInputHandler&)` with the current handler (if any) lent
  // out, inside one App update.
  bool with_input_handler(const std::function<void(PlatformInputHandler&)>& f);

  // ---- element ids
  void push_element_id(const ElementId& id) { id_stack_.push_back(id); }
  void pop_element_id() { id_stack_.pop_back(); }
  const GlobalElementId& element_id_stack() const { return id_stack_; }

  // The last painted frame as 32-bit premultiplied BGRA, device pixels.
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
  };
  Picture picture() const;
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  template <class E>
  void dispatch_mouse(const E& e, std::vector<std::function<void(const E&, DispatchPhase, Window&, App&)>>& ls);
  struct StateKey {
    std::string id;
    std::type_index type;
    bool operator<(const StateKey& o) const { return id != o.id ? id < o.id : type < o.type; }
  };
  struct Deferred {
    AnyElement element;
    Point origin;
    std::uint64_t priority;
    std::size_t order;
    std::vector<Point> offsets;
    std::vector<ContentMask> masks;
    std::vector<TextStyle> text_styles;
  };
  void schedule_animation_frame();

  App& app_;
  std::uint64_t id_;
  RenderFn render_;
  Size viewport_;
  float scale_ = 1;
  float rem_size_ = 16;
  Hsla background_;
  bool dirty_ = true;
  bool drawing_ = false;
  WindowPhase phase_ = WindowPhase::None;
  LayoutEngine layout_;
  TextLayoutCache text_layouts_;
  std::shared_ptr<TextSystem> text_system_;  // made on first use
  Scene scene_;
  std::vector<Hitbox> hitboxes_;
  std::uint64_t next_hitbox_ = 1;
  std::vector<HitboxId> hovered_;
  Point mouse_position_{-1, -1};
  std::vector<Deferred> deferred_;
  std::vector<Point> offsets_{Point{}};
  std::vector<ContentMask> masks_;
  std::vector<float> opacities_{1.f};
  std::vector<TextStyle> text_styles_{TextStyle{}};
  GlobalElementId id_stack_;
  std::map<StateKey, std::any> prev_state_, next_state_;
  std::unordered_set<EntityId> rendered_views_;
  std::vector<std::function<void(Window&, App&)>> next_frame_;
  std::function<bool(Window&, App&)> should_close_;
  std::vector<std::function<void(const MouseDownEvent&, DispatchPhase, Window&, App&)>> mouse_down_;
  std::vector<std::function<void(const MouseUpEvent&, DispatchPhase, Window&, App&)>> mouse_up_;
  std::vector<std::function<void(const MouseMoveEvent&, DispatchPhase, Window&, App&)>> mouse_move_;
  bool propagate_ = true;
  std::unordered_map<std::string, std::vector<HitboxId>> groups_;
  CursorStyle cursor_ = CursorStyle::Arrow, next_cursor_ = CursorStyle::Arrow;
  bool active_ = false, minimized_ = false, fullscreen_ = false;
  bool animation_requested_ = false;
  TaskHandle<void> animation_timer_;  // dropped with the window: cancels the wait
  detail::ListenerSet activation_listeners_;
  std::shared_ptr<Window*> self_ = std::make_shared<Window*>(this);  // for timers that outlive the window
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<InputState> input_;
  std::uint64_t frames_ = 0;  // frames drawn
  void end_input_frame();
  friend class WindowRegistry;
};

// The App's windows.
class WindowRegistry {
 public:
  explicit WindowRegistry(App& app) : app_(app) {}
  ~WindowRegistry();
  Window& open(const WindowOptions& options, RenderFn render);
  Window* find(std::uint64_t id);
  void close(std::uint64_t id);
  std::vector<Window*> all();
  // Called from the App's effect flush.
  void entity_notified(EntityId id);
  void global_changed();
  bool refresh_invalidated();

 private:
  App& app_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::uint64_t next_id_ = 1;
};

// A handle to a window showing a root view of type V.
template <class V>
class WindowHandle {
 public:
  WindowHandle() = default;
  WindowHandle(std::uint64_t window, Entity<V> root) : window_(window), root_(std::move(root)) {}
  std::uint64_t window_id() const { return window_; }
  const Entity<V>& root() const { return root_; }
  Window* window(App& app) const { return app.windows().find(window_); }
  // f(V&, Window&, Context<V>&); fails with "window not found" once closed.
  template <class F>
  auto update(App& app, F&& f) const {
    using R = decltype(f(std::declval<V&>(), std::declval<Window&>(), std::declval<Context<V>&>()));
    using Out = std::expected<std::conditional_t<std::is_void_v<R>, void, R>, UiError>;
    Window* w = window(app);
    if (!w) return Out(std::unexpected(UiError{kWindowNotFoundMessage}));
    if constexpr (std::is_void_v<R>) {
      app.update(root_, [&](V& v, Context<V>& cx) { f(v, *w, cx); });
      return Out();
    } else {
      return Out(app.update(root_, [&](V& v, Context<V>& cx) { return f(v, *w, cx); }));
    }
  }

 private:
  std::uint64_t window_ = 0;
  Entity<V> root_;
};

// Renders a view entity as an element (V has `AnyElement render(Window&, Context<V>&)`).
template <class V>
RenderFn view_renderer(Entity<V> view) {
  return [view](Window& w, App& app) {
    w.mark_view_rendered(view.id());
    return app.update(view, [&](V& v, Context<V>& cx) { return v.render(w, cx); });
  };
}

// Opens a window whose root view is built by `build(Window&, App&)`.
template <class V, class F>
WindowHandle<V> open_window(App& app, const WindowOptions& options, F&& build) {
  std::shared_ptr<Entity<V>> root = std::make_shared<Entity<V>>();
  Window& w = app.windows().open(options, [root](Window& win, App& a) {
    return view_renderer(*root)(win, a);
  });
  *root = std::forward<F>(build)(w, app);
  w.refresh();
  return WindowHandle<V>(w.id(), *root);
}

}  // namespace platform::ui
