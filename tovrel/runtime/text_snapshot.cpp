// The text state of one block before a burst of text edits: the undo record's
// content and focus, with the scroll position expressed as an anchor at the
// block the viewport's top falls in, so restoring it survives height changes.
#include "tovrel/runtime/text_snapshot.h"

#include "platform/base/result.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

std::expected<TextUndoSnapshot, RuntimeError> DocumentRuntime::capture_text_snapshot(BlockId id) const {
  PLATFORM_TRY(TextUndoSnapshot s, capture_text_undo_snapshot(id));
  const double y = layout_.scroll().global_y;
  s.scroll_anchor.reset();
  if (auto loc = locate_y(y)) s.scroll_anchor = core::ScrollAnchor::make(loc->block_id, loc->block_offset, 0.0);
  s.scroll_y = y;
  return s;
}

bool snapshot_focus_eq(const TextUndoSnapshot& a, const TextUndoSnapshot& b) {
  return a.focused == b.focused && a.surface == b.surface && a.table_cell == b.table_cell &&
         a.range_start == b.range_start && a.range_end == b.range_end && a.backward == b.backward &&
         a.affinity == b.affinity && a.pending_selection == b.pending_selection;
}

}  // namespace tovrel::runtime
