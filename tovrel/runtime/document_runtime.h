// tovrel/runtime/document_runtime.h — the in-memory state of one open document.
//
// One DocumentRuntime per open document, owned by its editor session, which
// makes one call at a time: plain single-threaded data, no locks. The state
// lives in six owned parts, each with private state and named methods
// (docs/editor-runtime.md has the map):
//   data()       DocumentData    identity, counters, title, per-block records
//   structure()  StructureState  structure index, visible index, list numbering
//   layout()     LayoutState     heights, pages, scroll, pending heights
//   payloads()   PayloadState    residency, payload window, projection caches
//   selection()  SelectionState  selection, focus, editing session, caret
//   history()    HistoryState    undo history, journal outbox
// The runtime coordinates them: the operations here that cross parts
// (construction, transactions, undo and redo, rebuilds, projection, paste)
// are its methods; a part's own steps are the part's methods. The block
// structure is always whole; payloads are resident only inside the payload
// window; the view sees the document window by window through the pages.
//
//   auto rt = DocumentRuntime::from_index(doc, records, window, 1, 720.0, 512, PagePolicy::stored_document());
//   rt->viewport_block_ranges();                       // what to show and prefetch
//   rt->record_measured_height(id, version, 48.0);     // the view reports a height
//   rt->apply_height_flush(HeightFlushPriority::Normal);
//   rt->build_window_projection(0, 40, 0, 60);         // the view's frame
//   rt->selection().focused_block();                   // reading a part
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tovrel/core/asset_edit_operation.h"
#include "tovrel/core/block_attrs.h"
#include "tovrel/core/clipboard_selection.h"
#include "tovrel/core/page_chrome.h"
#include "tovrel/core/collection_edit_operation.h"
#include "tovrel/core/comment_edit_operation.h"
#include "tovrel/core/edit_transaction.h"
#include "tovrel/runtime/document_data.h"
#include "tovrel/runtime/runtime_error.h"
#include "tovrel/runtime/history_state.h"
#include "tovrel/runtime/layout_errors.h"
#include "tovrel/runtime/layout_state.h"
#include "tovrel/runtime/list_projection.h"
#include "tovrel/runtime/live_text.h"
#include "tovrel/runtime/page_layout.h"
#include "tovrel/runtime/payload_install.h"
#include "tovrel/runtime/payload_state.h"
#include "tovrel/runtime/projection_window.h"
#include "tovrel/runtime/residency.h"
#include "tovrel/runtime/runtime_state.h"
#include "tovrel/runtime/selection_queries.h"
#include "tovrel/runtime/selection_state.h"
#include "tovrel/runtime/structure_index.h"
#include "tovrel/runtime/structure_splice.h"
#include "tovrel/runtime/structure_state.h"
#include "tovrel/runtime/table_projection_cache.h"
#include "tovrel/runtime/table_runtime.h"
#include "tovrel/runtime/block_edits.h"
#include "tovrel/runtime/edit_surface.h"
#include "tovrel/runtime/transaction_types.h"
#include "tovrel/runtime/undo_history.h"
#include "tovrel/runtime/visible_index.h"

namespace tovrel::runtime {

struct InMemoryDocument;

class DocumentRuntime {
 public:
  // ---- the owned parts (see docs/editor-runtime.md) ----
  // Read-only, except the two the editor session drives directly: the
  // selection (focus, caret, selection) and the layout (scroll). Either way a
  // part changes only through its named methods.
  const DocumentData& data() const { return data_; }
  const StructureState& structure() const { return structure_; }
  const LayoutState& layout() const { return layout_; }
  LayoutState& layout() { return layout_; }
  const PayloadState& payloads() const { return payloads_; }
  const SelectionState& selection() const { return selection_; }
  SelectionState& selection() { return selection_; }
  const HistoryState& history() const { return history_; }

