// Measured heights: reports are checked against the block's content and
// current heights, queued, and flushed in one pass into the layout metadata,
// the height index and the pages, keeping the top block in place.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/base/debug_format.h"
#include "platform/base/format.h"
#include "platform/base/saturating.h"
#include "platform/base/trace.h"
#include "tovrel/runtime/diagnostics_log.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/layout_trace.h"
#include "tovrel/runtime/height_model.h"

namespace tovrel::runtime {

using platform::base::debug_float;

std::string_view height_flush_priority_name(HeightFlushPriority p) {
  switch (p) {
    case HeightFlushPriority::Normal: return "Normal";
    case HeightFlushPriority::DeferRemote: return "DeferRemote";
    case HeightFlushPriority::DeferUntilIdle: return "DeferUntilIdle";
  }
  return {};
}

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;

bool image_trace_on() { return platform::base::trace_enabled("TOVREL_TRACE_IMAGE_RESIZE"); }
// Callers test image_trace_on() first, so a switched-off trace formats nothing.
void trace_image_resize(std::string_view event, const std::string& text) {
  trace_line(fmt::format("[tovrel][image-resize][runtime][{}] {}", event, text));
}
std::string indexed_text(std::optional<double> h) { return h ? "Some(" + debug_float(*h) + ")" : "None"; }

double tolerance_for(const core::RichBlockKind& kind, bool exact) {
  if (exact) return 0.01;
  const HeightModel m = block_height_model(kind);
  if (m.kind != HeightModel::Kind::Text && m.kind != HeightModel::Kind::BoundedText) return 0.5;
  return std::max(0.05 * m.line_height, 0.5);
}
bool within(double a, double b, double tol) { return std::abs(a - b) < tol; }  // NaN: false
}  // namespace

core::RichBlockKind DocumentRuntime::block_descriptor(BlockId id) const {
  if (auto k = block_kind(id)) return *k;
  return core::RichBlockKind::paragraph();
}

std::expected<bool, RuntimeError> DocumentRuntime::record_measured_height(BlockId id, std::uint64_t version,
                                                                         double height) {
  const bool image_trace = image_trace_on();
  if (layout_.animating_heights().contains(id)) {
    if (image_trace) trace_image_resize("height.reject",
                       fmt::format("block={} version={} height={:.2f} animating", id, version, height));
    return false;
  }
  return queue_measured_height(id, version, height, false);
}

std::expected<bool, RuntimeError> DocumentRuntime::queue_measured_height(BlockId id, std::uint64_t version,
                                                                        double height, bool exact) {
  const bool image_trace = image_trace_on();
  if (!is_valid_block_height(height)) {
    const std::string h = platform::base::display_float(height);
    if (image_trace) trace_image_resize("height.reject", fmt::format("block={} version={} height={} invalid", id, version, h));
    return std::unexpected(runtime_error::InvalidMeasuredHeight{id, height});
  }
  const ResidentPayload* r = resident(id);
  if (r == nullptr) {
    if (image_trace) trace_image_resize("height.reject",
                       fmt::format("block={} version={} height={:.2f} payload_missing", id, version, height));
    return false;
  }
  const double tol = tolerance_for(r->kind, exact);
  if (version != r->content_version) {
    if (image_trace) trace_image_resize("height.reject", fmt::format("block={} requested_version={} current_version={} height={:.2f} "
                                                    "stale_version",
                                                    id, version, r->content_version, height));
    return false;
  }
  auto pos = structure_.index().position_of(id);
  if (!pos) return false;
  std::optional<double> indexed;
  if (auto v = structure_.visible().position_of(structure_.index(), id); v && *v < layout_.heights().len())
    indexed = layout_.heights().heights()[*v];
  const double metadata = effective_height(structure_.index().layout_metas[*pos]);
  if ((!indexed || within(*indexed, height, tol)) && within(metadata, height, tol)) {
    layout_.drop_pending_height(id);
    if (image_trace) trace_image_resize("height.unchanged", fmt::format("block={} version={} indexed={} metadata={:.2f} next={:.2f}",
                                                       id, version, indexed_text(indexed), metadata, height));
    return false;
  }
  layout_.queue_height(id, PendingHeight{version, height, exact});
  if (image_trace)
    trace_image_resize("height.queued", fmt::format("block={} version={} indexed={} metadata={:.2f} next={:.2f} "
                                                    "pending={} ",
                                                    id, version, indexed_text(indexed), metadata, height,
                                                    layout_.pending_heights().size()));
  return true;
}

