// tovrel/runtime/undo_history.h — the undo and redo history of one document.
//
// Structural steps (applied transactions with inverse operations) and text
// steps (snapshots of one block before a typing burst) on one timeline: the
// event lists say which kind of step is newest. A new history is empty with
// the limits 1000 (typing merge window), 1024 (inline block limit) and 1 (the
// next out-of-line snapshot id). Recording, trimming, undo and redo are the
// transaction layer's; this header holds the state they work on.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/core/edit_transaction.h"
#include "tovrel/runtime/height_index.h"
#include "tovrel/runtime/runtime_error.h"
#include "tovrel/runtime/runtime_state.h"

namespace tovrel::runtime {

struct UndoEvent {
  enum class Kind : std::uint8_t { Text, Structural };
  Kind kind = Kind::Structural;
  BlockId block_id = 0;  // Text only
  friend bool operator==(const UndoEvent&, const UndoEvent&) = default;
};

// The content store's reference to a written undo blob.
struct UndoBlobRef {
  std::string storage_key;
  std::string metadata;
  friend bool operator==(const UndoBlobRef&, const UndoBlobRef&) = default;
};

struct UndoEntry {
  enum class Kind : std::uint8_t { Inline, PendingSnapshot, SnapshotInFlight, Stored };
  Kind kind = Kind::Inline;
  std::optional<core::EditTransaction> transaction;  // Inline, PendingSnapshot
  std::uint64_t snapshot_id = 0;                     // all but Inline
  std::uint64_t block_count = 0;
  std::optional<UndoBlobRef> stored;                 // Stored
  // The transaction's operation lists were made by the typing merge (not
  // shared const lists): the merge may extend them when it holds the only
  // reference.
  bool owns_operation_lists = false;
  // Inverse operations of keystrokes merged into this entry that are not yet
  // in `transaction->inverse_ops`: each merge appends its own inverse list
  // reversed, so read backwards this is what belongs in front of the
  // transaction's inverse list (newest keystroke first). Prepending to the
  // shared list on every keystroke would make a typing run quadratic; the
  // entry is sealed instead (seal_typing_merge) before it is undone, handed
  // out or stops being the newest entry. Until then only the newest entry
  // can hold anything here.
  std::vector<core::EditOperation> merged_inverse;
};

// Folds `merged_inverse` into the transaction's inverse list, leaving it in
// its full undo order. Linear in the entry's operations; a no-op when there is
// nothing to fold.
void seal_typing_merge(UndoEntry& entry);

struct RetiredUndoBlob {
  UndoBlobRef ref;
  std::uint64_t snapshot_id = 0;
  std::uint64_t block_count = 0;
};

struct TextUndoSnapshot {
  BlockId block_id = 0;
  core::RichBlockKind kind;
  core::BlockPayload payload;
  std::uint64_t content_version = 0;
  bool focused = false;
  std::optional<core::SurfaceId> surface;
  // The focused table cell when the block is the focused table.
  std::optional<TableCellFocus> table_cell;
  std::uint64_t range_start = 0;
  std::uint64_t range_end = 0;
  bool backward = false;
  core::TextAffinity affinity = core::TextAffinity::Downstream;
  std::optional<core::DocumentSelection> pending_selection;
  std::optional<core::ScrollAnchor> scroll_anchor;
  double scroll_y = 0.0;
  // The payload's estimated bytes, taken once at capture so the history's
  // memory limit is checked without walking every stored payload (0: unknown).
  std::uint64_t estimated_bytes = 0;
};

struct UndoHistory {
  std::deque<UndoEntry> undo_entries;
  std::deque<UndoEntry> redo_entries;
  std::vector<RetiredUndoBlob> retired_blobs;
  std::uint64_t typing_merge_window = 1000;
  std::uint64_t inline_block_limit = 1024;
  std::uint64_t next_snapshot_id = 1;
  std::vector<UndoEvent> undo_events;
  std::vector<UndoEvent> redo_events;
  std::unordered_map<BlockId, std::vector<TextUndoSnapshot>> text_undo;
  std::unordered_map<BlockId, std::vector<TextUndoSnapshot>> text_redo;
};

// The answer of undo and redo. `applied` says whether the history step moved
// (the document changed); a failure to restore the selection afterwards is
// reported beside it, never instead of it, so a caller cannot retry a step
// that was already applied.
struct HistoryStepResult {
  bool applied = false;
  std::optional<RuntimeError> restore_error;
  friend bool operator==(const HistoryStepResult&, const HistoryStepResult&) = default;
};

}  // namespace tovrel::runtime
