#include "platform/ui/elements.h"

#include <algorithm>

namespace platform::ui {

LayoutId Text::request_layout(const GlobalElementId*, Window& window, App&) {
  resolved_ = window.text_style();
  style_.text.apply_to(resolved_);
  // The callback runs during this frame's layout, while the element and its
  // window live.
  TextLayoutCache* cache = &window.text_layouts();
  return window.request_measured_layout(style_.layout, [this, cache](KnownDimensions known, AvailableSize avail) {
    const TextStyle& style = resolved_;
    std::optional<float> wrap;
    if (known.width) {
      wrap = *known.width;
    } else if (avail.width.kind == AvailableSpace::Kind::MinContent) {
      wrap = 0.f;
    } else if (avail.width.is_definite()) {
      wrap = avail.width.value;
    }
    auto l = cache->layout(text_, style, wrap);
    Size sz = l->size();
    // An ellipsis line takes what it is given, never more than its text.
    if (style.ellipsis && wrap && *wrap > 0) sz.width = std::min(sz.width, *wrap);
    return Size{known.width.value_or(sz.width), known.height.value_or(sz.height)};
  });
}

void Text::prepaint(const GlobalElementId*, Bounds bounds, Window& window, App&) {
  layout_ = window.text_layouts().layout(text_, resolved_, bounds.size.width);
}

void Text::paint(const GlobalElementId*, Bounds bounds, Window& window, App&) {
  // The colour comes from the paint-time cascade: hover and group-hover
  // styles of enclosing elements may change it after layout.
  TextStyle s = window.text_style();
  style_.text.apply_to(s);
  if (layout_) window.paint_text(bounds.origin, layout_, s.color);
}

LayoutId Img::request_layout(const GlobalElementId*, Window& window, App&) {
  Size natural = image_ ? image_->size() : Size{};
  return window.request_measured_layout(style_.layout, [natural](KnownDimensions known, AvailableSize) {
    float ar = natural.height > 0 ? natural.width / natural.height : 1;
    if (known.width && !known.height) return Size{*known.width, *known.width / ar};
    if (known.height && !known.width) return Size{*known.height * ar, *known.height};
    return Size{known.width.value_or(natural.width), known.height.value_or(natural.height)};
  });
}

Bounds fit_bounds(ObjectFit fit, Size image, Bounds b) {
  if (image.width <= 0 || image.height <= 0) return b;
  float sx = b.size.width / image.width, sy = b.size.height / image.height;
  float s = 1;
  switch (fit) {
    case ObjectFit::Fill: return b;
    case ObjectFit::Contain: s = std::min(sx, sy); break;
    case ObjectFit::Cover: s = std::max(sx, sy); break;
    case ObjectFit::ScaleDown: s = std::min({sx, sy, 1.f}); break;
    case ObjectFit::None: s = 1; break;
  }
  Size sz{image.width * s, image.height * s};
  return {{b.origin.x + (b.size.width - sz.width) / 2, b.origin.y + (b.size.height - sz.height) / 2}, sz};
}

void Img::paint(const GlobalElementId*, Bounds bounds, Window& window, App&) {
  if (!image_) return;
  Bounds target = fit_bounds(fit_, image_->size(), bounds);
  window.with_content_mask(bounds, [&] {
    // An image without frames has nothing to draw: the element stays empty.
    (void)window.paint_image(target, style_.corner_radii, image_, 0, grayscale_);
  });
}

LayoutId Svg::request_layout(const GlobalElementId*, Window& window, App&) {
  return window.request_layout(style_.layout, {});
}

void Svg::paint(const GlobalElementId*, Bounds bounds, Window& window, App&) {
  TextStyle s = window.text_style();
  style_.text.apply_to(s);
  window.paint_svg(bounds, source_, s.color);
}

LayoutId Anchored::request_layout(const GlobalElementId*, Window& window, App& app) {
  std::vector<LayoutId> ids;
  for (auto& c : children_) ids.push_back(c.request_layout(window, app));
  LayoutStyle s;
  s.position = Position::Absolute;
  s.display = Display::Flex;
  s.flex_direction = FlexDirection::Column;
  s.align_items = AlignItems::Start;
  return window.request_layout(s, ids);
}

Point Anchored::place(Point laid_out, Size size, Size vp) const {
  Point anchor_point = mode_ == AnchoredPositionMode::Local ? laid_out + position_.value_or(Point{})
                                                            : position_.value_or(laid_out);
  anchor_point = anchor_point + offset_;
  auto origin_for = [&](Corner c) {
    const bool right = c == Corner::TopRight || c == Corner::BottomRight;
    const bool bottom = c == Corner::BottomLeft || c == Corner::BottomRight;
    return Point{right ? anchor_point.x - size.width : anchor_point.x,
                 bottom ? anchor_point.y - size.height : anchor_point.y};
  };
  Point origin = origin_for(anchor_);
  if (switch_anchor_) {
    const bool right = anchor_ == Corner::TopRight || anchor_ == Corner::BottomRight;
    const bool bottom = anchor_ == Corner::BottomLeft || anchor_ == Corner::BottomRight;
    bool flip_x = right ? origin.x < 0 : origin.x + size.width > vp.width;
    bool flip_y = bottom ? origin.y < 0 : origin.y + size.height > vp.height;
    const bool new_right = right != flip_x, new_bottom = bottom != flip_y;
    Corner flipped = new_bottom ? (new_right ? Corner::BottomRight : Corner::BottomLeft)
                                : (new_right ? Corner::TopRight : Corner::TopLeft);
    origin = origin_for(flipped);
  }
  if (snap_margin_) {
    float m = *snap_margin_;
    origin.x = std::max(m, std::min(origin.x, vp.width - m - size.width));
    origin.y = std::max(m, std::min(origin.y, vp.height - m - size.height));
  }
  return origin;
}

void Anchored::prepaint(const GlobalElementId*, Bounds bounds, Window& window, App& app) {
  Point origin = place(bounds.origin, bounds.size, window.viewport_size());
  window.with_element_offset(origin - bounds.origin, [&] {
    for (auto& c : children_) c.prepaint(window, app);
  });
}

}  // namespace platform::ui
