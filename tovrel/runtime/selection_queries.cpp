// Which of the runtime's side-by-side selection states wins, the rich text
// under a selection inside one surface, and the payloads a selection needs
// before copy or cut can materialise it.
#include <algorithm>
#include <unordered_set>

#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

namespace {

using SurfaceKind = core::SurfaceId::Kind;

// The range [start, end) of `text` clamped and widened to whole characters;
// none when it is empty.
std::optional<std::pair<std::uint64_t, std::uint64_t>> character_range(std::string_view text, std::uint64_t start,
                                                                        std::uint64_t end) {
  if (start >= end) return std::nullopt;
  auto r = snap_range_to_char_boundaries(text, start, end);
  if (r.first >= r.second) return std::nullopt;
  return r;
}

std::optional<SelectedRichText> cut_rich_text(const std::vector<core::InlineSpan>& spans,
                                              std::pair<std::uint64_t, std::uint64_t> range) {
  SelectedRichText out;
  out.spans = spans_in_range(spans, range.first, range.second);
  out.text = core::rich_text_plain_text(out.spans);
  if (out.text.empty()) return std::nullopt;
  return out;
}

bool carries(const core::InlineSpan& span, const core::InlineMark& mark) {
  using K = core::InlineMark::Kind;
  const bool with_value = mark.kind == K::Link || mark.kind == K::DocumentLink || mark.kind == K::Color ||
                          mark.kind == K::Background;
  return std::any_of(span.marks.begin(), span.marks.end(), [&](const core::InlineMark& m) {
    return m.kind == mark.kind && (!with_value || m.value == mark.value);
  });
}

BlockId endpoint_block(const SelectionEndpoint& e) {
  return std::visit([](const auto& v) -> BlockId { return v.block_id; }, e);
}

}  // namespace

std::vector<BlockId> selected_subtree_ids(const DocumentRuntime& rt, const std::vector<std::uint64_t>& positions) {
  std::vector<BlockId> out;
  const auto& ids = rt.structure().index().ids;
  for (std::uint64_t p : positions) {
    const std::uint64_t end = std::min<std::uint64_t>(rt.subtree_end(p), ids.size());
    for (std::uint64_t i = p; i < end; ++i) out.push_back(ids[i]);
  }
  return out;
}

bool ai_preview_ready(const InlineAiPreview& preview) {
  return preview.state == InlineAiPreview::State::Complete && !preview.text.empty();
}

std::optional<SelectionSpan> DocumentRuntime::selection_block_span() const {
  if (selection_.document_selection())
    return SelectionSpan{selection_.document_selection()->anchor, selection_.document_selection()->focus};
  if (!selection_.selected_blocks().empty()) {
    std::vector<std::pair<std::uint64_t, BlockId>> placed;
    for (BlockId id : selection_.selected_blocks())
      if (auto p = structure_.index().position_of(id)) placed.emplace_back(*p, id);
    if (placed.empty()) return std::nullopt;
    const auto [first, last] = std::minmax_element(placed.begin(), placed.end());
    return SelectionSpan{SelectedBlockEnd{first->second}, SelectedBlockEnd{last->second}};
  }
  if (selection_.table_cell_focus()) {
    const auto& f = *selection_.table_cell_focus();
    const auto [a, b] = selection_.table_cell_text_selection().value_or(std::pair{f.caret_offset, f.caret_offset});
    return SelectionSpan{TableCellTextPosition{f.block_id, f.row, f.column, a},
                         TableCellTextPosition{f.block_id, f.row, f.column, b}};
  }
  return std::nullopt;
}

std::optional<SelectedRichText> DocumentRuntime::selected_rich_text() const {
  if (selection_.document_selection() &&
      selection_.document_selection()->anchor.block_id != selection_.document_selection()->focus.block_id)
    return std::nullopt;
  const auto surface = editing_surface();
  if (surface && (surface->kind == SurfaceKind::ImageCaption || surface->kind == SurfaceKind::CollectionTitle)) {
    const auto target = resolve_text_target(*surface);
    if (!target) return std::nullopt;
    const ResidentPayload* focused = selection_.focused_block() ? resident(*selection_.focused_block()) : nullptr;
    if (focused == nullptr || focused->content_version != selection_.focused_content_version()) return std::nullopt;
    const std::string text = core::rich_text_plain_text(target->spans);
    auto range =
        character_range(text, selection_.editing_session()->range_start, selection_.editing_session()->range_end);
    if (!range) return std::nullopt;
    return cut_rich_text(target->spans, *range);
  }
  if (!selection_.focused_block()) return std::nullopt;
  const auto model = data_.text_models().find(*selection_.focused_block());
  if (model == data_.text_models().end()) return std::nullopt;
  const auto selection = focused_selection_range();
  if (!selection) return std::nullopt;
  auto range = character_range(model->second.text, selection->first, selection->second);
  if (!range) return std::nullopt;
  const ResidentPayload* r = resident(*selection_.focused_block());
  const auto* rich = r != nullptr ? r->payload.get_if<core::RichTextBody>() : nullptr;
  if (rich == nullptr) return std::nullopt;
  return cut_rich_text(rich->spans, *range);
}

MarkCoverage DocumentRuntime::selection_mark_state(const core::InlineMark& mark) const {
  const auto selected = selected_rich_text();
  if (!selected) return MarkCoverage::Absent;
  std::size_t spans = 0, marked = 0;
  for (const auto& span : selected->spans) {
    if (span.text.empty()) continue;
    ++spans;
    if (carries(span, mark)) ++marked;
  }
  if (marked == 0) return MarkCoverage::Absent;
  return marked == spans ? MarkCoverage::All : MarkCoverage::Mixed;
}

std::optional<MaterializedSelection> DocumentRuntime::materialize_selection() const {
  auto span = selection_block_span();
  if (!span) return std::nullopt;
  MaterializedSelection selection{*span, {}};
  if (std::holds_alternative<SelectedBlockEnd>(span->first)) {
    std::vector<std::uint64_t> positions;
    for (BlockId id : selection_.selected_blocks())
      if (auto p = structure_.index().position_of(id)) positions.push_back(*p);
    std::sort(positions.begin(), positions.end());
    std::unordered_set<BlockId> seen;  // a selected descendant is already in its ancestor's subtree
    for (BlockId id : selected_subtree_ids(*this, positions))
      if (seen.insert(id).second) selection.block_ids.push_back(id);
  } else {
    auto a = structure_.index().position_of(endpoint_block(span->first));
    auto b = structure_.index().position_of(endpoint_block(span->second));
    if (!a || !b) return std::nullopt;
    for (std::uint64_t p = std::min(*a, *b); p <= std::max(*a, *b); ++p)
      selection.block_ids.push_back(structure_.index().ids[p]);
  }
  return selection;
}

std::optional<SelectionHydrationPlan> DocumentRuntime::selection_hydration_plan() const {
  auto selection = materialize_selection();
  if (!selection) return std::nullopt;
  SelectionHydrationPlan plan;
  for (BlockId id : selection->block_ids)
    if (resident(id) == nullptr) plan.missing_blocks.push_back(id);
  if (plan.missing_blocks.empty()) return std::nullopt;
  plan.selection = std::move(*selection);
  plan.document_id = data_.document_id();
  plan.structure_version = structure_.index().structure_version;
  plan.payload_request_generation = payloads_.request_generation();
  return plan;
}

}  // namespace tovrel::runtime
