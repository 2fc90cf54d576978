// Resolving the surface a text edit applies to, its byte range and its
// current spans, and the span operations the text edits share.
#include "tovrel/runtime/edit_surface.h"

#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/saturating.h"
#include "platform/base/trace.h"
#include "tovrel/runtime/diagnostics_log.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

using core::SurfaceId;
using platform::base::saturating_add;
using OffsetRange = std::pair<std::uint64_t, std::uint64_t>;

namespace {

// An ordered `range` clamped to `text` and moved onto character boundaries:
// a range widens to whole characters, a caret moves back.
OffsetRange place_range(std::string_view text, OffsetRange range) {
  const auto snapped = snap_range_to_char_boundaries(text, range.first, range.second);
  if (range.first == range.second) return {snapped.first, snapped.first};
  return snapped;
}

}  // namespace

std::vector<core::InlineSpan> spans_in_range(const std::vector<core::InlineSpan>& spans,
                                             std::optional<std::uint64_t> start, std::uint64_t end) {
  auto out = rich_spans_in_range(spans, start.value_or(0), end);
  if (out.empty()) out.emplace_back();
  return out;
}

std::vector<core::InlineSpan> replace_range_with_spans(const std::vector<core::InlineSpan>& spans, OffsetRange range,
                                                       std::vector<core::InlineSpan> replacement) {
  return normalize_inline_spans(core::RichText::splice(spans, range.first, range.second, std::move(replacement)));
}

bool input_trace_on() {
  return platform::base::trace_enabled("TOVREL_TRACE_INPUT", platform::base::TraceRule::ExactTruthy);
}

void trace_input_runtime(std::string_view tag, std::string_view text) {
  if (input_trace_on()) trace_line(fmt::format("[tovrel][input][runtime][{}] {}", tag, text));
}

void collapse_caret_range(EditingSession& session, std::uint64_t offset) {
  if (session.range_start != offset || session.range_end != offset || session.backward) {
    session.selection_generation = saturating_add<std::uint64_t>(session.selection_generation, 1);
  }
  session.range_start = session.range_end = offset;
  session.backward = false;
  session.set_caret(offset);
}

std::optional<TextTarget> DocumentRuntime::resolve_text_target(const SurfaceId& surface) const {
  if (surface.kind == SurfaceId::Kind::Ephemeral) return std::nullopt;
  const ResidentPayload* r = resident(surface.block_id);
  if (r == nullptr) return std::nullopt;
  TextTarget target;
  target.owner = surface.block_id;
  if (surface.kind == SurfaceId::Kind::Block) {
    auto spans = paste_target_spans(r->payload);
    if (!spans) return std::nullopt;
    target.spans = std::move(*spans);
    target.rich = r->payload.get_if<core::RichTextBody>() != nullptr;
    if (auto m = data_.text_models().find(surface.block_id); m != data_.text_models().end()) target.model = &m->second;
    return target;
  }
  // Cells (a covered cell reads its merge origin), captions and titles are
  // found exactly as a transaction's span replacement finds them.
  core::BlockPayload payload = r->payload;
  auto spans = surface_spans(payload, surface);
  if (!spans) return std::nullopt;
  target.spans = std::move(**spans);
  target.rich = true;
  return target;
}

std::optional<PlatformEditSurface> DocumentRuntime::resolve_platform_edit_surface(
    std::optional<OffsetRange> explicit_range) const {
  auto place = [&](const SurfaceId& surface, OffsetRange range) -> std::optional<PlatformEditSurface> {
    // A surface whose text no longer resolves is still the edit target: the
    // caller reports it instead of editing some other text.
    const auto [lo, hi] = std::minmax(range.first, range.second);
    auto target = resolve_text_target(surface);
    if (!target) return PlatformEditSurface{surface, lo, hi};
    const auto [start, end] = place_range(core::rich_text_plain_text(target->spans), {lo, hi});
    return PlatformEditSurface{surface, start, end};
  };
  if (auto surface = editing_surface(); surface && is_auxiliary_surface(*surface)) {
    const EditingSession& s = *selection_.editing_session();
    return place(*surface, explicit_range.value_or(OffsetRange{s.range_start, s.range_end}));
  }
  if (selection_.table_cell_focus()) {
    const TableCellFocus& f = *selection_.table_cell_focus();
    const OffsetRange caret{f.caret_offset, f.caret_offset};
    return place(SurfaceId::table_cell(f.block_id, f.row, f.column),
                 explicit_range.value_or(selection_.table_cell_text_selection().value_or(caret)));
  }
  if (!selection_.focused_block()) return std::nullopt;
  BlockId id = *selection_.focused_block();
  if (selection_.editing_session() && selection_.editing_session()->surface) {
    // A stale caption or title session, an ephemeral surface or a cell without
    // its cell focus is no target for the block's text.
    if (selection_.editing_session()->surface->kind != SurfaceId::Kind::Block) return std::nullopt;
    id = selection_.editing_session()->surface->block_id;
  }
  const SurfaceId surface = SurfaceId::block(id);
  if (explicit_range) return place(surface, *explicit_range);
  auto target = resolve_text_target(surface);
  if (!target) return std::nullopt;
  const std::string text = core::rich_text_plain_text(target->spans);
  const auto selected = id == *selection_.focused_block() ? focused_selection_range() : std::nullopt;
  const auto [start, end] = selected ? snap_range_to_char_boundaries(text, selected->first, selected->second)
                                     : focused_caret_for_paste(id, text);
  return PlatformEditSurface{surface, start, end};
}

void DocumentRuntime::commit_pending_selection() {
  // Focus and selection changes are applied when they are made; what is left
  // pending are the anchors of earlier caret moves, which an edit of the text
  // makes meaningless.
  selection_.clear_caret_anchors();
}

}  // namespace tovrel::runtime
