// platform/ui/geometry.h — points, sizes, bounds, edges, corners and lengths.
//
// All values are logical pixels (floats); the window's scale factor turns
// them into device pixels only when the scene is painted.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>

namespace platform::ui {

struct Point {
  float x = 0;
  float y = 0;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend Point operator*(Point a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Point, Point) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend Size operator*(Size a, float s) { return {a.width * s, a.height * s}; }
  friend bool operator==(Size, Size) = default;
  bool is_empty() const { return width <= 0 || height <= 0; }
};

struct Bounds {
  Point origin;
  Size size;

  static Bounds from_corners(Point a, Point b) { return {{a.x, a.y}, {b.x - a.x, b.y - a.y}}; }
  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  Point bottom_right() const { return {right(), bottom()}; }
  // Half-open: the right and bottom edges belong to the neighbour.
  bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
  bool is_empty() const { return size.is_empty(); }
  Bounds intersect(const Bounds& o) const {
    float l = std::max(left(), o.left()), t = std::max(top(), o.top());
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {{l, t}, {std::max(0.f, r - l), std::max(0.f, b - t)}};
  }
  bool intersects(const Bounds& o) const { return !intersect(o).is_empty(); }
  Bounds translated(Point d) const { return {origin + d, size}; }
  Bounds dilated(float d) const { return {{origin.x - d, origin.y - d}, {size.width + 2 * d, size.height + 2 * d}}; }
  Bounds scaled(float s) const { return {origin * s, size * s}; }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Per-side values, clockwise from the top as in CSS.
template <class T>
struct EdgesOf {
  T top{}, right{}, bottom{}, left{};
  static EdgesOf all(T v) { return {v, v, v, v}; }
  friend bool operator==(const EdgesOf&, const EdgesOf&) = default;
};
using Edges = EdgesOf<float>;

// Per-corner values, clockwise from the top left.
struct Corners {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  static Corners all(float v) { return {v, v, v, v}; }
  bool is_zero() const { return top_left == 0 && top_right == 0 && bottom_right == 0 && bottom_left == 0; }
  // Radii never exceed half of the shorter side (CSS clamps the same way).
  Corners clamped(Size s) const {
    float m = std::max(0.f, std::min(s.width, s.height) / 2);
    return {std::min(top_left, m), std::min(top_right, m), std::min(bottom_right, m), std::min(bottom_left, m)};
  }
  friend bool operator==(const Corners&, const Corners&) = default;
};

// A length as styles give it: logical pixels, rems (times the window's rem
// size), a fraction of the parent's size (1.0 = 100 %), or auto.
struct Length {
  enum class Kind : unsigned char { Auto, Px, Rems, Fraction };
  Kind kind = Kind::Auto;
  float value = 0;
  bool is_auto() const { return kind == Kind::Auto; }
  friend bool operator==(const Length&, const Length&) = default;
};
inline Length px(float v) { return {Length::Kind::Px, v}; }
inline Length rems(float v) { return {Length::Kind::Rems, v}; }
inline Length relative(float fraction) { return {Length::Kind::Fraction, fraction}; }
inline Length percent(float p) { return {Length::Kind::Fraction, p / 100.f}; }
inline Length auto_length() { return {}; }
inline Length full() { return relative(1.f); }

// Rounds a logical value to the device-pixel grid of `scale`.
inline float round_to_device(float v, float scale) { return std::round(v * scale) / scale; }

}  // namespace platform::ui
