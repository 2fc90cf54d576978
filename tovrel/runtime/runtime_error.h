// tovrel/runtime/runtime_error.h — why the editor runtime refused a request.
//
// Every fallible DocumentRuntime call (and the free helpers beside it) answers
// `std::expected<T, RuntimeError>`. Each refusal is a named struct carrying its
// data; errors of the runtime's own parts keep their type (`Height`, `Layout`,
// `Scroll`, `Transaction`), and a part's error reported under a context
// ("demo heights are valid: …") is its own alternative holding the inner error.
// The text a caller shows comes from one free `display`:
//   display(runtime_error::MissingPayload{7})          → "missing payload for block 7"
//   display(runtime_error::RowOutOfBounds{4})          → "row 4 out of bounds"
//   display(runtime_error::Transaction{e})             → display(e)
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "tovrel/core/surface_id.h"
#include "tovrel/runtime/height_index.h"
#include "tovrel/runtime/layout_errors.h"
#include "tovrel/runtime/page_layout.h"
#include "tovrel/runtime/structure_index.h"
#include "tovrel/runtime/transaction_types.h"

namespace tovrel::runtime {

// Which way a table edit runs: along rows or along columns.
enum class TableAxis : std::uint8_t { Row, Column };

namespace runtime_error {
// "missing block 7"
struct MissingBlock {
  BlockId block = 0;
  friend bool operator==(const MissingBlock&, const MissingBlock&) = default;
};
// "missing block 7 in index"
struct MissingBlockInIndex {
  BlockId block = 0;
  friend bool operator==(const MissingBlockInIndex&, const MissingBlockInIndex&) = default;
};
// "block 7 is missing from index"
struct BlockMissingFromIndex {
  BlockId block = 0;
  friend bool operator==(const BlockMissingFromIndex&, const BlockMissingFromIndex&) = default;
};
// "missing block index for 7"
struct MissingBlockIndex {
  BlockId block = 0;
  friend bool operator==(const MissingBlockIndex&, const MissingBlockIndex&) = default;
};
// "missing payload for block 7"
struct MissingPayload {
  BlockId block = 0;
  friend bool operator==(const MissingPayload&, const MissingPayload&) = default;
};
// "missing content version for block 7"
struct MissingContentVersion {
  BlockId block = 0;
  friend bool operator==(const MissingContentVersion&, const MissingContentVersion&) = default;
};
// "missing text model for block 7"
struct MissingTextModel {
  BlockId block = 0;
  friend bool operator==(const MissingTextModel&, const MissingTextModel&) = default;
};
// "missing table runtime for block 7"
struct MissingTableRuntime {
  BlockId block = 0;
  friend bool operator==(const MissingTableRuntime&, const MissingTableRuntime&) = default;
};
// "payload for block 7 is not hydrated"
struct PayloadNotHydrated {
  BlockId block = 0;
  friend bool operator==(const PayloadNotHydrated&, const PayloadNotHydrated&) = default;
};
// "selected block payload 7 is not hydrated"
struct SelectedPayloadNotHydrated {
  BlockId block = 0;
  friend bool operator==(const SelectedPayloadNotHydrated&, const SelectedPayloadNotHydrated&) = default;
};
// "AI target block 7 is not loaded"
struct AiTargetNotLoaded {
  BlockId block = 0;
  friend bool operator==(const AiTargetNotLoaded&, const AiTargetNotLoaded&) = default;
};
// "UnknownBlock(7)"
struct UnknownSelectionBlock {
  BlockId block = 0;
  friend bool operator==(const UnknownSelectionBlock&, const UnknownSelectionBlock&) = default;
};
// "local block transaction requires inverse operations"
struct LocalBlockTransactionWithoutInverse {
  friend bool operator==(const LocalBlockTransactionWithoutInverse&,
                         const LocalBlockTransactionWithoutInverse&) = default;
};
// "local structure transaction requires inverse operations"
struct LocalStructureTransactionWithoutInverse {
  friend bool operator==(const LocalStructureTransactionWithoutInverse&,
                         const LocalStructureTransactionWithoutInverse&) = default;
};
// "block insertion carries 2 index records but 1 payloads"
struct InsertionCountMismatch {
  std::uint64_t records = 0;
  std::uint64_t payloads = 0;
  friend bool operator==(const InsertionCountMismatch&, const InsertionCountMismatch&) = default;
};
// "no adjacent block for delete"
struct NoAdjacentBlockForDelete {
  friend bool operator==(const NoAdjacentBlockForDelete&, const NoAdjacentBlockForDelete&) = default;
};
// "missing focused block"
struct MissingFocusedBlock {
  friend bool operator==(const MissingFocusedBlock&, const MissingFocusedBlock&) = default;
};
// "focused block is missing from index"
struct FocusedBlockMissingFromIndex {
  friend bool operator==(const FocusedBlockMissingFromIndex&, const FocusedBlockMissingFromIndex&) = default;
};
// "focused payload is not loaded"
struct FocusedPayloadNotLoaded {
  friend bool operator==(const FocusedPayloadNotLoaded&, const FocusedPayloadNotLoaded&) = default;
};
// "focused rich text target mismatch: focused=1 edit=2"
struct FocusedTargetMismatch {
  BlockId focused = 0;
  BlockId edit = 0;
  friend bool operator==(const FocusedTargetMismatch&, const FocusedTargetMismatch&) = default;
};
// "selection start block is missing"
struct SelectionStartMissing {
  friend bool operator==(const SelectionStartMissing&, const SelectionStartMissing&) = default;
};
// "selection end block is missing"
struct SelectionEndMissing {
  friend bool operator==(const SelectionEndMissing&, const SelectionEndMissing&) = default;
};
// "selection end payload is not loaded"
struct SelectionEndPayloadNotLoaded {
  friend bool operator==(const SelectionEndPayloadNotLoaded&, const SelectionEndPayloadNotLoaded&) = default;
};
// "selection end payload is not hydrated"
struct SelectionEndPayloadNotHydrated {
  friend bool operator==(const SelectionEndPayloadNotHydrated&, const SelectionEndPayloadNotHydrated&) = default;
};
// "cross-block replacement requires distinct ordered blocks"
struct CrossBlockNotOrdered {
  friend bool operator==(const CrossBlockNotOrdered&, const CrossBlockNotOrdered&) = default;
};
// "cross-block replacement record/payload count mismatch"
struct CrossBlockCountMismatch {
  friend bool operator==(const CrossBlockCountMismatch&, const CrossBlockCountMismatch&) = default;
};
// "video source can only be set on a video block"
struct NotAVideoBlock {
  friend bool operator==(const NotAVideoBlock&, const NotAVideoBlock&) = default;
};
// "ephemeral surfaces cannot create document transactions"
struct EphemeralSurfaceTransaction {
  friend bool operator==(const EphemeralSurfaceTransaction&, const EphemeralSurfaceTransaction&) = default;
};
// missing table text surface <debug of the cell surface>
struct MissingTableTextSurface {
  core::SurfaceId surface{};
  friend bool operator==(const MissingTableTextSurface&, const MissingTableTextSurface&) = default;
};
// missing text surface <debug of the surface>
struct MissingTextSurface {
  core::SurfaceId surface{};
  friend bool operator==(const MissingTextSurface&, const MissingTextSurface&) = default;
};
// "clipboard content was refused by the paste checks"
struct PasteRefused {
  friend bool operator==(const PasteRefused&, const PasteRefused&) = default;
};
// "markdown paste target is not an editable text payload"
struct PasteTargetNotText {
  friend bool operator==(const PasteTargetNotText&, const PasteTargetNotText&) = default;
};
// "document has no paste anchor"
struct NoPasteAnchor {
  friend bool operator==(const NoPasteAnchor&, const NoPasteAnchor&) = default;
};
// "paste anchor is missing"
struct PasteAnchorMissing {
  friend bool operator==(const PasteAnchorMissing&, const PasteAnchorMissing&) = default;
};
// "columns clipboard is missing referenced column 7"
struct ClipboardMissingColumn {
  BlockId column = 0;
  friend bool operator==(const ClipboardMissingColumn&, const ClipboardMissingColumn&) = default;
};
// "clipboard table exceeds the paste limits or holds an unsafe link"
struct UnsafeClipboardTable {
  friend bool operator==(const UnsafeClipboardTable&, const UnsafeClipboardTable&) = default;
};
// "table paste row range overflow / table paste column range overflow"
struct TablePasteRangeOverflow {
  TableAxis axis = TableAxis::Row;
  friend bool operator==(const TablePasteRangeOverflow&, const TablePasteRangeOverflow&) = default;
};
// "missing target paste row 3"
struct MissingPasteRow {
  std::uint64_t row = 0;
  friend bool operator==(const MissingPasteRow&, const MissingPasteRow&) = default;
};
// "missing target paste cell 3:4"
struct MissingPasteCell {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  friend bool operator==(const MissingPasteCell&, const MissingPasteCell&) = default;
};
// "cannot move Column 0 to 2; merged cell at 0:0 would be split"
struct MoveSplitsMerge {
  TableAxis axis = TableAxis::Row;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  friend bool operator==(const MoveSplitsMerge&, const MoveSplitsMerge&) = default;
};
// "table row move out of bounds rows=1 from=0 to=3"
struct MoveOutOfBounds {
  TableAxis axis = TableAxis::Row;
  std::uint64_t len = 0;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  friend bool operator==(const MoveOutOfBounds&, const MoveOutOfBounds&) = default;
};
// "cannot structurally edit table with merged cell 2:1"
struct MergedCellBlocksEdit {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  friend bool operator==(const MergedCellBlocksEdit&, const MergedCellBlocksEdit&) = default;
};
// "column range 5+1 out of bounds"
struct ColumnRangeOutOfBounds {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ColumnRangeOutOfBounds&, const ColumnRangeOutOfBounds&) = default;
};
// "column range 5+1 missing from a table row"
struct ColumnRangeMissingFromRow {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ColumnRangeMissingFromRow&, const ColumnRangeMissingFromRow&) = default;
};
// "table row insert count must be greater than zero"
struct ZeroInsertCount {
  TableAxis axis = TableAxis::Row;
  friend bool operator==(const ZeroInsertCount&, const ZeroInsertCount&) = default;
};
// "table row insert out of bounds rows=3 index=4"
struct InsertOutOfBounds {
  TableAxis axis = TableAxis::Row;
  std::uint64_t len = 0;
  std::uint64_t index = 0;
  friend bool operator==(const InsertOutOfBounds&, const InsertOutOfBounds&) = default;
};
// "table row insert range overflow"
struct RowInsertRangeOverflow {
  friend bool operator==(const RowInsertRangeOverflow&, const RowInsertRangeOverflow&) = default;
};
// "table column delete out of bounds cols=3 index=4"
struct DeleteOutOfBounds {
  TableAxis axis = TableAxis::Row;
  std::uint64_t len = 0;
  std::uint64_t index = 0;
  friend bool operator==(const DeleteOutOfBounds&, const DeleteOutOfBounds&) = default;
};
// "table row duplicate out of bounds rows=3 index=4"
struct DuplicateOutOfBounds {
  TableAxis axis = TableAxis::Row;
  std::uint64_t len = 0;
  std::uint64_t index = 0;
  friend bool operator==(const DuplicateOutOfBounds&, const DuplicateOutOfBounds&) = default;
};
// "cannot delete the last table row"
struct DeleteLastLine {
  TableAxis axis = TableAxis::Row;
  friend bool operator==(const DeleteLastLine&, const DeleteLastLine&) = default;
};
// "row 4 out of bounds"
struct RowOutOfBounds {
  std::uint64_t row = 0;
  friend bool operator==(const RowOutOfBounds&, const RowOutOfBounds&) = default;
};
// "column 4 out of bounds"
struct ColumnOutOfBounds {
  std::uint64_t column = 0;
  friend bool operator==(const ColumnOutOfBounds&, const ColumnOutOfBounds&) = default;
};
// "missing table column 4"
struct MissingTableColumn {
  std::uint64_t column = 0;
  friend bool operator==(const MissingTableColumn&, const MissingTableColumn&) = default;
};
// "missing table cell column 4"
struct MissingTableCellColumn {
  std::uint64_t column = 0;
  friend bool operator==(const MissingTableCellColumn&, const MissingTableCellColumn&) = default;
};
// "invalid measured height for block 1: -0.5"
struct InvalidMeasuredHeight {
  BlockId block = 0;
  double height = 0.0;
  friend bool operator==(const InvalidMeasuredHeight&, const InvalidMeasuredHeight&) = default;
};
// "external undo transaction requires hydration"
struct ExternalHistoryNeedsHydration {
  bool undo = false;
  friend bool operator==(const ExternalHistoryNeedsHydration&, const ExternalHistoryNeedsHydration&) = default;
};
// "undo reference changed while hydrating"
struct UndoReferenceChanged {
  friend bool operator==(const UndoReferenceChanged&, const UndoReferenceChanged&) = default;
};
// "document index is valid: DuplicateBlockId(7)"
struct InvalidDocumentIndex {
  StructureIndexError error{};
  friend bool operator==(const InvalidDocumentIndex&, const InvalidDocumentIndex&) = default;
};
// "demo heights are valid: invalid block height: -2"
struct InvalidDemoHeights {
  HeightIndexError error{};
  friend bool operator==(const InvalidDemoHeights&, const InvalidDemoHeights&) = default;
};
// demo pages are valid: <debug_string of the page error>
struct InvalidDemoPages {
  PageLayoutError error{};
  friend bool operator==(const InvalidDemoPages&, const InvalidDemoPages&) = default;
};
// "demo scroll state is valid: InvalidCoordinate("viewport_height")"
struct InvalidDemoScroll {
  ScrollTargetError error{};
  friend bool operator==(const InvalidDemoScroll&, const InvalidDemoScroll&) = default;
};
// the height index's own text
struct Height {
  HeightIndexError error{};
  friend bool operator==(const Height&, const Height&) = default;
};
// the page layout's own text
struct Layout {
  PageLayoutError error{};
  friend bool operator==(const Layout&, const Layout&) = default;
};
// the scroll model's own text
struct Scroll {
  ScrollTargetError error{};
  friend bool operator==(const Scroll&, const Scroll&) = default;
};
// the transaction's own text
struct Transaction {
  TransactionError error{};
  friend bool operator==(const Transaction&, const Transaction&) = default;
};
}  // namespace runtime_error

