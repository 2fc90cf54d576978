// The viewport over the page layout: locating y, the visible and prefetch
// ranges, page rebuilds and refreshes, and scroll positions.
#include <algorithm>
#include <cmath>

#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr std::uint64_t kRangeCap = 320;
}  // namespace

std::expected<void, std::string> DocumentRuntime::rebuild_page_layout() {
  stale_layout_blocks.clear();  // every height is read again
  if (auto ok = height_index.assign_from_positions(structure_index.layout_metas, visible_index.structure_positions);
      !ok) {
    return std::unexpected(display(ok.error()));
  }
  auto pages = PageLayout::build_pages(height_index, PagePolicy::stored_document());
  if (!pages) return std::unexpected(display(pages.error()));
  page_layout = std::move(*pages);
  return install_page_layout();
}

std::expected<void, std::string> DocumentRuntime::install_page_layout() {
  page_layout.set_identity(PageLayoutIdentity{document_id, visible_index.structure_version,
                                              visible_index.visibility_version, 0, 1, 0});
  page_local_indexes.clear();
  const double total = page_layout.total() + bottom_padding(scroll_state.viewport_height);
  if (!std::isfinite(total) || std::signbit(total)) {
    return std::unexpected(display(scroll_target_error::InvalidCoordinate{"model_total_height"}));
  }
  scroll_state.model_total_height = total;
  if (std::isfinite(scroll_state.global_y)) {
    scroll_state.global_y =
        std::clamp(scroll_state.global_y, 0.0, std::max(total - scroll_state.viewport_height, 0.0));
  }
  if (std::abs(total - scroll_state.previous_total_height) > kEpsilon) scroll_state.height_change = 3;
  scroll_state.previous_total_height = total;
  return {};
}

std::expected<void, std::string> DocumentRuntime::refresh_page(std::uint64_t page) {
  auto local = page_layout.refresh_page(page, height_index);
  if (!local) return std::unexpected(display(local.error()));
  if (auto it = page_local_indexes.find(page); it != page_local_indexes.end()) it->second = std::move(*local);
  return {};
}

std::optional<ViewportLocation> DocumentRuntime::locate_y(double y) const {
  if (std::isfinite(y)) {
    y = std::min(std::max(scroll_state.model_total_height - scroll_state.viewport_height, 0.0), std::max(y, 0.0));
  } else {
    y = scroll_state.global_y;
  }
  auto block = height_index.locate(y);
  if (!block || block->index >= visible_index.count() || page_layout.pages().empty()) return std::nullopt;
  auto page = page_layout.locate(y);
  ViewportLocation loc;
  loc.y = y;
  loc.block_position = block->index;
  loc.block_id = visible_index.ids[block->index];
  loc.block_top = block->top;
  loc.block_offset = block->offset;
  loc.page_index = page->page;
  loc.page_top = page->top;
  loc.page_offset = page->offset;
  const auto& states = height_index.states();
  if (block->index >= states.size() || states[block->index] != kHeightMeasured) {
    loc.precision = 2;
  } else {
    loc.precision = page_layout.pages()[page->page].confidence == 0 ? 0 : 1;
  }
  return loc;
}

ViewportRanges DocumentRuntime::viewport_block_ranges() const {
  const std::uint64_t n = visible_index.count();
  if (n == 0) return {};
  const double s = scroll_state.global_y;
  const double v = scroll_state.viewport_height;
  auto block_at = [&](double y) -> std::optional<std::uint64_t> {
    auto l = height_index.locate(y);
    return l ? std::optional<std::uint64_t>(l->index) : std::nullopt;
  };
  std::uint64_t first = 0;
  if (auto l = locate_y(s)) first = std::min(l->block_position, n - 1);
  std::uint64_t last = first;
  if (auto b = block_at(s + v)) last = std::min(*b, n - 1);
  const double u = std::max(v, 1.0);
  const double overscan = u * (scroll_state.overscan_mode == 0 ? 1.0 : 0.5);
  std::uint64_t pre_first = first;
  if (auto b = block_at(std::max(s - std::max(overscan, 384.0), 0.0))) pre_first = std::min(first, *b);
  const std::uint64_t visible_end = std::min({last + 1, first + kRangeCap, n});
  const std::uint64_t prefetch_start = std::max(visible_end < kRangeCap ? 0 : visible_end - kRangeCap, pre_first);
  std::uint64_t prefetch_end = visible_end;
  if (auto b = block_at(s + u + overscan)) prefetch_end = std::max(std::min(*b + 1, n), visible_end);
  prefetch_end = std::max(std::min(prefetch_end, prefetch_start + kRangeCap), prefetch_start + 1);

  ViewportRanges r;
  const std::uint64_t page_count = page_layout.pages().size();
  if (page_count == 0) {
    r.pages = {0, 1};
  } else {
    const std::uint64_t page_start = page_layout.page_of_block(prefetch_start).value_or(0);
    std::uint64_t page_end = page_start + 1;
    if (auto p = page_layout.page_of_block(prefetch_end - 1)) page_end = *p + 1;
    page_end = std::max(std::min(page_end, page_count), page_start + 1);
    r.pages = {page_start, page_end};
  }
  r.prefetch = {prefetch_start, prefetch_end};
  r.visible = {first, std::max(visible_end, first + 1)};
  r.window = r.visible;
  return r;
}

