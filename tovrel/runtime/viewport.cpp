// The viewport over the page layout: locating y, the visible and prefetch
// ranges, page rebuilds and refreshes, and scroll positions.
#include <algorithm>
#include <cmath>

#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

namespace {
constexpr std::uint64_t kRangeCap = 320;
}  // namespace

std::expected<void, RuntimeError> DocumentRuntime::rebuild_page_layout() {
  if (auto ok = layout_.rebuild(structure_.index().layout_metas, structure_.visible().structure_positions); !ok) {
    return ok;
  }
  return install_page_layout();
}

std::expected<void, RuntimeError> DocumentRuntime::install_page_layout() {
  return layout_.install_pages(PageLayoutIdentity{data_.document_id(), structure_.visible().structure_version,
                                                  structure_.visible().visibility_version, 0, 1, 0});
}

std::expected<void, RuntimeError> DocumentRuntime::refresh_page(std::uint64_t page) {
  return layout_.refresh_page(page);
}

std::optional<ViewportLocation> DocumentRuntime::locate_y(double y) const {
  if (std::isfinite(y)) {
    y = std::min(std::max(layout_.scroll().model_total_height - layout_.scroll().viewport_height, 0.0),
                 std::max(y, 0.0));
  } else {
    y = layout_.scroll().global_y;
  }
  auto block = layout_.heights().locate(y);
  if (!block || block->index >= structure_.visible().count() || layout_.pages().pages().empty()) return std::nullopt;
  auto page = layout_.pages().locate(y);
  ViewportLocation loc;
  loc.y = y;
  loc.block_position = block->index;
  loc.block_id = structure_.visible().ids[block->index];
  loc.block_top = block->top;
  loc.block_offset = block->offset;
  loc.page_index = page->page;
  loc.page_top = page->top;
  loc.page_offset = page->offset;
  const auto& states = layout_.heights().states();
  if (block->index >= states.size() || states[block->index] != kHeightMeasured) {
    loc.precision = 2;
  } else {
    loc.precision = layout_.pages().pages()[page->page].confidence == 0 ? 0 : 1;
  }
  return loc;
}