using RuntimeError = std::variant<
    runtime_error::MissingBlock, runtime_error::MissingBlockInIndex, runtime_error::BlockMissingFromIndex,
    runtime_error::MissingBlockIndex, runtime_error::MissingPayload, runtime_error::MissingContentVersion,
    runtime_error::MissingTextModel, runtime_error::MissingTableRuntime, runtime_error::PayloadNotHydrated,
    runtime_error::SelectedPayloadNotHydrated, runtime_error::AiTargetNotLoaded, runtime_error::UnknownSelectionBlock,
    runtime_error::LocalBlockTransactionWithoutInverse, runtime_error::LocalStructureTransactionWithoutInverse,
    runtime_error::InsertionCountMismatch, runtime_error::NoAdjacentBlockForDelete, runtime_error::MissingFocusedBlock,
    runtime_error::FocusedBlockMissingFromIndex, runtime_error::FocusedPayloadNotLoaded,
    runtime_error::FocusedTargetMismatch, runtime_error::SelectionStartMissing, runtime_error::SelectionEndMissing,
    runtime_error::SelectionEndPayloadNotLoaded, runtime_error::SelectionEndPayloadNotHydrated,
    runtime_error::CrossBlockNotOrdered, runtime_error::CrossBlockCountMismatch, runtime_error::NotAVideoBlock,
    runtime_error::EphemeralSurfaceTransaction, runtime_error::MissingTableTextSurface,
    runtime_error::MissingTextSurface, runtime_error::PasteRefused, runtime_error::PasteTargetNotText,
    runtime_error::NoPasteAnchor, runtime_error::PasteAnchorMissing, runtime_error::ClipboardMissingColumn,
    runtime_error::UnsafeClipboardTable, runtime_error::TablePasteRangeOverflow, runtime_error::MissingPasteRow,
    runtime_error::MissingPasteCell, runtime_error::MoveSplitsMerge, runtime_error::MoveOutOfBounds,
    runtime_error::MergedCellBlocksEdit, runtime_error::ColumnRangeOutOfBounds,
    runtime_error::ColumnRangeMissingFromRow, runtime_error::ZeroInsertCount, runtime_error::InsertOutOfBounds,
    runtime_error::RowInsertRangeOverflow, runtime_error::DeleteOutOfBounds, runtime_error::DuplicateOutOfBounds,
    runtime_error::DeleteLastLine, runtime_error::RowOutOfBounds, runtime_error::ColumnOutOfBounds,
    runtime_error::MissingTableColumn, runtime_error::MissingTableCellColumn, runtime_error::InvalidMeasuredHeight,
    runtime_error::ExternalHistoryNeedsHydration, runtime_error::UndoReferenceChanged,
    runtime_error::InvalidDocumentIndex, runtime_error::InvalidDemoHeights, runtime_error::InvalidDemoPages,
    runtime_error::InvalidDemoScroll, runtime_error::Height, runtime_error::Layout, runtime_error::Scroll,
    runtime_error::Transaction>;

std::string display(const RuntimeError& e);

}  // namespace tovrel::runtime