  // ---- construction (document_runtime.cpp) ----
  // Refuses input that breaks its preconditions (duplicate ids, metadata of
  // another block, invalid heights or viewport) with the stop message and the
  // structured error: no partly built runtime escapes.
  [[nodiscard]] static std::expected<DocumentRuntime, RuntimeError> from_index(
      std::uint64_t document_id, std::vector<core::BlockIndexRecord> records,
      std::vector<core::BlockPayloadRecord> payload_window, std::uint64_t version, double viewport_height,
      std::uint64_t window_limit, const PagePolicy& policy);
  // A document held whole in memory (document_from_document.cpp): every payload
  // resident, a 720 px viewport, the stored-document page policy; its page
  // title stands unless the first level-1 heading names another.
  [[nodiscard]] static std::expected<DocumentRuntime, RuntimeError> from_document(const InMemoryDocument& document);

  // Raises the id floors to what the content store reports, so ids of this
  // document never repeat across sessions (the store deduplicates on them).
  void seed_ids_from_store(std::uint64_t highest_transaction_id, BlockId highest_block_id);
  // Marks this runtime as the built-in demonstration document of `block_count` blocks.
  void mark_demo(std::uint64_t block_count) { data_.set_demo_block_count(block_count); }
  std::uint64_t take_transaction_id();
  BlockId allocate_block_id();

  std::vector<core::BlockIndexRecord> index_records() const { return structure_.index().index_records(); }
  std::optional<core::RichBlockKind> block_kind(BlockId id) const;
  std::optional<std::string> first_heading_title() const;
  void refresh_title();
  // After an edit: the revision goes up (saturating), then refresh_title.
  void refresh_derived_title();
  bool ai_preview_is_current(const InlineAiPreview& preview) const;
  const ResidentPayload* resident(BlockId id) const { return payloads_.residency().get(id); }
  std::optional<std::pair<std::uint64_t, BlockId>> next_eviction_candidate() const {
    return payloads_.residency().next_eviction_candidate();
  }

  // Installs one payload record as the construction and the payload window do.
  void install_resident_record(core::BlockPayloadRecord record);
  core::BlockPayloadRecord install_payload(core::BlockPayloadRecord record) const {
    return normalize_payload_for_kind(std::move(record));
  }
  // Builds or drops the block's table runtime after its kind or payload changed.
  core::BlockPayloadRecord rebuild_table_runtime(core::BlockPayloadRecord record);
  [[nodiscard]] std::expected<std::pair<core::RichBlockKind, SharedTableRuntime>, RuntimeError> table_runtime(
      BlockId id) const;

  // ---- structure (structure_rebuild.cpp) ----
  // Rebuilds visible index, list numbering, heights and pages from the structure.
  [[nodiscard]] std::expected<void, RuntimeError> rebuild_derived_indexes();
  // The same result as rebuild_derived_indexes() after `splices` were applied
  // to the structure index in order, doing only the work the splices need.
  [[nodiscard]] std::expected<void, RuntimeError> update_derived_indexes(std::span<const StructureSplice> splices);
  // Records that the block's layout record changed while the height index
  // kept what it had read (see stale_layout_blocks).
  void note_stale_layout(BlockId id);
  // The part of it a fold needs: visible index, heights and pages.
  [[nodiscard]] std::expected<void, RuntimeError> rebuild_visibility();
  [[nodiscard]] std::expected<void, RuntimeError> set_block_folded(BlockId id, bool folded);
  std::optional<VisibleRepresentative> visible_representative(BlockId id) const {
    return structure_.visible().visible_representative(structure_.index(), id);
  }

