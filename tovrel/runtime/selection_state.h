// tovrel/runtime/selection_state.h — selection, focus and the editing session.
//
// The document selection and selected blocks, the focused block and range,
// the editing session with its caret, the IME composition, the focused table
// cell, the cached caret, typing marks, caret anchors and the pending
// inline-AI preview. Owned by DocumentRuntime and driven by the editor
// session; it refers to blocks by id only and never reads the structure or
// the payloads itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/runtime/runtime_state.h"

namespace tovrel::runtime {

class SelectionState {
 public:
  using OffsetRange = std::pair<std::uint64_t, std::uint64_t>;

  const std::optional<core::DocumentSelection>& document_selection() const { return document_selection_; }
  const std::set<BlockId>& selected_blocks() const { return selected_blocks_; }
  const std::optional<BlockId>& focused_block() const { return focused_block_; }
  std::uint64_t focused_content_version() const { return focused_content_version_; }
  const std::optional<OffsetRange>& focused_range() const { return focused_range_; }
  const std::optional<EditingSession>& editing_session() const { return editing_session_; }
  const std::optional<CompositionState>& composition() const { return composition_; }
  const std::optional<TableCellFocus>& table_cell_focus() const { return table_cell_focus_; }
  const std::optional<OffsetRange>& table_cell_text_selection() const { return table_cell_text_selection_; }
  const CachedCaret& cached_caret() const { return cached_caret_; }
  const std::optional<TypingMarks>& typing_marks() const { return typing_marks_; }
  const std::optional<OffsetRange>& selection_anchor() const { return selection_anchor_; }
  const std::array<std::optional<std::uint64_t>, 2>& pending_caret_anchors() const { return pending_caret_anchors_; }
  const std::optional<InlineAiPreview>& ai_preview() const { return ai_preview_; }

  // ---- focus and caret (selection_state.cpp) ----
  // Focuses the block's own text with a collapsed caret at `at` (already
  // snapped): a new session when there was none, the composition dropped when
  // the surface changes, every text and cell selection cleared.
  void focus_block(BlockId id, std::uint64_t content_version, std::uint64_t at);
  // The focused block keeps its text surface with a collapsed caret at
  // `text_len` (its content was replaced in place).
  void refocus_block_at_end(BlockId id, std::uint64_t content_version, std::uint64_t text_len);
  // Moves the caret of the focused block `id` in `text` to `offset`
  // (extend: moves the selection's focus); answers whether the caret or the
  // selection changed. The caller has checked that `id` is focused in a session.
  bool move_caret(BlockId id, std::string_view text, std::uint64_t offset, bool extend);
  // Collapses the session's caret at `offset`, on `surface` when one is given.
  void collapse_session_caret(const std::optional<core::SurfaceId>& surface, std::uint64_t offset);
  // Puts the session's range back as an undo step recorded it.
  void restore_session_range(const std::optional<core::SurfaceId>& surface, std::uint64_t start, std::uint64_t end,
                             bool backward);
  void set_focused_content_version(std::uint64_t version) { focused_content_version_ = version; }
  // Replace the focus or the session record as they are (a restored session,
  // a test's setup); the operations above keep their generations instead.
  void set_focused_block(std::optional<BlockId> id) { focused_block_ = id; }
  void set_editing_session(std::optional<EditingSession> session) { editing_session_ = std::move(session); }
  void set_focused_range(std::optional<OffsetRange> range) { focused_range_ = range; }
  void set_composition(std::optional<CompositionState> composition) { composition_ = std::move(composition); }
  // Drops focus, cell focus and selection endpoints on blocks `exists` no
  // longer finds (after a transaction deleted them).
  template <class Exists>
  void drop_dangling(Exists exists);

  // ---- selection ----
  void set_document_selection(std::optional<core::DocumentSelection> selection) {
    document_selection_ = std::move(selection);
  }
  void set_selected_blocks(std::set<BlockId> blocks) { selected_blocks_ = std::move(blocks); }
  void clear_selected_blocks() { selected_blocks_.clear(); }
  // The document selection, the focused range and the extension anchor go.
  void clear_text_selection() {
    document_selection_.reset();
    focused_range_.reset();
    selection_anchor_.reset();
  }

  // ---- table cells ----
  void set_table_cell_focus(std::optional<TableCellFocus> focus) { table_cell_focus_ = focus; }
  void set_table_cell_text_selection(std::optional<OffsetRange> range) { table_cell_text_selection_ = range; }
  // A collapsed caret at `offset` in the focused cell (marked placed).
  void place_table_cell_caret(std::uint64_t offset);

  // ---- pending caret state ----
  void clear_caret_anchors() { pending_caret_anchors_ = {}; }
  void set_caret_anchors(const std::array<std::optional<std::uint64_t>, 2>& anchors) {
    pending_caret_anchors_ = anchors;
  }
  void set_typing_marks(std::optional<TypingMarks> marks) { typing_marks_ = std::move(marks); }
  void clear_typing_marks() { typing_marks_.reset(); }
  void set_cached_caret(const CachedCaret& caret) { cached_caret_ = caret; }
  void set_ai_preview(std::optional<InlineAiPreview> preview) { ai_preview_ = std::move(preview); }

 private:
  // The session moves to `surface`: its target generation moves on and a
  // composition on the old surface ends.
  void retarget(EditingSession& session, const core::SurfaceId& surface);

  std::optional<core::DocumentSelection> document_selection_;
  std::set<BlockId> selected_blocks_;
  std::optional<BlockId> focused_block_;
  std::uint64_t focused_content_version_ = 0;
  std::optional<OffsetRange> focused_range_;
  std::optional<EditingSession> editing_session_;
  std::optional<CompositionState> composition_;
  std::optional<TableCellFocus> table_cell_focus_;
  std::optional<OffsetRange> table_cell_text_selection_;
  CachedCaret cached_caret_;
  std::optional<TypingMarks> typing_marks_;
  // The extended-selection anchor placed by caret moves (anchor, focus offsets).
  std::optional<OffsetRange> selection_anchor_;
  // Caret anchors pending from earlier moves (kept by the text-editing paths);
  // placing the caret directly drops both.
  std::array<std::optional<std::uint64_t>, 2> pending_caret_anchors_;
  std::optional<InlineAiPreview> ai_preview_;
};

template <class Exists>
void SelectionState::drop_dangling(Exists exists) {
  if (editing_session_ && focused_block_ && !exists(*focused_block_)) {
    editing_session_.reset();
    composition_.reset();
  }
  if (table_cell_focus_ && !exists(table_cell_focus_->block_id)) table_cell_focus_.reset();
  if (document_selection_ &&
      (!exists(document_selection_->anchor.block_id) || !exists(document_selection_->focus.block_id))) {
    document_selection_.reset();
  }
}

}  // namespace tovrel::runtime
