#include "platform/ui/scene.h"

namespace platform::ui {

Fill Fill::with_opacity(float o) const {
  if (o >= 1) return *this;
  if (!gradient) return Fill(color.opacity(o));
  LinearGradient g = *gradient;
  for (auto& s : g.stops) s.color = s.color.opacity(o);
  return Fill(std::move(g));
}

LinearGradient linear_gradient(float angle, GradientStop from, GradientStop to) { return {angle, {from, to}}; }

}  // namespace platform::ui
