#include "platform/ui/window.h"

#include <algorithm>

#include "platform/ui/window_qt.h"
#include "platform/ui/dispatch.h"

namespace platform::ui {

bool TextStyleRefinement::is_empty() const {
  return !font_family && !font_size && !font_weight && !italic && !color && !line_height && !white_space &&
         !ellipsis && !align;
}

void TextStyleRefinement::apply_to(TextStyle& s) const {
  if (font_family) s.font_family = *font_family;
  if (font_size) s.font_size = *font_size;
  if (font_weight) s.font_weight = *font_weight;
  if (italic) s.italic = *italic;
  if (color) s.color = *color;
  if (line_height) s.line_height = *line_height;
  if (white_space) s.white_space = *white_space;
  if (ellipsis) s.ellipsis = *ellipsis;
  if (align) s.align = *align;
}

Window::Window(App& app, std::uint64_t id, const WindowOptions& options, RenderFn render)
    : app_(app), id_(id), render_(std::move(render)), background_(options.background) {
  viewport_ = options.bounds ? options.bounds->size : Size{1440, 920};
  input_ = std::make_unique<InputState>();
  input_->begin_frame();
  impl_ = std::make_unique<Impl>(*this, options);
  scale_ = options.scale_factor.value_or(impl_->device_pixel_ratio());
}

Window::~Window() = default;

void Window::resize(Size viewport) {
  if (viewport == viewport_) return;
  viewport_ = viewport;
  refresh();
}

void Window::set_scale_factor(float scale) {
  if (scale == scale_) return;
  scale_ = scale;
  refresh();
}

void Window::refresh() {
  dirty_ = true;
  impl_->request_frame();
}

namespace {

// One frame at 60 Hz.
constexpr auto kFrameInterval = std::chrono::microseconds(16'667);

Task<void> animation_tick(std::weak_ptr<Window*> window, platform::async::Duration delay) {
  auto slept = co_await platform::async::sleep_for(delay);
  if (!slept) co_return;  // cancelled: the window went away
  if (auto w = window.lock()) (*w)->refresh();
}

}  // namespace

void Window::request_animation_frame() {
  if (drawing_) {
    animation_requested_ = true;
  } else {
    refresh();
  }
}

void Window::schedule_animation_frame() {
  if (animation_timer_.is_pending()) return;
  animation_timer_ = TaskHandle<void>(platform::async::spawn(app_.foreground(), animation_tick(self_, kFrameInterval)));
}

void Window::activate() {
  minimized_ = false;
  impl_->activate();
  // Hidden (test) windows have no window system to confirm activation.
  if (!impl_->qt) {
    for (Window* other : app_.windows().all()) {
      if (other != this) other->set_active(false);
    }
    set_active(true);
  }
}

void Window::minimize() {
  impl_->minimize();
  if (!impl_->qt) set_window_state(true, fullscreen_);
}

void Window::toggle_fullscreen() {
  impl_->set_fullscreen(!fullscreen_);
  if (!impl_->qt) set_window_state(minimized_, !fullscreen_);
}

Subscription Window::observe_activation(std::function<void(Window&, App&)> fn) {
  auto sid = activation_listeners_.add(0, typeid(void), [fn = std::move(fn)](const void* w, App& app) {
    fn(*static_cast<Window*>(const_cast<void*>(w)), app);
    return true;
  });
  std::weak_ptr<Window*> weak = self_;
  return Subscription([weak, sid] {
    if (auto w = weak.lock()) (*w)->activation_listeners_.remove(0, sid);
  });
}

void Window::set_active(bool active) {
  if (active == active_) return;
  active_ = active;
  refresh();
  app_.batch([&](App& app) { activation_listeners_.fire(0, typeid(void), this, app); });
}

void Window::set_window_state(bool minimized, bool fullscreen) {
  if (minimized == minimized_ && fullscreen == fullscreen_) return;
  minimized_ = minimized;
  fullscreen_ = fullscreen;
  refresh();
}

void Window::on_next_frame(std::function<void(Window&, App&)> fn) {
  next_frame_.push_back(std::move(fn));
  refresh();
}

bool Window::request_close() { return !should_close_ || should_close_(*this, app_); }

void Window::close_later() {
  std::weak_ptr<App*> app = app_.weak_self();
  std::uint64_t id = id_;
  app_.foreground().post([app, id] {
    if (auto a = app.lock()) (*a)->windows().close(id);
  });
}

void Window::draw() {
  if (drawing_) return;
  drawing_ = true;
  ++frames_;
  dirty_ = false;
  animation_requested_ = false;
  next_cursor_ = CursorStyle::Arrow;
  groups_.clear();
  auto callbacks = std::move(next_frame_);
  next_frame_.clear();
  for (auto& cb : callbacks) cb(*this, app_);

  layout_.clear();
  layout_.set_scale_factor(scale_);
  layout_.set_rem_size(rem_size_);
  scene_.clear();
  hitboxes_.clear();
  deferred_.clear();
  mouse_down_.clear();
  mouse_up_.clear();
  mouse_move_.clear();
  rendered_views_.clear();
  masks_.assign(1, ContentMask{{{0, 0}, viewport_}});
  input_->begin_frame();
  // Focus on click goes to the innermost focusable element under the mouse.
  mouse_down_.push_back([](const MouseDownEvent&, DispatchPhase ph, Window& w, App&) {
    if (ph == DispatchPhase::Capture) w.input_->mouse_focus_taken = false;
  });

  app_.batch([&](App& app) {
    phase_ = WindowPhase::RequestLayout;
    AnyElement root = render_(*this, app);
    LayoutId root_id = root.request_layout(*this, app);
    compute_layout(root_id, {AvailableSpace::definite(viewport_.width), AvailableSpace::definite(viewport_.height)});
    phase_ = WindowPhase::Prepaint;
    root.prepaint(*this, app);
    // Deferred elements lay out as their own roots, in the offset and mask
    // their parent had; deferring inside a deferred element appends more.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
      Deferred& d = deferred_[i];
      auto saved_offsets = std::move(offsets_);
      auto saved_masks = std::move(masks_);
      auto saved_styles = std::move(text_styles_);
      offsets_ = d.offsets;
      masks_ = d.masks;
      text_styles_ = d.text_styles;
      if (d.element.needs_layout()) {
        d.element.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, *this, app);
        d.element.prepaint_at(d.origin, *this, app);
      } else {
        d.element.prepaint(*this, app);  // laid out with the tree, painted later
      }
      offsets_ = std::move(saved_offsets);
      masks_ = std::move(saved_masks);
      text_styles_ = std::move(saved_styles);
    }
    hovered_ = hitboxes_at(mouse_position_);
    phase_ = WindowPhase::Paint;
    root.paint(*this, app);
    std::vector<Deferred*> order;
    for (auto& d : deferred_) order.push_back(&d);
    std::stable_sort(order.begin(), order.end(), [](const Deferred* a, const Deferred* b) {
      return a->priority < b->priority;
    });
    for (Deferred* d : order) {
      auto saved_masks = std::move(masks_);
      auto saved_styles = std::move(text_styles_);
      masks_ = d->masks;
      text_styles_ = d->text_styles;
      d->element.paint(*this, app);
      masks_ = std::move(saved_masks);
      text_styles_ = std::move(saved_styles);
    }
    phase_ = WindowPhase::None;
  });
  end_input_frame();
  prev_state_ = std::move(next_state_);
  next_state_.clear();
  text_layouts_.finish_frame();
  impl_->render_scene(scene_, viewport_, scale_, background_);
  if (next_cursor_ != cursor_) {
    cursor_ = next_cursor_;
    impl_->set_cursor(cursor_);
  }
  drawing_ = false;
  if (animation_requested_) schedule_animation_frame();
}