  // ---- viewport (viewport.cpp) ----
  [[nodiscard]] std::expected<void, RuntimeError> rebuild_page_layout();
  // The second half of it, for pages built or updated from the height index:
  // identity, page-local indexes, total height and scroll clamping.
  [[nodiscard]] std::expected<void, RuntimeError> install_page_layout();
  [[nodiscard]] std::expected<void, RuntimeError> refresh_page(std::uint64_t page);
  std::optional<ViewportLocation> locate_y(double y) const;
  ViewportRanges viewport_block_ranges() const;
  bool range_resident(std::uint64_t start, std::uint64_t end) const;
  // Fills `projection_frame` with the window [window) as one placeholder.
  void project_placeholder_window(std::pair<std::uint64_t, std::uint64_t> caller_values, Range64 window,
                                  Range64 prefetch);
  // The first visible block of [start, end) with a missing-payload reason.
  std::optional<MarkedBlock> first_marked_block_in_range(std::uint64_t start, std::uint64_t end) const;
  [[nodiscard]] std::expected<void, ScrollTargetError> set_global_y(double y);
  [[nodiscard]] std::expected<void, RuntimeError> apply_scroll_anchor(const std::optional<core::ScrollAnchor>& anchor,
                                                                      double global_y);

  // ---- measured heights (layout_heights.cpp) ----
  [[nodiscard]] std::expected<bool, RuntimeError> record_measured_height(BlockId id, std::uint64_t content_version,
                                                                         double height);
  [[nodiscard]] std::expected<bool, RuntimeError> queue_measured_height(BlockId id, std::uint64_t content_version,
                                                                        double height, bool exact);
  [[nodiscard]] std::expected<bool, RuntimeError> apply_height_flush(HeightFlushPriority priority);
  core::RichBlockKind block_descriptor(BlockId id) const;
  // ---- table re-measure (table_reflow.cpp) ----
  // A resident table block with a table runtime: measures the table, reports
  // its block height for the current content version and, when that queued a
  // change, flushes at once. Any other block is left alone.
  [[nodiscard]] std::expected<void, RuntimeError> reflow_block_height(BlockId id);

  // ---- projection (window_projection.cpp) ----
  ProjectionWindow build_window_projection(std::uint64_t core_start, std::uint64_t core_end,
                                           std::uint64_t window_start, std::uint64_t window_end) const;
  ProjectionWindow project_block_heights(std::uint64_t core_start, std::uint64_t core_end, std::uint64_t window_start,
                                         std::uint64_t window_end) const;

  // ---- payload window (payload_window.cpp) ----
  std::vector<BlockId> payload_window_candidates(std::uint64_t start, std::uint64_t end) const;
  [[nodiscard]] std::optional<PayloadWindowPlan> plan_payload_window(std::uint64_t start, std::uint64_t end);
  [[nodiscard]] GenerationMismatch settle_payload_load(PayloadLoadResult result, bool skip_miss_counting);
  [[nodiscard]] GenerationMismatch cancel_payload_load(const std::vector<BlockId>& ids, std::uint64_t generation);
  std::vector<core::BlockPayloadRecord> resident_payload_snapshot() const;
  std::uint64_t changed_resident_payload_count() const;

  // ---- focus, caret and surface queries (surface_queries.cpp) ----
  std::optional<std::string> surface_text_for_block(BlockId id) const;
  // The editing session's surface text when that surface belongs to `id`.
  std::optional<std::string> session_surface_text_for_block(BlockId id) const { return surface_text_for_block(id); }
  // The active composition, while the session is current for its focused block.
  std::optional<CompositionState> composition_block() const;
  std::optional<std::string> composed_focus_text() const;
  std::optional<core::TextPosition> caret_text_position(BlockId id) const;
  std::optional<core::SurfaceId> editing_surface() const;
  bool has_active_selection() const;
  bool block_has_no_children(BlockId id) const;
  bool focus_targets_text() const;
  bool focus_in_text_block() const;
  bool can_transform_block(BlockId id, const core::RichBlockKind& target) const;
// ---- caret placement and table cells (caret_ops.cpp) ----
  // Places the focused block's caret (extend: moves the selection's focus);
  // answers whether the caret or the selection changed.
  [[nodiscard]] std::expected<bool, RuntimeError> set_caret_in_block(BlockId id, std::uint64_t offset, bool extend);
  // The plain text of a table cell (a covered cell reads its merge origin).
  std::optional<std::string> table_cell_text(BlockId id, std::uint64_t row, std::uint64_t column) const;
    std::optional<std::vector<core::InlineMark>> pending_typing_marks(const core::SurfaceId& surface,
                                                                    std::uint64_t offset) const;