ViewportRanges DocumentRuntime::viewport_block_ranges() const {
  const std::uint64_t n = structure_.visible().count();
  if (n == 0) return {};
  const double s = layout_.scroll().global_y;
  const double v = layout_.scroll().viewport_height;
  auto block_at = [&](double y) -> std::optional<std::uint64_t> {
    auto l = layout_.heights().locate(y);
    return l ? std::optional<std::uint64_t>(l->index) : std::nullopt;
  };
  std::uint64_t first = 0;
  if (auto l = locate_y(s)) first = std::min(l->block_position, n - 1);
  std::uint64_t last = first;
  if (auto b = block_at(s + v)) last = std::min(*b, n - 1);
  const double u = std::max(v, 1.0);
  const double overscan = u * (layout_.scroll().overscan_mode == 0 ? 1.0 : 0.5);
  std::uint64_t pre_first = first;
  if (auto b = block_at(std::max(s - std::max(overscan, 384.0), 0.0))) pre_first = std::min(first, *b);
  const std::uint64_t visible_end = std::min({last + 1, first + kRangeCap, n});
  const std::uint64_t prefetch_start = std::max(visible_end < kRangeCap ? 0 : visible_end - kRangeCap, pre_first);
  std::uint64_t prefetch_end = visible_end;
  if (auto b = block_at(s + u + overscan)) prefetch_end = std::max(std::min(*b + 1, n), visible_end);
  prefetch_end = std::max(std::min(prefetch_end, prefetch_start + kRangeCap), prefetch_start + 1);

  ViewportRanges r;
  const std::uint64_t page_count = layout_.pages().pages().size();
  if (page_count == 0) {
    r.pages = {0, 1};
  } else {
    const std::uint64_t page_start = layout_.pages().page_of_block(prefetch_start).value_or(0);
    std::uint64_t page_end = page_start + 1;
    if (auto p = layout_.pages().page_of_block(prefetch_end - 1)) page_end = *p + 1;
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
  const std::uint64_t win_end = payloads_.residency().window_start + payloads_.residency().window_len;
  if (start < payloads_.residency().window_start || end > win_end || payloads_.residency().resident.empty())
    return false;
  for (std::uint64_t p = start; p < end; ++p) {
    if (p >= structure_.visible().count() || !payloads_.residency().is_resident(structure_.visible().ids[p]))
      return false;
  }
  return true;
}

// The residency's missing reasons and miss counts mark the blocks here.
std::optional<MarkedBlock> DocumentRuntime::first_marked_block_in_range(std::uint64_t start, std::uint64_t end) const {
  const auto& reasons = payloads_.residency().missing_reasons;
  if (start >= end || reasons.empty()) return std::nullopt;
  for (std::uint64_t p = start; p < end && p < structure_.visible().count(); ++p) {
    const BlockId id = structure_.visible().ids[p];
    auto it = reasons.find(id);
    if (it == reasons.end()) continue;
    auto count = payloads_.residency().miss_counts.find(id);
    const std::uint8_t state = count == payloads_.residency().miss_counts.end() ? 0 : count->second;
    return MarkedBlock{it->second, state, state < 3};
  }
  return std::nullopt;
}

void DocumentRuntime::project_placeholder_window(std::pair<std::uint64_t, std::uint64_t> caller_values,
                                                 Range64 window, Range64 prefetch) {
  const std::uint64_t n_h = layout_.heights().len();
  const double window_top = window.start <= n_h ? *layout_.heights().prefix_height(window.start) : 0.0;
  const std::uint64_t w0 = std::min(window.start, n_h), w1 = std::min(window.end, n_h);
  const double window_height =
      std::max(*layout_.heights().prefix_height(std::max(w0, w1)) - *layout_.heights().prefix_height(w0), 0.0);
  ProjectionFrame f;
  f.render_window = RenderWindow::with_placeholder(window_height);
  f.top_spacer = window_top;
  f.bottom_margin = bottom_padding(layout_.scroll().viewport_height);
  f.bottom_spacer = std::max(layout_.pages().total() + f.bottom_margin - window_top - window_height, 0.0);
  f.visible_count = structure_.visible().count();
  f.caller_values = caller_values;
  f.window = window;
  f.prefetch = prefetch;
  f.scroll_location = locate_y(layout_.scroll().global_y);
  f.viewport_height = layout_.scroll().viewport_height;
  f.model_total_height = layout_.scroll().model_total_height;
  f.previous_total_height = layout_.scroll().previous_total_height;
  f.height_change = layout_.scroll().height_change;
  f.marked_block = first_marked_block_in_range(prefetch.start, prefetch.end);
  payloads_.set_projection_frame(std::move(f));
}

std::expected<void, ScrollTargetError> DocumentRuntime::set_global_y(double y) { return layout_.set_global_y(y); }

std::expected<void, RuntimeError> DocumentRuntime::apply_scroll_anchor(const std::optional<core::ScrollAnchor>& anchor,
                                                                      double global_y) {
  double y = global_y;
  if (anchor) {
    if (auto p = structure_.visible().position_of(structure_.index(), anchor->block_id);
        p && *p <= layout_.heights().len()) {
      y = *layout_.heights().prefix_height(*p) + anchor->offset_in_block - anchor->viewport_y;
    }
  }
  if (!std::isfinite(y)) return std::unexpected(runtime_error::Scroll{scroll_target_error::InvalidCoordinate{"global_y"}});
  // y was checked finite above, the only refusal set_global_y has.
  (void)set_global_y(y);
  layout_.set_scroll_anchor(anchor);
  return {};
}

}  // namespace tovrel::runtime
