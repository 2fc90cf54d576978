// platform/ui/layout.h — the flexbox layout engine.
//
// Nodes are added bottom-up each frame (children before parents), then one
// `compute` call lays out a root for a given available space. Leaves may
// carry a measure callback (text, images); it is called only for the
// (known, available) combinations the algorithm needs, and memoised per node
// for the frame. Results are rounded to the device-pixel grid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/layout_style.h"

namespace platform::ui {

struct LayoutId {
  std::uint32_t value = UINT32_MAX;
  bool is_valid() const { return value != UINT32_MAX; }
  friend bool operator==(LayoutId, LayoutId) = default;
};

// Space offered along one axis: a definite length, or the min-content /
// max-content sizing constraints of CSS.
struct AvailableSpace {
  enum class Kind : unsigned char { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0;
  static AvailableSpace definite(float v) { return {Kind::Definite, v}; }
  static AvailableSpace min_content() { return {Kind::MinContent, 0}; }
  static AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
  bool is_definite() const { return kind == Kind::Definite; }
  friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

struct KnownDimensions {
  std::optional<float> width, height;
  friend bool operator==(const KnownDimensions&, const KnownDimensions&) = default;
};

struct AvailableSize {
  AvailableSpace width, height;
  friend bool operator==(const AvailableSize&, const AvailableSize&) = default;
};

// Called with the content-box dimensions already known and the space offered
// to the content box; returns the content size.
using MeasureFn = std::function<Size(KnownDimensions known, AvailableSize available)>;

class LayoutEngine {
 public:
  LayoutEngine();
  ~LayoutEngine();
  LayoutEngine(const LayoutEngine&) = delete;
  LayoutEngine& operator=(const LayoutEngine&) = delete;

  // Forgets every node (start of a frame). Capacity is kept.
  void clear();
  void set_rem_size(float rem) { rem_size_ = rem; }
  void set_scale_factor(float scale) { scale_ = scale; }

  LayoutId add_node(const LayoutStyle& style, std::span<const LayoutId> children);
  LayoutId add_measured_node(const LayoutStyle& style, MeasureFn measure);

  // Lays `root` out in `available`; a definite available size on an axis
  // where the root's own size is auto becomes its size on that axis (the
  // root fills what it is given, as a window's root view does).
  void compute(LayoutId root, AvailableSize available);

  // Bounds relative to the root of the last `compute` that covered the node
  // (border box, rounded to device pixels).
  Bounds bounds(LayoutId id) const;
  // Size of the content (children's margin boxes plus the end padding),
  // relative to the node's border box; what a scroll container scrolls over.
  Size content_size(LayoutId id) const;
  const LayoutStyle& style(LayoutId id) const;
  std::size_t node_count() const;
  // How often each node's measure callback ran since clear() (tests).
  std::size_t measure_calls() const { return measure_calls_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  float rem_size_ = 16;
  float scale_ = 1;
  std::size_t measure_calls_ = 0;
  friend struct LayoutAlgorithm;
};

}  // namespace platform::ui
