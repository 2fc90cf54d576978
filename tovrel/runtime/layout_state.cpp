// The layout part's own steps: building heights and pages from the layout
// records it is handed, settling the total height and the scroll position.
#include "tovrel/runtime/layout_state.h"

#include <algorithm>
#include <cmath>

namespace tovrel::runtime {

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;
}  // namespace

void LayoutState::install_built(HeightIndex heights, PageLayout pages, const PageLayoutIdentity& identity,
                                const PagePolicy& policy, double viewport_height) {
  heights_ = std::move(heights);
  pages_ = std::move(pages);
  pages_.set_identity(identity);
  page_policy_ = policy;
  const double total = heights_.total();
  scroll_.viewport_height = viewport_height;
  scroll_.model_total_height = total;
  scroll_.previous_total_height = total;
}

std::expected<void, RuntimeError> LayoutState::rebuild(const std::vector<core::BlockLayoutMeta>& metas,
                                                      const std::vector<std::size_t>& visible_positions) {
  stale_blocks_.clear();  // every height is read again
  if (auto ok = heights_.assign_from_positions(metas, visible_positions); !ok) {
    return std::unexpected(runtime_error::Height{ok.error()});
  }
  auto pages = PageLayout::build_pages(heights_, PagePolicy::stored_document());
  if (!pages) return std::unexpected(runtime_error::Layout{std::move(pages.error())});
  pages_ = std::move(*pages);
  return {};
}

std::expected<bool, RuntimeError> LayoutState::update(const std::vector<core::BlockLayoutMeta>& metas,
                                                     const std::vector<std::size_t>& visible_positions,
                                                     std::span<const SpliceRegion> visible_regions) {
  auto change = heights_.splice_from_positions(metas, visible_positions, visible_regions);
  if (!change) return false;
  if (auto ok = pages_.rebuild_from(heights_, PagePolicy::stored_document(), *change); !ok) {
    return std::unexpected(runtime_error::Layout{std::move(ok.error())});
  }
  stale_blocks_.clear();
  return true;
}

std::expected<void, RuntimeError> LayoutState::install_pages(const PageLayoutIdentity& identity) {
  pages_.set_identity(identity);
  page_local_indexes_.clear();
  const double total = pages_.total() + bottom_padding(scroll_.viewport_height);
  if (!std::isfinite(total) || std::signbit(total)) {
    return std::unexpected(runtime_error::Scroll{scroll_target_error::InvalidCoordinate{"model_total_height"}});
  }
  scroll_.model_total_height = total;
  if (std::isfinite(scroll_.global_y)) {
    scroll_.global_y = std::clamp(scroll_.global_y, 0.0, std::max(total - scroll_.viewport_height, 0.0));
  }
  if (std::abs(total - scroll_.previous_total_height) > kEpsilon) scroll_.height_change = 3;
  scroll_.previous_total_height = total;
  return {};
}

std::expected<void, RuntimeError> LayoutState::refresh_page(std::uint64_t page) {
  auto local = pages_.refresh_page(page, heights_);
  if (!local) return std::unexpected(runtime_error::Layout{std::move(local.error())});
  if (auto it = page_local_indexes_.find(page); it != page_local_indexes_.end()) it->second = std::move(*local);
  return {};
}

bool LayoutState::settle_flushed_total(double total) {
  const double old_model_total = scroll_.model_total_height;
  const double previous_total = scroll_.previous_total_height;
  scroll_.model_total_height = total;
  if (std::isfinite(scroll_.global_y)) {
    scroll_.global_y = std::clamp(scroll_.global_y, 0.0, std::max(total - scroll_.viewport_height, 0.0));
  }
  if (std::abs(previous_total - total) > kEpsilon) scroll_.height_change = 3;
  if (pending_total_changes_) {
    pending_total_changes_->emplace_back(old_model_total, total);
    return false;
  }
  scroll_.previous_total_height = total;
  return true;
}

std::expected<void, ScrollTargetError> LayoutState::set_global_y(double y) {
  if (!std::isfinite(y)) return std::unexpected(scroll_target_error::InvalidCoordinate{"global_y"});
  scroll_.global_y = std::clamp(y, 0.0, std::max(scroll_.model_total_height - scroll_.viewport_height, 0.0));
  scroll_.mode = 2;
  scroll_.momentum_y = 0.0;
  scroll_.pending_delta_y = 0.0;
  return {};
}

}  // namespace tovrel::runtime
