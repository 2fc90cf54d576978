// tovrel/runtime/local_transactions.h — building transactions from operations.
//
//   auto t = transaction_from_operations(12, TransactionKind::Typing, 12, {insert}, {remove});
//   t.affected_blocks   // the touched blocks of ops, then of inverse_ops, each once
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/runtime/height_index.h"
#include "tovrel/runtime/runtime_error.h"
#include "tovrel/runtime/undo_history.h"

namespace tovrel::runtime {

class DocumentRuntime;

std::vector<BlockId> touched_blocks(const core::EditOperation& op);
core::EditTransaction transaction_from_operations(std::uint64_t id, core::TransactionKind kind, std::uint64_t timestamp,
                                                  std::vector<core::EditOperation> ops,
                                                  std::vector<core::EditOperation> inverse_ops);

// Records an applied transaction as an undo step when its origin and inverse
// operations allow it; merges typing runs; trims the history. True: recorded.
// Empties the redo side, retiring its entries.
void clear_redo_side(UndoHistory& h);
bool record_structural_undo_step(DocumentRuntime& rt, const core::EditTransaction& t, core::TransactionOrigin origin);

// The operations that change a block's kind without losing its parameters:
// a kind tag change when neither kind carries parameters the tag cannot hold,
// otherwise a payload replacement. Forward and inverse.
struct KindChange {
  std::vector<core::EditOperation> forward;
  std::vector<core::EditOperation> inverse;
};
[[nodiscard]] std::expected<KindChange, RuntimeError> plan_block_kind_change(const DocumentRuntime& rt, BlockId id,
                                                                             const core::RichBlockKind& target);

}  // namespace tovrel::runtime