  // ---- transactions (transaction_apply.cpp, local_transactions.cpp) ----
  // The one door through which a change reaches the document: all or nothing.
    [[nodiscard]] std::expected<AppliedTransaction, TransactionError> apply_transaction(
        const core::EditTransaction& transaction, core::TransactionOrigin origin);
    // Applied: true; no forward operations: false; refused: the error's text.
    [[nodiscard]] std::expected<bool, RuntimeError> commit_local_structure_transaction(
        core::TransactionKind kind, core::TransactionOrigin origin, std::vector<core::EditOperation> ops,
        std::vector<core::EditOperation> inverse_ops, std::vector<core::TransactionPrecondition> preconditions,
        std::optional<core::DocumentSelection> before_selection, std::optional<core::DocumentSelection> after_selection,
        std::vector<BlockId> before_selected_blocks, std::vector<BlockId> after_selected_blocks);
    // The typing path's commits (live_text.cpp): the live text already holds the
    // edit; these journal it and mark the block's layout stale, nothing else.
    void commit_pre_applied_text(const PreAppliedTextEdit& edit);
    void commit_typed_character(core::EditTransaction transaction, const core::SurfaceId& surface,
                                std::uint64_t offset);
    // The block's live text, which the typing path edits in place before one of
    // the commits above journals the edit; null when the block has none.
    TextModel* live_text_model(BlockId id) { return data_.text_model_for_edit(id); }
    // Their two halves: the transaction joins the journal outbox as the last
    // one, and the block's layout record at `position` is marked dirty (its
    // layout version bumped when it still is `expected`, always when none).
    void journal_local(core::EditTransaction transaction) {
      data_.note_transaction(transaction.id, false);
      history_.journal(std::move(transaction));
    }
    void mark_layout_dirty(std::size_t position, std::optional<std::uint64_t> expected) {
      structure_.mark_layout_dirty(position, expected);
      data_.mark_index_dirty();
    }
    // Puts back the layout version a table re-measure must not change.
    void restore_layout_version(std::size_t position, std::uint64_t version) {
      structure_.set_layout_version(position, version);
    }

  // ---- undo and redo (undo_record.cpp, undo_steps.cpp) ----
    [[nodiscard]] std::expected<TextUndoSnapshot, RuntimeError> capture_text_undo_snapshot(BlockId id) const;
    // The same state with the scroll position as an anchor at the block the
    // viewport top falls in (text_snapshot.cpp).
    [[nodiscard]] std::expected<TextUndoSnapshot, RuntimeError> capture_text_snapshot(BlockId id) const;
    [[nodiscard]] std::expected<void, RuntimeError> record_text_undo_snapshot(BlockId id);
    void trim_undo_history();
    std::uint64_t text_history_bytes() const;
    [[nodiscard]] std::expected<HistoryStepResult, RuntimeError> undo();
    [[nodiscard]] std::expected<HistoryStepResult, RuntimeError> redo();
    // Out-of-line steps: hand the first pending one to the blob writer, note it
    // written, take a transaction back, install a loaded blob.
    [[nodiscard]] std::optional<UndoEntry> take_pending_undo_snapshot();
    void mark_undo_snapshot_stored(std::uint64_t snapshot_id, std::uint64_t block_count, UndoBlobRef ref);
    void hydrate_undo_snapshot(std::uint64_t snapshot_id, std::uint64_t block_count, core::EditTransaction transaction);
    [[nodiscard]] std::expected<void, RuntimeError> install_loaded_undo_blob(std::uint64_t snapshot_id,
                                                                             core::EditTransaction transaction);

