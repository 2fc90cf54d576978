// tovrel/runtime/layout_state.h — heights, pages and the scroll position.
//
// The height index over the visible blocks, the page layout built from it
// with its policy and page-local indexes, measured heights waiting for a
// flush, heights being animated, the scroll state and the layout records that
// went stale since the height index last read them. Owned by DocumentRuntime;
// rebuilt from the structure part by the coordinator.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/height_index.h"
#include "tovrel/runtime/runtime_error.h"
#include "tovrel/runtime/layout_errors.h"
#include "tovrel/runtime/page_layout.h"
#include "tovrel/runtime/runtime_state.h"
#include "tovrel/runtime/splice_regions.h"

namespace tovrel::runtime {

class LayoutState {
 public:
  const HeightIndex& heights() const { return heights_; }
  const PageLayout& pages() const { return pages_; }
  const PagePolicy& page_policy() const { return page_policy_; }
  const ScrollState& scroll() const { return scroll_; }
  const std::unordered_map<std::uint64_t, PageLocalIndex>& page_local_indexes() const { return page_local_indexes_; }
  const std::unordered_map<BlockId, PendingHeight>& pending_heights() const { return pending_heights_; }
  const std::unordered_set<BlockId>& animating_heights() const { return animating_heights_; }
  const std::optional<std::vector<std::pair<double, double>>>& pending_total_changes() const {
    return pending_total_changes_;
  }
  const std::vector<BlockId>& stale_blocks() const { return stale_blocks_; }

  // ---- building (layout_state.cpp) ----
  // Installs what a construction built: heights, pages with their identity,
  // the policy and a scroll state at the top of a `viewport_height` viewport.
  void install_built(HeightIndex heights, PageLayout pages, const PageLayoutIdentity& identity,
                     const PagePolicy& policy, double viewport_height);
  // Heights read again from the layout records of the visible blocks and
  // pages built from them (stored-document policy); every stale block is read.
  [[nodiscard]] std::expected<void, RuntimeError> rebuild(const std::vector<core::BlockLayoutMeta>& metas,
                                                          const std::vector<std::size_t>& visible_positions);
  // The same after the visible blocks changed only in `visible_regions`:
  // false (nothing changed) when the height index refuses a height, which a
  // full rebuild must then refuse the same way.
  [[nodiscard]] std::expected<bool, RuntimeError> update(const std::vector<core::BlockLayoutMeta>& metas,
                                                         const std::vector<std::size_t>& visible_positions,
                                                         std::span<const SpliceRegion> visible_regions);
  // Gives the pages their identity, drops the page-local indexes and settles
  // the total height and the scroll position on the new pages.
  [[nodiscard]] std::expected<void, RuntimeError> install_pages(const PageLayoutIdentity& identity);
  [[nodiscard]] std::expected<void, RuntimeError> refresh_page(std::uint64_t page);
  // Sets one visible block's height (a measured height being flushed).
  [[nodiscard]] std::expected<void, RuntimeError> set_block_height(std::uint64_t visible_position, double height) {
    if (auto set = heights_.set(visible_position, height); !set)
      return std::unexpected(runtime_error::Height{set.error()});
    return {};
  }

  // ---- scroll (layout_state.cpp) ----
  // The total height after a height flush: clamps the scroll position and
  // records the change; answers whether the displayed total followed (false
  // while total changes are being collected).
  bool settle_flushed_total(double total);
  [[nodiscard]] std::expected<void, ScrollTargetError> set_global_y(double y);
  void set_scroll_anchor(const std::optional<core::ScrollAnchor>& anchor) { scroll_.anchor = anchor; }
  // Replaces the scroll state as it is (a restored session, a test's setup).
  void set_scroll(const ScrollState& scroll) { scroll_ = scroll; }

  // ---- measured heights waiting for a flush ----
  void queue_height(BlockId id, const PendingHeight& pending) { pending_heights_.insert_or_assign(id, pending); }
  void drop_pending_height(BlockId id) { pending_heights_.erase(id); }
  std::optional<PendingHeight> take_pending_height(BlockId id) {
    auto it = pending_heights_.find(id);
    if (it == pending_heights_.end()) return std::nullopt;
    PendingHeight taken = it->second;
    pending_heights_.erase(it);
    return taken;
  }
  std::unordered_map<BlockId, PendingHeight> take_pending_heights() {
    auto taken = std::move(pending_heights_);
    pending_heights_ = {};
    return taken;
  }
  // A block whose height is being animated keeps the scroll anchor where it is.
  void set_height_animating(BlockId id, bool animating) {
    if (animating) {
      animating_heights_.insert(id);
    } else {
      animating_heights_.erase(id);
    }
  }

  // ---- stale layout records (see stale_blocks_) ----
  void note_stale(BlockId id) {
    // Past the splice limit an update rebuilds everything anyway; a typing
    // burst notes the same block over and over.
    if (stale_blocks_.size() > kMaxIncrementalSplices) return;
    if (!stale_blocks_.empty() && stale_blocks_.back() == id) return;
    stale_blocks_.push_back(id);
  }

 private:
  HeightIndex heights_;
  PageLayout pages_;
  PagePolicy page_policy_;
  ScrollState scroll_;
  std::unordered_map<std::uint64_t, PageLocalIndex> page_local_indexes_;
  std::unordered_map<BlockId, PendingHeight> pending_heights_;
  std::unordered_set<BlockId> animating_heights_;
  std::optional<std::vector<std::pair<double, double>>> pending_total_changes_;
  // Visible blocks whose layout record changed after the height index last
  // read it, the index keeping its height (a measured height within the
  // tolerance, a content edit between structural changes): an update from
  // splices reads them again, as a full rebuild does. Rebuilding the page
  // layout clears it.
  std::vector<BlockId> stale_blocks_;
};

}  // namespace tovrel::runtime