LayoutId Window::request_layout(const LayoutStyle& style, std::span<const LayoutId> children) {
  return layout_.add_node(style, children);
}

LayoutId Window::request_measured_layout(const LayoutStyle& style, MeasureFn measure) {
  return layout_.add_measured_node(style, std::move(measure));
}

void Window::compute_layout(LayoutId root, AvailableSize available) { layout_.compute(root, available); }

Bounds Window::layout_bounds(LayoutId id) const { return layout_.bounds(id).translated(offsets_.back()); }

Hitbox Window::insert_hitbox(Bounds bounds, HitboxBehavior behavior) {
  Hitbox h{{next_hitbox_++}, bounds.intersect(masks_.back().bounds), behavior};
  hitboxes_.push_back(h);
  return h;
}

void Window::defer_draw(AnyElement element, Point origin, std::uint64_t priority) {
  deferred_.push_back({std::move(element), origin, priority, deferred_.size(), offsets_, masks_, text_styles_});
}

std::vector<HitboxId> Window::hitboxes_at(Point p) const {
  std::vector<HitboxId> out;
  for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
    if (!it->bounds.contains(p)) continue;
    out.push_back(it->id);
    if (it->behavior == HitboxBehavior::BlockMouse) break;
  }
  return out;
}

bool Window::is_hovered(HitboxId id) const { return std::find(hovered_.begin(), hovered_.end(), id) != hovered_.end(); }

