#include "platform/ui/color.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Hsla Hsla::from_rgb(std::uint32_t rrggbb, float alpha) {
  Rgba c{((rrggbb >> 16) & 0xff) / 255.f, ((rrggbb >> 8) & 0xff) / 255.f, (rrggbb & 0xff) / 255.f, alpha};
  return from(c);
}

Hsla Hsla::from_rgba(std::uint32_t v) { return from_rgb(v >> 8, (v & 0xff) / 255.f); }

Hsla Hsla::from(Rgba c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float l = (mx + mn) / 2, d = mx - mn;
  if (d == 0) return {0, 0, l, c.a};
  float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  float h;
  if (mx == c.r) {
    h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
  } else if (mx == c.g) {
    h = (c.b - c.r) / d + 2;
  } else {
    h = (c.r - c.g) / d + 4;
  }
  return {h / 6, s, l, c.a};
}

Rgba Hsla::to_rgb() const {
  float hh = h - std::floor(h);
  float ss = std::clamp(s, 0.f, 1.f), ll = std::clamp(l, 0.f, 1.f);
  auto hue = [](float p, float q, float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.f / 6) return p + (q - p) * 6 * t;
    if (t < 1.f / 2) return q;
    if (t < 2.f / 3) return p + (q - p) * (2.f / 3 - t) * 6;
    return p;
  };
  float aa = std::clamp(a, 0.f, 1.f);
  if (ss == 0) return {ll, ll, ll, aa};
  float q = ll < 0.5f ? ll * (1 + ss) : ll + ss - ll * ss;
  float p = 2 * ll - q;
  return {hue(p, q, hh + 1.f / 3), hue(p, q, hh), hue(p, q, hh - 1.f / 3), aa};
}

std::uint32_t Hsla::to_rgba() const {
  Rgba c = to_rgb();
  auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | b(c.a);
}

}  // namespace platform::ui