    // ---- block edits and paste (block_edits.cpp, block_moves.cpp, block_replace.cpp,
    // media_blocks.cpp, selection_replace.cpp, paste_markdown.cpp, paste_clipboard.cpp,
    // paste_table.cpp, command_state.cpp) ----
    std::uint64_t subtree_end(std::uint64_t position) const;
    [[nodiscard]] std::expected<core::BlockIndexRecord, RuntimeError> block_index_record(BlockId id) const;
    std::optional<core::DocumentSelection> capture_selection_before() const;
    std::vector<BlockId> sorted_selected_blocks() const;
    std::vector<BlockId> child_ids(std::optional<BlockId> parent) const;
    core::RichBlockKind kind_at_position(std::uint64_t position) const;
    // A fresh id above every id of the structure and the resident payloads.
    BlockId new_block_id();
    // Focuses the block's own text with a collapsed caret at `offset` (clamped).
    [[nodiscard]] std::expected<void, RuntimeError> place_edit_caret(BlockId id, std::uint64_t offset);
    [[nodiscard]] PasteOutcome set_block_content_local(BlockId id, core::TransactionKind kind,
                                                       core::TransactionOrigin origin, core::RichBlockKind new_kind,
                                                       core::BlockPayload new_payload);
    [[nodiscard]] PasteOutcome commit_block_payload_local(PayloadCommitRequest request);
    [[nodiscard]] PasteOutcome insert_blocks_local(BlockInsertionRequest request);
    [[nodiscard]] std::expected<BlockId, RuntimeError> insert_paragraph_after(BlockId anchor);
    [[nodiscard]] std::expected<bool, RuntimeError> remove_block_and_refocus(BlockId id);
    [[nodiscard]] std::expected<void, RuntimeError> reset_sole_block(BlockId id);
    [[nodiscard]] std::expected<bool, RuntimeError> delete_block_local(BlockId id, BlockId focus_target,
                                                                       std::uint64_t offset);
    [[nodiscard]] std::expected<bool, RuntimeError> move_block_to_parent(BlockId id, std::optional<BlockId> parent,
                                                                         std::uint64_t index);
    [[nodiscard]] std::expected<bool, RuntimeError> move_block_before(BlockId id, std::optional<BlockId> before);
    bool can_indent_focused() const;
    bool can_outdent_focused() const;
    [[nodiscard]] std::expected<void, RuntimeError> replace_block_in_place(BlockId id, core::RichBlockKind kind,
                                                                           core::BlockPayload payload,
                                                                           bool bump_versions);
    [[nodiscard]] std::expected<std::pair<BlockId, BlockId>, RuntimeError> insert_media_block(
        core::RichBlockKind kind, core::BlockPayload payload, std::optional<core::AssetSnapshot> asset,
        std::optional<BlockId> anchor, core::TransactionKind transaction_kind);
    [[nodiscard]] std::expected<bool, RuntimeError> set_video_source(BlockId id, std::string source, std::string title,
                                                                     std::optional<std::string> media_type,
                                                                     std::optional<core::AssetSnapshot> asset);
    [[nodiscard]] std::expected<SelectionReplacementPlan, RuntimeError> build_selection_replacement(
        const core::DocumentSelection& selection) const;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> focused_selection_range() const;
    std::pair<std::uint64_t, std::uint64_t> focused_caret_for_paste(BlockId id, std::string_view text) const;
    [[nodiscard]] PasteOutcome paste_markdown(const MarkdownPasteDocument& document, core::TransactionKind kind,
                                              core::TransactionOrigin origin);
    [[nodiscard]] PasteOutcome paste_table_into_cells(const TableClipboard& clipboard);
    [[nodiscard]] PasteOutcome paste_clipboard_selection(const core::ClipboardSelection& selection);
    [[nodiscard]] PasteOutcome paste_inline_spans(const std::vector<core::InlineSpan>& spans);
    [[nodiscard]] PasteOutcome replace_focused_range_with_rich_text_spans(const std::vector<core::InlineSpan>& spans);
    [[nodiscard]] PasteOutcome commit_surface_rich_text(const core::SurfaceId& surface,
                                                        std::vector<core::InlineSpan> old_spans,
                                                        std::vector<core::InlineSpan> new_spans,
                                                        core::TransactionKind kind, core::TransactionOrigin origin,
                                                        bool place_caret, std::uint64_t caret);
    bool has_block(BlockId id) const;
    bool is_heading_block(BlockId id) const;
    bool focused_range_has_kind(BlockId id, std::uint64_t start, std::uint64_t end,
                                const core::RichBlockKind& kind) const;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> table_dimensions(BlockId id) const;
    bool table_range_valid(BlockId id, std::uint64_t start_row, std::uint64_t start_col, std::uint64_t end_row,
                           std::uint64_t end_col) const;
    bool table_axis_index_valid(BlockId id, TableAxis axis, std::uint64_t index) const;
    bool table_axis_insert_valid(BlockId id, TableAxis axis, std::uint64_t index) const;
    std::optional<InlineAiPreview> ai_preview_state() const;
    [[nodiscard]] std::expected<std::vector<std::pair<BlockId, std::uint64_t>>, RuntimeError> ai_target_versions(
        const std::vector<BlockId>& targets) const;