namespace {
QuadPrimitive fade(QuadPrimitive q, float o) {
  q.background = q.background.with_opacity(o);
  q.border_color = q.border_color.opacity(o);
  return q;
}
}  // namespace

void Window::paint_quad(QuadPrimitive quad) {
  quad.mask = masks_.back();
  if (!quad.bounds.intersects(quad.mask.bounds)) return;
  scene_.push(fade(std::move(quad), opacities_.back()));
}

void Window::paint_shadows(Bounds bounds, Corners radii, std::span<const BoxShadow> shadows) {
  for (const BoxShadow& s : shadows) {
    ShadowPrimitive p{bounds, radii, masks_.back(), s};
    p.shadow.color = p.shadow.color.opacity(opacities_.back());
    scene_.push(std::move(p));
  }
}

void Window::paint_path(std::shared_ptr<const Path> path, Fill fill) {
  scene_.push(PathPrimitive{std::move(path), masks_.back(), fill.with_opacity(opacities_.back()), std::nullopt, {}});
}

void Window::paint_stroke(std::shared_ptr<const Path> path, StrokeStyle stroke, Hsla color) {
  scene_.push(PathPrimitive{std::move(path), masks_.back(), {}, stroke, color.opacity(opacities_.back())});
}

std::expected<void, UiError> Window::paint_image(Bounds bounds, Corners radii, std::shared_ptr<const RenderImage> image,
                                                 std::size_t frame, bool grayscale) {
  if (!image || frame >= image->frames().size()) return std::unexpected(UiError{kImageFrameMissingMessage});
  if (!bounds.intersects(masks_.back().bounds)) return {};
  scene_.push(ImagePrimitive{bounds, masks_.back(), radii, std::move(image), frame, grayscale});
  return {};
}

void Window::paint_svg(Bounds bounds, std::shared_ptr<const SvgSource> svg, Hsla color) {
  if (!bounds.intersects(masks_.back().bounds)) return;
  scene_.push(SvgPrimitive{bounds, masks_.back(), std::move(svg), color.opacity(opacities_.back())});
}

void Window::paint_text(Point origin, std::shared_ptr<const TextLayout> layout, Hsla color) {
  Bounds b{origin, layout->size()};
  if (!b.intersects(masks_.back().bounds)) return;
  scene_.push(TextPrimitive{origin, masks_.back(), std::move(layout), color.opacity(opacities_.back())});
}

