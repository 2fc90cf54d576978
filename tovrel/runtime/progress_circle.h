// tovrel/runtime/progress_circle.h — the arc of the loading progress circle.
//
// The loading animation turns the elapsed fraction t of its 1-second cycle
// into the two ends of the arc, in percent of a full turn from the top: the
// head goes once around per cycle, the tail waits at the top for the first
// half and then chases it; both ease in and out quadratically. The widget
// draws the arc only while start < end, so both ends of a cycle show the
// bare track ring. Pure: the result depends on t alone.
//
//   progress_circle_arc(0.25f) → {0, 12.5}
//   progress_circle_arc(0.75f) → {50, 87.5}
#pragma once

#include <utility>

namespace tovrel::runtime {

// Quadratic ease-in-out on [0, 1] in 32-bit floats.
float ease_in_out_quad(float x);

// (start, end) in percent, 0 to 100, for t clamped into [0, 1]; start ≤ end.
std::pair<float, float> progress_circle_arc(float t);

}  // namespace tovrel::runtime