    // ---- edit surfaces (edit_surface.cpp) ----
    // The surface and range a text edit applies to: a caption or collection title
    // being edited, else the edited table cell, else the focused block's text
    // (an explicit range replaces the focused range); none without an edit target.
    std::optional<PlatformEditSurface> resolve_platform_edit_surface(
        std::optional<std::pair<std::uint64_t, std::uint64_t>> explicit_range) const;
    // The surface's current text, or none when it no longer resolves.
    std::optional<TextTarget> resolve_text_target(const core::SurfaceId& surface) const;
    // Settles caret state left pending by earlier caret moves; called before a
    // paste edits text.
    void commit_pending_selection();

    // ---- selection queries (selection_queries.cpp) ----
    std::optional<SelectionSpan> selection_block_span() const;
    std::optional<SelectedRichText> selected_rich_text() const;
    MarkCoverage selection_mark_state(const core::InlineMark& mark) const;
    std::optional<SelectionHydrationPlan> selection_hydration_plan() const;
    // The selection's endpoints and the blocks it covers in document order
    // (selected blocks with their subtrees); none when nothing is selected.
    std::optional<MaterializedSelection> materialize_selection() const;

   private:
    // The coordinator's own implementation files (the transaction path, undo
    // and redo) reach the parts through it; see runtime_parts.h.
    friend struct RuntimeParts;

    bool focus_is_current() const;

    DocumentData data_;
    StructureState structure_;
    LayoutState layout_;
    PayloadState payloads_;
    SelectionState selection_;
    HistoryState history_;
};

// The stored-document page policy and the demo document's.
PagePolicy demo_page_policy();

// Each selected position followed by its descendants, in document order.
std::vector<BlockId> selected_subtree_ids(const DocumentRuntime& rt, const std::vector<std::uint64_t>& positions);
// Whether the preview can be applied: finished and with text.
bool ai_preview_ready(const InlineAiPreview& preview);
// After a transaction, for each changed block in order: drops its queued
// measured height (measured for content that is gone) and re-measures it at
// once when it is a resident table, keeping its layout version as it was so
// the re-measure is not a further layout change. Failures are ignored.
void remeasure_changed_tables(DocumentRuntime& rt, const std::vector<BlockId>& changed_blocks);

}  // namespace tovrel::runtime