void Window::drop_image(ImageId id) { impl_->renderer.drop_image(id); }
void Window::set_render_cache_limits(const RenderCacheLimits& limits) { impl_->renderer.set_cache_limits(limits); }
RendererStats Window::renderer_stats() const { return impl_->renderer.stats(); }

void Window::on_mouse_down(std::function<void(const MouseDownEvent&, DispatchPhase, Window&, App&)> fn) {
  mouse_down_.push_back(std::move(fn));
}
void Window::on_mouse_up(std::function<void(const MouseUpEvent&, DispatchPhase, Window&, App&)> fn) {
  mouse_up_.push_back(std::move(fn));
}
void Window::on_mouse_move(std::function<void(const MouseMoveEvent&, DispatchPhase, Window&, App&)> fn) {
  mouse_move_.push_back(std::move(fn));
}

template <class E>
void Window::dispatch_mouse(const E& e, std::vector<std::function<void(const E&, DispatchPhase, Window&, App&)>>& ls) {
  if (dirty_) draw();  // listeners and hitboxes must match what is shown
  mouse_position_ = e.position;
  auto hovered = hitboxes_at(mouse_position_);
  if (hovered != hovered_) {
    hovered_ = std::move(hovered);
    refresh();
  }
  // Only a frame replaces the listeners, and a listener may draw one: run
  // over the list moved aside (copying 10,000 listeners per move would cost
  // more than calling them) and put it back unless a frame replaced it.
  auto listeners = std::move(ls);
  ls.clear();
  const std::uint64_t frame = frames_;
  propagate_ = true;
  app_.batch([&](App& app) {
    for (auto& l : listeners) {
      l(e, DispatchPhase::Capture, *this, app);
      if (!propagate_) return;
    }
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
      (*it)(e, DispatchPhase::Bubble, *this, app);
      if (!propagate_) return;
    }
  });
  if (frames_ == frame) ls = std::move(listeners);
}

void Window::dispatch(const MouseDownEvent& e) { dispatch_mouse(e, mouse_down_); }
void Window::dispatch(const MouseUpEvent& e) { dispatch_mouse(e, mouse_up_); }
void Window::dispatch(const MouseMoveEvent& e) { dispatch_mouse(e, mouse_move_); }
// The wheel is dispatched like the mouse (window_input.cpp); instantiate it here
// where the template is defined.
template void Window::dispatch_mouse<ScrollWheelEvent>(
    const ScrollWheelEvent&, std::vector<std::function<void(const ScrollWheelEvent&, DispatchPhase, Window&, App&)>>&);

Window::Picture Window::picture() const { return impl_->picture(); }

// ---------------------------------------------------------------- registry

WindowRegistry::~WindowRegistry() {
  auto windows = std::move(windows_);
  windows.clear();
}

Window& WindowRegistry::open(const WindowOptions& options, RenderFn render) {
  windows_.push_back(std::make_unique<Window>(app_, next_id_++, options, std::move(render)));
  return *windows_.back();
}

Window* WindowRegistry::find(std::uint64_t id) {
  for (auto& w : windows_) {
    if (w->id() == id) return w.get();
  }
  return nullptr;
}

void WindowRegistry::close(std::uint64_t id) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->id() == id; });
  if (it == windows_.end()) return;
  std::unique_ptr<Window> w = std::move(*it);
  windows_.erase(it);
  w.reset();
  if (windows_.empty() && app_.quit_mode() == QuitMode::LastWindowClosed) app_.quit();
}

std::vector<Window*> WindowRegistry::all() {
  std::vector<Window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

void WindowRegistry::entity_notified(EntityId id) {
  for (auto& w : windows_) {
    if (w->rendered_views_.contains(id)) w->refresh();
  }
}

void WindowRegistry::global_changed() {
  for (auto& w : windows_) w->refresh();
}

bool WindowRegistry::refresh_invalidated() { return false; }

}  // namespace platform::ui