std::expected<bool, RuntimeError> DocumentRuntime::apply_height_flush(HeightFlushPriority priority) {
  if (layout_.pending_heights().empty()) return false;
  const bool image_trace = image_trace_on();
  std::optional<std::pair<std::uint64_t, double>> anchor;  // visible position, offset in it
  if (priority == HeightFlushPriority::Normal) {
    if (auto l = layout_.heights().locate(layout_.scroll().global_y)) anchor = {l->index, l->offset};
  }
  auto taken = layout_.take_pending_heights();
  if (image_trace)
    trace_image_resize("height.flush_begin", fmt::format("priority={} pending={} scroll_top={:.2f} total={:.2f}",
                                                         height_flush_priority_name(priority), taken.size(),
                                                         layout_.scroll().global_y, layout_.pages().total()));
  bool changed = false, index_changed = false, restore_anchor = false;
  std::set<std::uint64_t> touched_pages;
  for (const auto& [id, entry] : taken) {
    const ResidentPayload* r = resident(id);
    if (r == nullptr || r->content_version != entry.content_version) continue;
    auto pos = structure_.index().position_of(id);
    if (!pos) continue;
    const double tol = tolerance_for(r->kind, entry.exact);
    const auto& meta = structure_.index().layout_metas[*pos];
    auto write_meta = [&] {
      structure_.set_measured_height(*pos, entry.height);
      data_.mark_index_dirty();
      changed = true;
    };
    auto vis = structure_.visible().position_of(structure_.index(), id);
    if (!vis) {
      write_meta();
      continue;
    }
    const std::uint64_t p = *vis;
    const double metadata = effective_height(meta);
    const double indexed = p < layout_.heights().len() ? layout_.heights().heights()[p] : metadata;
    const bool update_index = !within(indexed, entry.height, tol);
    const bool metadata_differs = !within(metadata, entry.height, tol);
    if (!update_index && !metadata_differs) continue;
    if (metadata_differs) write_meta();
    if (metadata_differs && !update_index) note_stale_layout(id);
    data_.mark_index_dirty();
    changed = true;
    if (image_trace) trace_image_resize("height.applied",
                       fmt::format("block={} visible_index={} version={} indexed={:.2f} metadata={:.2f} next={:.2f} "
                                   "update_index={} update_metadata={}",
                                   id, p, entry.content_version, indexed, metadata, entry.height, update_index,
                                   metadata_differs));
    if (update_index) {
      if (auto set = layout_.set_block_height(p, entry.height); !set) return std::unexpected(set.error());
      if (auto page = layout_.pages().page_of_block(p)) touched_pages.insert(*page);
      index_changed = true;
      if (anchor && !layout_.animating_heights().contains(id) && p <= anchor->first) restore_anchor = true;
    }
  }
  if (!changed) return false;
  if (!index_changed) {
    if (image_trace)
      trace_image_resize("height.flush_end",
                         fmt::format("priority={} metadata_only=true total={:.2f} displayed_total={:.2f} "
                                     "scroll_top={:.2f}",
                                     height_flush_priority_name(priority), layout_.pages().total(),
                                     layout_.scroll().previous_total_height, layout_.scroll().global_y));
    return true;
  }
  for (std::uint64_t page : touched_pages) {
    const double before = layout_.pages().pages()[page].height;
    if (auto ok = refresh_page(page); !ok) return std::unexpected(ok.error());
    if (image_trace)
      trace_image_resize("page.synchronized", fmt::format("page={} before={:.2f} after={:.2f}", page, before,
                                                          layout_.pages().pages()[page].height));
  }
  const double total = layout_.pages().total() + bottom_padding(layout_.scroll().viewport_height);
  if (!std::isfinite(total) || std::signbit(total)) {
    return std::unexpected(runtime_error::Scroll{scroll_target_error::InvalidCoordinate{"model_total_height"}});
  }
  if (layout_.settle_flushed_total(total)) {
    if (restore_anchor && priority == HeightFlushPriority::Normal && anchor->first <= layout_.heights().len()) {
      double offset = anchor->second;
      if (anchor->first < layout_.heights().len()) {
        const double h = layout_.heights().heights()[anchor->first];
        offset = std::isnan(offset) ? h : std::min(offset, h);
      }
      const double target = *layout_.heights().prefix_height(anchor->first) + offset;
      if (auto ok = set_global_y(target); !ok) return std::unexpected(runtime_error::Scroll{ok.error()});
    }
  }
  if (image_trace)
    trace_image_resize("height.flush_end",
                       fmt::format("priority={} total={:.2f} displayed_total={:.2f} scroll_top={:.2f} "
                                   "restore_anchor={}",
                                   height_flush_priority_name(priority), total, layout_.scroll().previous_total_height,
                                   layout_.scroll().global_y, restore_anchor));
  if (layout_trace_on()) {
    layout_trace_print("height.flush",
                       fmt::format("global_change=true total={:.2f} scroll_top={:.2f} restore_anchor={}", total,
                                   layout_.scroll().global_y, restore_anchor));
  }
  return true;
}

}  // namespace tovrel::runtime
