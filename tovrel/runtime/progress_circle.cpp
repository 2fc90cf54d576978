#include "tovrel/runtime/progress_circle.h"

#include <algorithm>

namespace tovrel::runtime {

float ease_in_out_quad(float x) {
  if (x < 0.5f) return x * (2.0f * x);
  const float r = 2.0f - 2.0f * x;
  return r * r * -0.5f + 1.0f;
}

std::pair<float, float> progress_circle_arc(float t) {
  // NaN counts as the start of the cycle, like any t below it.
  const float x = !(t > 0.0f) ? 0.0f : std::min(t, 1.0f);
  const float end = ease_in_out_quad(x) * 100.0f;
  const float u = std::clamp((x - 0.5f) * 2.0f, 0.0f, 1.0f);
  const float start = ease_in_out_quad(u) * 100.0f;
  return {start, end};
}

}  // namespace tovrel::runtime
