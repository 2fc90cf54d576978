// tovrel/runtime/payload_state.h — the payload window, residency and projection caches.
//
// Which payloads are resident (and which failed or are in flight), the
// generation of the latest payload request, and what the window planner keeps
// between frames: the projection generation, the last projection, the
// placeholder frame and the table geometry cache. Owned by DocumentRuntime;
// the current window is the residency's window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/saturating.h"
#include "tovrel/runtime/projection_window.h"
#include "tovrel/runtime/residency.h"
#include "tovrel/runtime/table_projection_cache.h"

namespace tovrel::runtime {

// Where a y falls (block, page and how certain the answer is).
struct ViewportLocation {
  double y = 0.0;
  std::uint64_t block_position = 0;
  BlockId block_id = 0;
  double block_top = 0.0;
  double block_offset = 0.0;
  std::uint64_t page_index = 0;
  double page_top = 0.0;
  double page_offset = 0.0;
  std::uint8_t precision = 2;  // 0 measured in a measured page, 1 measured, 2 estimated
};

struct Range64 {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const Range64&, const Range64&) = default;
};
struct ViewportRanges {
  Range64 pages, prefetch, visible, window;
  friend bool operator==(const ViewportRanges&, const ViewportRanges&) = default;
};

// The first block of a range that the residency marked missing: the reason
// recorded for it, its miss count and whether that is still below the count
// (3) at which loading it is given up.
struct MarkedBlock {
  std::string text;
  std::uint8_t state = 0;
  bool below_limit = true;
  friend bool operator==(const MarkedBlock&, const MarkedBlock&) = default;
};

// What the view shows while a window's payloads are not loaded yet: the window
// as one placeholder of its height between the spacers.
struct ProjectionFrame {
  RenderWindow render_window;
  double top_spacer = 0.0;
  double bottom_spacer = 0.0;
  double bottom_margin = 0.0;
  std::uint64_t visible_count = 0;
  std::pair<std::uint64_t, std::uint64_t> caller_values;  // recorded unchanged
  Range64 window;
  Range64 prefetch;
  std::optional<ViewportLocation> scroll_location;
  double viewport_height = 0.0;
  double model_total_height = 0.0;
  double previous_total_height = 0.0;
  std::uint8_t height_change = 0;
  std::optional<MarkedBlock> marked_block;
  std::vector<ProjectedBlock> blocks;  // empty in a placeholder frame
};

struct PayloadWindowPlan {
  std::vector<BlockId> ids;
  std::uint64_t generation = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
struct PayloadLoadResult {
  std::vector<std::pair<SharedResidentPayload, std::uint64_t>> loaded;  // handle, estimated bytes
  std::vector<BlockId> missing;
  std::uint64_t generation = 0;
};
using GenerationMismatch = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

class PayloadState {
 public:
  const PayloadResidency& residency() const { return residency_; }
  std::uint64_t request_generation() const { return request_generation_; }
  std::uint64_t projection_generation() const { return projection_generation_; }
  const std::optional<ProjectionWindow>& cached_projection() const { return cached_projection_; }
  const std::optional<ProjectionFrame>& projection_frame() const { return projection_frame_; }
  // Table geometry and table records kept between frames: a cache the const
  // projection fills (the runtime is single-threaded).
  TableProjectionCache& table_cache() const { return table_cache_; }

  // The residency as the payload paths drive it: installing, touching,
  // evicting and forgetting payloads, requests in flight and misses. Its own
  // methods keep its byte totals and eviction order consistent.
  PayloadResidency& edit_residency() { return residency_; }
  // The payload window: `len` visible blocks from `start`.
  void set_window(std::uint64_t start, std::uint64_t len) {
    residency_.window_start = start;
    residency_.window_len = len;
  }
  // A new payload request supersedes the ones before it.
  std::uint64_t next_request_generation() {
    request_generation_ = platform::base::saturating_add<std::uint64_t>(request_generation_, 1);
    return request_generation_;
  }
  void set_projection_frame(ProjectionFrame frame) { projection_frame_ = std::move(frame); }

  // ---- requests and loads (payload_state.cpp) ----
  // Of `candidates` (the window's blocks, the focused and selected ones
  // first), asks for those not resident, not already asked for by a window
  // request and not given up on (three misses); every candidate is touched.
  // None when nothing is to be loaded.
  [[nodiscard]] std::optional<PayloadWindowPlan> plan_window(const std::vector<BlockId>& candidates,
                                                             std::uint64_t start, std::uint64_t end);
  // Installs what a load delivered and counts the misses (unless told not
  // to); results of a superseded request are released unused. Answers
  // (current, result) generations when they differ.
  [[nodiscard]] GenerationMismatch settle_load(PayloadLoadResult result, bool skip_miss_counting);
  [[nodiscard]] GenerationMismatch cancel_load(const std::vector<BlockId>& ids, std::uint64_t generation);
  // Resident payloads that differ from the version loaded from the store.
  std::uint64_t changed_count() const;

 private:
  PayloadResidency residency_;
  std::uint64_t request_generation_ = 0;
  std::uint64_t projection_generation_ = 0;
  std::optional<ProjectionWindow> cached_projection_;
  std::optional<ProjectionFrame> projection_frame_;
  mutable TableProjectionCache table_cache_;
};

}  // namespace tovrel::runtime
