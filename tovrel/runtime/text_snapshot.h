// tovrel/runtime/text_snapshot.h — comparing the focus parts of text snapshots.
//
// A text snapshot (DocumentRuntime::capture_text_snapshot) is the block's
// content plus where the user was in it: the editing session's surface, range
// and direction, the pending selection, and the scroll position. The focus
// part alone decides whether only the caret moved between two snapshots.
#pragma once

#include "tovrel/runtime/undo_history.h"

namespace tovrel::runtime {

// Every focus field compared; optional fields are equal when both are absent
// or both present with equal values.
bool snapshot_focus_eq(const TextUndoSnapshot& a, const TextUndoSnapshot& b);

}  // namespace tovrel::runtime
