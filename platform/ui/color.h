// platform/ui/color.h — colours as hue/saturation/lightness/alpha.
//
// Styles speak HSLA (h in turns 0..1, s, l, a in 0..1) so themes can lighten
// and fade colours; the renderer converts to 8-bit RGBA once per primitive.
#pragma once

#include <cstdint>

namespace platform::ui {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1, not premultiplied
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Hsla {
  float h = 0, s = 0, l = 0, a = 0;

  // 0xRRGGBB with a separate alpha.
  static Hsla from_rgb(std::uint32_t rrggbb, float alpha = 1.f);
  // 0xRRGGBBAA.
  static Hsla from_rgba(std::uint32_t rrggbbaa);
  static Hsla from(Rgba c);

  Rgba to_rgb() const;
  // 0xRRGGBBAA, channels rounded to 8 bits.
  std::uint32_t to_rgba() const;

  Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
  bool is_transparent() const { return a <= 0; }
  friend bool operator==(const Hsla&, const Hsla&) = default;
};

inline Hsla transparent_black() { return {0, 0, 0, 0}; }
inline Hsla black() { return {0, 0, 0, 1}; }
inline Hsla white() { return {0, 0, 1, 1}; }
inline Hsla rgb(std::uint32_t rrggbb) { return Hsla::from_rgb(rrggbb); }
inline Hsla rgba(std::uint32_t rrggbbaa) { return Hsla::from_rgba(rrggbbaa); }
inline Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }

}  // namespace platform::ui
