// tovrel/runtime/transaction_staging.h — the private working copy of one transaction.
//
// Every operation of a transaction is checked against, and written into, a
// TransactionStaging. Block content is copied on first use (`stage_block`);
// records edited in place (kind, flags, layout metadata) are kept as copies
// in `overrides`, so content-only transactions never touch the structure;
// operations that change the order edit the runtime's structure index in
// place through a journaled StructureEditor, which undoes everything unless
// the transaction installs.
//
//   TransactionStaging s(rt.structure_index);
//   stage_operation(rt, s, core::edit_op::DeleteBlock{7});   // "block 7 has children; …" or ok
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/utf8.h"
#include "tovrel/core/block_attrs.h"
#include "tovrel/core/edit_operation.h"
#include "tovrel/runtime/residency.h"
#include "tovrel/runtime/structure_editor.h"
#include "tovrel/runtime/structure_index.h"

namespace tovrel::runtime {

class DocumentRuntime;

using StagedBlock = core::BlockPayloadRecord;
using StageResult = std::expected<void, std::string>;

struct TransactionStaging {
  // Structural operations edit `structure` in place (journaled; rolled back
  // when the staging goes away unreleased), or a private copy of it when the
  // transaction may put one id into the structure twice.
  explicit TransactionStaging(StructureIndex& structure,
                              StructureEditor::Mode mode = StructureEditor::Mode::InPlace)
      : editor_(structure, mode) {}

  std::unordered_map<BlockId, StagedBlock> blocks;
  std::unordered_map<BlockId, core::BlockAttrs> attrs;
  std::unordered_map<std::uint64_t, std::vector<core::CollectionRecordSnapshot>> collection_records;
  std::unordered_map<std::uint64_t, std::optional<core::CommentThreadSnapshot>> comment_threads;
  std::unordered_map<std::uint64_t, core::AssetSnapshot> assets;
  std::unordered_map<BlockId, std::set<std::uint64_t>> block_assets;
  std::set<BlockId> touched;
  std::set<BlockId> content_changed;
  std::set<BlockId> deleted;
  std::set<BlockId> inserted;
  bool structure_changed = false;

  std::size_t record_count() const { return editor_.size(); }
  // The first record with this id, as an editable copy; edits reach the
  // structure when the next structural operation runs or the transaction is
  // validated (flush_record_edits), and are dropped on refusal.
  core::BlockIndexRecord* find_record(BlockId id);
  std::optional<std::size_t> position_of(BlockId id) { return editor_.position_of(id); }
  bool has_record(BlockId id) { return editor_.position_of(id).has_value(); }
  // The structure for an operation that changes the order: pending record
  // edits are written first, each as an in-place splice.
  StructureEditor& structure() {
    flush_record_edits();
    return editor_;
  }
  StructureEditor& editor() { return editor_; }
  void flush_record_edits();

 private:
  StructureEditor editor_;
  std::unordered_map<BlockId, core::BlockIndexRecord> overrides_;
};

// One operation against the staging (never the runtime).
[[nodiscard]] StageResult stage_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                          const core::EditOperation& op);
[[nodiscard]] std::expected<StagedBlock*, std::string> stage_block(const DocumentRuntime& rt, TransactionStaging& s,
                                                                   BlockId id);
[[nodiscard]] std::expected<StagedBlock*, std::string> stage_block_for_edit(const DocumentRuntime& rt,
                                                                            TransactionStaging& s, BlockId id);

// The families (transaction_*_ops.cpp).
[[nodiscard]] StageResult stage_structure_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                                    const core::EditOperation& op);
[[nodiscard]] StageResult stage_text_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                               const core::EditOperation& op);
[[nodiscard]] StageResult stage_table_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                                const core::TableEditOperation& op);
[[nodiscard]] StageResult stage_collection_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                                     const core::CollectionEditOperation& op);
[[nodiscard]] StageResult stage_comment_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                                  const core::CommentEditOperation& op);
[[nodiscard]] StageResult stage_asset_operation(const DocumentRuntime& rt, TransactionStaging& s,
                                                const core::AssetEditOperation& op);

// The well-formedness walk over records in document order. Without the
// duplicate check it only follows parents and depths (the structure index
// build finds duplicates on its own).
[[nodiscard]] StageResult validate_structure(const std::vector<core::BlockIndexRecord>& records,
                                             bool check_duplicates = true);
[[nodiscard]] StageResult validate_structure(const StructureIndex& columns, bool check_duplicates = true);
// Whether the edits kept the structure well-formed, checking only the
// records they inserted or edited and those whose predecessor changed; sound
// only when the structure was well-formed before the edits (`tree_verified`;
// false without it). Also false when an inserted record's layout metadata
// names another block. A failure names no fault: the full walk finds the
// first one.
bool edits_keep_structure_valid(StructureEditor& editor);

// Text of a payload the way text operations see it.
std::string payload_discriminant(const core::BlockPayload& p);  // "Discriminant(4)"
using platform::base::is_char_boundary;
// The surface's spans inside a staged payload (block text, table cell with
// merge origin, caption, collection title); for messages `id` is the block.
[[nodiscard]] std::expected<std::vector<core::InlineSpan>*, std::string> surface_spans(core::BlockPayload& payload,
                                                                                       const core::SurfaceId& surface);
// The spans inside [start, end), clipped and normalised; none for an empty range.
std::vector<core::InlineSpan> rich_spans_in_range(const std::vector<core::InlineSpan>& spans, std::uint64_t start,
                                                 std::uint64_t end);
// The attributes a block has now, as operations compare them.
core::BlockAttrs current_block_attrs(const DocumentRuntime& rt, const TransactionStaging& s, BlockId id);

}  // namespace tovrel::runtime
