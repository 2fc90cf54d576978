// The selection part's own steps: focusing a block, moving and collapsing the
// caret, and the generations the view watches to know what changed.
#include "tovrel/runtime/selection_state.h"

#include <algorithm>

#include "platform/base/saturating.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/runtime/edit_surface.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

void SelectionState::retarget(EditingSession& s, const core::SurfaceId& surface) {
  s.surface = surface;
  s.target_generation = saturating_add<std::uint64_t>(s.target_generation, 1);
  if (composition_) {
    composition_.reset();
    s.composition_generation = saturating_add<std::uint64_t>(s.composition_generation, 1);
  }
}

void SelectionState::focus_block(BlockId id, std::uint64_t content_version, std::uint64_t at) {
  const core::SurfaceId surface = core::SurfaceId::block(id);
  if (!editing_session_) editing_session_ = EditingSession{};
  EditingSession& s = *editing_session_;
  if (s.surface != surface || focused_block_ != id) retarget(s, surface);
  focused_block_ = id;
  focused_content_version_ = content_version;
  s.touched_blocks.insert(id);
  s.range_start = s.range_end = at;
  s.backward = false;
  s.set_caret(at);
  s.selection_generation = saturating_add<std::uint64_t>(s.selection_generation, 1);
  document_selection_.reset();
  selection_anchor_.reset();
  focused_range_.reset();
  table_cell_focus_.reset();
  table_cell_text_selection_.reset();
  pending_caret_anchors_ = {};
}

void SelectionState::refocus_block_at_end(BlockId id, std::uint64_t content_version, std::uint64_t text_len) {
  focused_content_version_ = content_version;
  const core::SurfaceId surface = core::SurfaceId::block(id);
  if (!editing_session_ || editing_session_->surface != surface) {
    EditingSession fresh;
    if (editing_session_) {
      fresh.target_generation = saturating_add<std::uint64_t>(editing_session_->target_generation, 1);
      fresh.selection_generation = editing_session_->selection_generation;
      fresh.composition_generation = editing_session_->composition_generation;
    }
    if (composition_) {
      composition_.reset();
      fresh.composition_generation = saturating_add<std::uint64_t>(fresh.composition_generation, 1);
    }
    fresh.surface = surface;
    editing_session_ = std::move(fresh);
  }
  EditingSession& session = *editing_session_;
  session.touched_blocks.insert(id);
  const bool moved = session.caret() != text_len || session.range_start != text_len || session.range_end != text_len;
  session.range_start = session.range_end = text_len;
  session.set_caret(text_len);
  if (moved) session.selection_generation = saturating_add<std::uint64_t>(session.selection_generation, 1);
}

bool SelectionState::move_caret(BlockId id, std::string_view text, std::uint64_t offset, bool extend) {
  auto snap = [&](std::uint64_t at) { return core::grapheme_snap_range(text, at, at).first; };
  EditingSession& session = *editing_session_;
  const std::uint64_t old = snap(std::min<std::uint64_t>(session.caret(), text.size()));
  const std::uint64_t next = snap(offset);

  std::uint64_t anchor = next;
  if (extend) {
    anchor = selection_anchor_ ? selection_anchor_->first : old;
    if (anchor == next) {
      selection_anchor_.reset();
      document_selection_.reset();
    } else {
      selection_anchor_ = std::pair{anchor, next};
      document_selection_ = core::DocumentSelection{core::TextPosition{id, anchor}, core::TextPosition{id, next}};
    }
  } else {
    selection_anchor_.reset();
    document_selection_.reset();
  }

  const core::SurfaceId surface = core::SurfaceId::block(id);
  if (session.surface != surface) retarget(session, surface);
  focused_block_ = id;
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

void SelectionState::collapse_session_caret(const std::optional<core::SurfaceId>& surface, std::uint64_t offset) {
  if (!editing_session_) return;
  if (surface) editing_session_->surface = *surface;
  collapse_caret_range(*editing_session_, offset);
}

void SelectionState::restore_session_range(const std::optional<core::SurfaceId>& surface, std::uint64_t start,
                                           std::uint64_t end, bool backward) {
  if (!editing_session_) return;
  editing_session_->surface = surface;
  editing_session_->range_start = start;
  editing_session_->range_end = end;
  editing_session_->backward = backward;
  editing_session_->set_caret(backward ? start : end);
}

void SelectionState::place_table_cell_caret(std::uint64_t offset) {
  if (table_cell_focus_) {
    table_cell_focus_->caret_offset = offset;
    table_cell_focus_->caret_slots[0] = table_cell_focus_->caret_slots[1] = offset;
    table_cell_focus_->flags = 1;
  }
  table_cell_text_selection_ = std::pair{offset, offset};
}

}  // namespace tovrel::runtime
