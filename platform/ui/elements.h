// platform/ui/elements.h — leaf and wrapper elements: text, img, svg,
// canvas, deferred, anchored, and views embedded in a tree.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/div.h"
#include "platform/ui/element.h"
#include "platform/ui/image.h"
#include "platform/ui/style.h"
#include "platform/ui/text.h"

namespace platform::ui {

// Text in the cascaded text style, laid out by Qt; wraps to its width.
class Text : public Element, public Styled<Text> {
 public:
  explicit Text(std::string s) : text_(std::move(s)) {}
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override;
  void prepaint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override;
  void paint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override;

 private:
  std::string text_;
  TextStyle resolved_;
  std::shared_ptr<const TextLayout> layout_;
};
inline Text text(std::string s) { return Text(std::move(s)); }

enum class ObjectFit : unsigned char { Fill, Contain, Cover, ScaleDown, None };

class Img : public Element, public Styled<Img> {
 public:
  explicit Img(std::shared_ptr<const RenderImage> image) : image_(std::move(image)) {}
  Img&& object_fit(ObjectFit f) {
    fit_ = f;
    return std::move(*this);
  }
  Img&& grayscale(bool g = true) {
    grayscale_ = g;
    return std::move(*this);
  }
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override;
  void prepaint(const GlobalElementId*, Bounds, Window&, App&) override {}
  void paint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override;

 private:
  std::shared_ptr<const RenderImage> image_;
  ObjectFit fit_ = ObjectFit::Contain;
  bool grayscale_ = false;
};
inline Img img(std::shared_ptr<const RenderImage> image) { return Img(std::move(image)); }
// Where an image of `image_size` lands inside `bounds` for a fit.
Bounds fit_bounds(ObjectFit fit, Size image_size, Bounds bounds);

// A monochrome icon tinted with the text colour.
class Svg : public Element, public Styled<Svg> {
 public:
  explicit Svg(std::shared_ptr<const SvgSource> source) : source_(std::move(source)) {}
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override;
  void prepaint(const GlobalElementId*, Bounds, Window&, App&) override {}
  void paint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override;

 private:
  std::shared_ptr<const SvgSource> source_;
};
inline Svg svg(std::shared_ptr<const SvgSource> source) { return Svg(std::move(source)); }

// Draws with callbacks that receive the bounds.
class Canvas : public Element, public Styled<Canvas> {
 public:
  using PrepaintFn = std::function<void(Bounds, Window&, App&)>;
  using PaintFn = std::function<void(Bounds, Window&, App&)>;
  Canvas(PrepaintFn prepaint, PaintFn paint) : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}
  LayoutId request_layout(const GlobalElementId*, Window& window, App&) override {
    return window.request_layout(style_.layout, {});
  }
  void prepaint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override {
    if (prepaint_) prepaint_(bounds, window, app);
  }
  void paint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override {
    if (paint_) paint_(bounds, window, app);
  }

 private:
  PrepaintFn prepaint_;
  PaintFn paint_;
};
inline Canvas canvas(Canvas::PrepaintFn prepaint, Canvas::PaintFn paint) {
  return Canvas(std::move(prepaint), std::move(paint));
}

// Paints its child after the whole tree, ordered by priority (lower first).
class Deferred : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}
  Deferred&& with_priority(std::uint64_t p) {
    priority_ = p;
    return std::move(*this);
  }
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override {
    return child_.request_layout(window, app);
  }
  void prepaint(const GlobalElementId*, Bounds bounds, Window& window, App&) override {
    window.defer_draw(std::move(child_), bounds.origin, priority_);
  }
  void paint(const GlobalElementId*, Bounds, Window&, App&) override {}

 private:
  AnyElement child_;
  std::uint64_t priority_ = 0;
};
inline Deferred deferred(AnyElement child) { return Deferred(std::move(child)); }

// Which corner of an anchored element sits at its anchor point.
enum class Corner : unsigned char { TopLeft, TopRight, BottomLeft, BottomRight };
// Whether an anchored position is in window coordinates or relative to where
// layout put the anchored element.
enum class AnchoredPositionMode : unsigned char { Window, Local };

// Places its children at a position (window coordinates by default, else
// where layout put it), at their own size, with the `anchor` corner at that
// point, moved by `offset`. Optionally kept inside the window: either by
// flipping to the opposite corner on a side where it would overflow
// (`switch_anchor`, as menus do near an edge) or by sliding it back inside
// with a margin.
class Anchored : public Element {
 public:
  Anchored&& position(Point p) {
    position_ = p;
    return std::move(*this);
  }
  Anchored&& anchor(Corner c) {
    anchor_ = c;
    return std::move(*this);
  }
  Anchored&& offset(Point d) {
    offset_ = d;
    return std::move(*this);
  }
  Anchored&& position_mode(AnchoredPositionMode m) {
    mode_ = m;
    return std::move(*this);
  }
  Anchored&& switch_anchor() {
    switch_anchor_ = true;
    return std::move(*this);
  }
  Anchored&& snap_to_window() { return snap_to_window_with_margin(0); }
  Anchored&& snap_to_window_with_margin(float m) {
    snap_margin_ = m;
    return std::move(*this);
  }
  Anchored&& child(AnyElement e) {
    children_.push_back(std::move(e));
    return std::move(*this);
  }
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override;
  void prepaint(const GlobalElementId*, Bounds bounds, Window& window, App& app) override;
  void paint(const GlobalElementId*, Bounds, Window& window, App& app) override {
    for (auto& c : children_) c.paint(window, app);
  }
  // Where the content of `size` lands for a layout position `laid_out` in a
  // window of `viewport` (also what prepaint uses).
  Point place(Point laid_out, Size size, Size viewport) const;

 private:
  std::optional<Point> position_;
  Corner anchor_ = Corner::TopLeft;
  Point offset_;
  AnchoredPositionMode mode_ = AnchoredPositionMode::Window;
  bool switch_anchor_ = false;
  std::optional<float> snap_margin_;
  std::vector<AnyElement> children_;
};
inline Anchored anchored() { return Anchored{}; }

// Embeds a view entity: it renders when the tree is laid out.
template <class V>
class ViewElement : public Element {
 public:
  explicit ViewElement(Entity<V> view) : view_(std::move(view)) {}
  LayoutId request_layout(const GlobalElementId*, Window& window, App& app) override {
    element_ = view_renderer(view_)(window, app);
    return element_.request_layout(window, app);
  }
  void prepaint(const GlobalElementId*, Bounds, Window& window, App& app) override { element_.prepaint(window, app); }
  void paint(const GlobalElementId*, Bounds, Window& window, App& app) override { element_.paint(window, app); }

 private:
  Entity<V> view_;
  AnyElement element_;
};
template <class V>
ViewElement<V> view(Entity<V> v) {
  return ViewElement<V>(std::move(v));
}

}  // namespace platform::ui
