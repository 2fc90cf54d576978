// Placing the caret in a block and reading table cells.
#include "platform/base/saturating.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

std::expected<bool, std::string> DocumentRuntime::set_caret_in_block(BlockId id, std::uint64_t offset, bool extend) {
  pending_caret_anchors = {};
  typing_marks.reset();
  if (!editing_session || focused_block != id) return false;
  auto model = text_models.find(id);
  if (model == text_models.end()) return std::unexpected("missing text model for block " + std::to_string(id));
  const std::string& text = model->second.text;
  auto snap = [&](std::uint64_t at) { return core::grapheme_snap_range(text, at, at).first; };
  EditingSession& session = *editing_session;
  const std::uint64_t old = snap(std::min<std::uint64_t>(session.caret(), text.size()));
  const std::uint64_t next = snap(offset);

  std::uint64_t anchor = next;
  if (extend) {
    anchor = selection_anchor ? selection_anchor->first : old;
    if (anchor == next) {
      selection_anchor.reset();
      document_selection.reset();
    } else {
      selection_anchor = std::pair{anchor, next};
      document_selection = core::DocumentSelection{core::TextPosition{id, anchor}, core::TextPosition{id, next}};
    }
  } else {
    selection_anchor.reset();
    document_selection.reset();
  }

  const core::SurfaceId surface = core::SurfaceId::block(id);
  if (session.surface != surface) {
    session.surface = surface;
    session.target_generation = saturating_add<std::uint64_t>(session.target_generation, 1);
    if (composition) {
      composition.reset();
      session.composition_generation = saturating_add<std::uint64_t>(session.composition_generation, 1);
    }
  }
  focused_block = id;
  session.touched_blocks.insert(id);

  const bool ranged = extend && anchor != next;
  const std::uint64_t start = ranged ? std::min(anchor, next) : next;
  const std::uint64_t end = ranged ? std::max(anchor, next) : next;
  const bool backward = ranged && next < anchor;
  if (start != session.range_start || end != session.range_end || backward != session.backward) {
    session.selection_generation = saturating_add<std::uint64_t>(session.selection_generation, 1);
  }
  session.range_start = start;
  session.range_end = end;
  session.backward = backward;
  session.set_caret(next);
  return extend || old != next;
}

std::optional<std::string> DocumentRuntime::table_cell_text(BlockId id, std::uint64_t row, std::uint64_t column) const {
  auto it = table_runtimes.find(id);
  if (it == table_runtimes.end() || !it->second->payload) return std::nullopt;
  const core::TablePayload& t = *it->second->payload;
  auto cell_at = [&](std::uint64_t r, std::uint64_t c) -> const core::TableCellPayload* {
    if (r >= t.rows.size() || c >= t.rows[r].cells.size()) return nullptr;
    return &t.rows[r].cells[c];
  };
  const core::TableCellPayload* cell = cell_at(row, column);
  if (cell && cell->merge.kind == core::TableCellMerge::Kind::Covered) cell = cell_at(cell->merge.a, cell->merge.b);
  if (cell == nullptr) return std::nullopt;
  std::string text;
  for (const auto& span : cell->spans) text += span.text;
  return text;
}

}  // namespace tovrel::runtime
