// tovrel/runtime/history_state.h — undo history and the journal outbox.
//
// The undo and redo entries with their text snapshots, and the transactions
// applied since the session last took them for the journal. Owned by
// DocumentRuntime; undo and redo themselves are cross-part operations of the
// coordinator (undo_record.cpp, undo_steps.cpp).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/runtime/undo_history.h"

namespace tovrel::runtime {

class HistoryState {
 public:
  const UndoHistory& undo() const { return undo_; }
  const std::vector<core::EditTransaction>& journal_outbox() const { return journal_outbox_; }

  // The undo history as the undo and redo steps drive it (undo_record.cpp,
  // undo_steps.cpp): entries pushed, merged, trimmed, moved between the
  // stacks and written out of line.
  UndoHistory& edit_undo() { return undo_; }
  // A transaction applied locally waits here for the journal writer.
  void journal(core::EditTransaction transaction) { journal_outbox_.push_back(std::move(transaction)); }
  // The journal writer has stored every waiting transaction.
  void clear_journal() { journal_outbox_.clear(); }
  // The last journaled transaction, when it is `id`, learns its after-anchor.
  void set_journaled_after_anchor(std::uint64_t id, const std::optional<core::ScrollAnchor>& anchor) {
    if (!journal_outbox_.empty() && journal_outbox_.back().id == id) journal_outbox_.back().after_anchor = anchor;
  }

 private:
  UndoHistory undo_;
  std::vector<core::EditTransaction> journal_outbox_;
};

}  // namespace tovrel::runtime
