// tovrel/runtime/block_edits.h — the values the runtime's structural edits and
// paste commits exchange, and the small pure helpers they share.
//
// Every change goes through `DocumentRuntime::apply_transaction` (directly or
// through the local commits); a `PasteOutcome` of false, like an error, leaves
// document, history and selection as they were.
//
//   rt.insert_paragraph_after(7)                         → id of the new paragraph
//   rt.move_block_to_parent(9, 4, 0)                     → true: 9 is 4's first child
//   rt.paste_markdown(doc, TransactionKind::Paste, TransactionOrigin::Import)
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/runtime/height_index.h"
#include "tovrel/runtime/height_model.h"
#include "tovrel/runtime/table_moves.h"

namespace tovrel::runtime {

// Changed (true), not handled or nothing to change (false), or the refusal.
using PasteOutcome = std::expected<bool, RuntimeError>;

struct PayloadCommitRequest {
  std::vector<core::EditOperation> ops;
  std::vector<core::EditOperation> inverse_ops;
  std::optional<core::DocumentSelection> before_selection;
  std::optional<core::DocumentSelection> after_selection;
  BlockId block_id = 0;
  core::TransactionKind kind = core::TransactionKind::ExplicitCommand;
  core::TransactionOrigin origin = core::TransactionOrigin::User;
};

struct BlockInsertionRequest {
  std::vector<core::BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> payloads;
  std::uint64_t position = 0;
  core::TransactionKind kind = core::TransactionKind::BlockStructureChange;
  core::TransactionOrigin origin = core::TransactionOrigin::User;
  std::optional<core::DocumentSelection> before_selection;
  std::optional<core::DocumentSelection> after_selection;
};

// Removing a selection that spans several blocks: the blocks between its ends
// go, the blocks hanging below the end block come back after the new content.
struct SelectionReplacementPlan {
  std::vector<core::BlockIndexRecord> removed_records;
  std::vector<core::BlockPayloadRecord> removed_payloads;
  std::vector<core::BlockIndexRecord> preserved_records;
  std::vector<core::BlockPayloadRecord> preserved_payloads;
  BlockId start_block = 0;
  std::uint64_t start_offset = 0;
  core::TextAffinity start_affinity = core::TextAffinity::Downstream;
  BlockId end_block = 0;
  std::uint64_t end_offset = 0;
  core::TextAffinity end_affinity = core::TextAffinity::Downstream;
  bool backwards = false;
  std::uint64_t removal_index = 0;
};

struct CrossBlockOperations {
  std::vector<core::EditOperation> ops;
  std::vector<core::EditOperation> inverse_ops;
};
[[nodiscard]] std::expected<CrossBlockOperations, RuntimeError> plan_cross_block_replacement(
    const SelectionReplacementPlan& plan, std::vector<core::BlockIndexRecord> records,
    std::vector<core::BlockPayloadRecord> payloads);

// Markdown already parsed into block records (ids, parents and depths as the
// parser numbered them).
struct MarkdownPasteDocument {
  std::vector<std::uint64_t> root_ids;
  std::vector<NewBlock> blocks;
};

// A copied table on its way into the cells of the edited table.
struct TableClipboard {
  core::TablePayload table;
  std::string plain_text;
  core::TableRange source_range;
};

// The spans a text edit of the payload works on; other payloads are refused.
[[nodiscard]] std::expected<std::vector<core::InlineSpan>, RuntimeError> paste_target_spans(
    const core::BlockPayload& payload);
// Moves the range outward onto character boundaries, clamped to the text.
std::pair<std::uint64_t, std::uint64_t> snap_range_to_char_boundaries(std::string_view text, std::uint64_t start,
                                                                      std::uint64_t end);
void block_absent_preconditions(std::vector<core::TransactionPrecondition>& out,
                                const std::vector<core::BlockIndexRecord>& records);
// The text when it holds anything but white space (ASCII or Unicode).
std::optional<std::string> non_blank_text(std::optional<std::string> text);
bool is_container_kind(const core::RichBlockKind& kind);
// Kinds that never receive pasted text nor take the caret.
bool is_non_text_kind(const core::RichBlockKind& kind);
// The index and payload records of a fresh block, content version 0, dirty
// layout estimated at the kind's width.
std::pair<core::BlockIndexRecord, core::BlockPayloadRecord> fresh_block_records(
    BlockId id, std::optional<BlockId> parent, std::uint16_t depth, core::RichBlockKind kind, core::BlockPayload payload);

}  // namespace tovrel::runtime