bool DocumentRuntime::range_resident(std::uint64_t start, std::uint64_t end) const {
  if (start >= end) return true;
  const std::uint64_t win_end = residency.window_start + residency.window_len;
  if (start < residency.window_start || end > win_end || residency.resident.empty()) return false;
  for (std::uint64_t p = start; p < end; ++p) {
    if (p >= visible_index.count() || !residency.is_resident(visible_index.ids[p])) return false;
  }
  return true;
}

// The residency's missing reasons and miss counts mark the blocks here.
std::optional<MarkedBlock> DocumentRuntime::first_marked_block_in_range(std::uint64_t start, std::uint64_t end) const {
  const auto& reasons = residency.missing_reasons;
  if (start >= end || reasons.empty()) return std::nullopt;
  for (std::uint64_t p = start; p < end && p < visible_index.count(); ++p) {
    const BlockId id = visible_index.ids[p];
    auto it = reasons.find(id);
    if (it == reasons.end()) continue;
    auto count = residency.miss_counts.find(id);
    const std::uint8_t state = count == residency.miss_counts.end() ? 0 : count->second;
    return MarkedBlock{it->second, state, state < 3};
  }
  return std::nullopt;
}

void DocumentRuntime::project_placeholder_window(std::pair<std::uint64_t, std::uint64_t> caller_values,
                                                 Range64 window, Range64 prefetch) {
  const std::uint64_t n_h = height_index.len();
  const double window_top = window.start <= n_h ? *height_index.prefix_height(window.start) : 0.0;
  const std::uint64_t w0 = std::min(window.start, n_h), w1 = std::min(window.end, n_h);
  const double window_height =
      std::max(*height_index.prefix_height(std::max(w0, w1)) - *height_index.prefix_height(w0), 0.0);
  ProjectionFrame f;
  f.render_window = RenderWindow::with_placeholder(window_height);
  f.top_spacer = window_top;
  f.bottom_margin = bottom_padding(scroll_state.viewport_height);
  f.bottom_spacer = std::max(page_layout.total() + f.bottom_margin - window_top - window_height, 0.0);
  f.visible_count = visible_index.count();
  f.caller_values = caller_values;
  f.window = window;
  f.prefetch = prefetch;
  f.scroll_location = locate_y(scroll_state.global_y);
  f.viewport_height = scroll_state.viewport_height;
  f.model_total_height = scroll_state.model_total_height;
  f.previous_total_height = scroll_state.previous_total_height;
  f.height_change = scroll_state.height_change;
  f.marked_block = first_marked_block_in_range(prefetch.start, prefetch.end);
  projection_frame = std::move(f);
}

std::expected<void, ScrollTargetError> DocumentRuntime::set_global_y(double y) {
  if (!std::isfinite(y)) return std::unexpected(scroll_target_error::InvalidCoordinate{"global_y"});
  scroll_state.global_y =
      std::clamp(y, 0.0, std::max(scroll_state.model_total_height - scroll_state.viewport_height, 0.0));
  scroll_state.mode = 2;
  scroll_state.momentum_y = 0.0;
  scroll_state.pending_delta_y = 0.0;
  return {};
}

std::expected<void, std::string> DocumentRuntime::apply_scroll_anchor(const std::optional<core::ScrollAnchor>& anchor,
                                                                      double global_y) {
  double y = global_y;
  if (anchor) {
    if (auto p = visible_index.position_of(structure_index, anchor->block_id); p && *p <= height_index.len()) {
      y = *height_index.prefix_height(*p) + anchor->offset_in_block - anchor->viewport_y;
    }
  }
  if (!std::isfinite(y)) return std::unexpected(display(scroll_target_error::InvalidCoordinate{"global_y"}));
  (void)set_global_y(y);
  scroll_state.anchor = anchor;
  return {};
}

}  // namespace tovrel::runtime
