// Every refusal of the editor runtime displays the exact text callers (and
// stored diagnostics) have always seen; the table names each alternative
// once with sample data.
#include "tovrel/runtime/runtime_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace tovrel::runtime {
namespace {

namespace re = runtime_error;

struct Case {
  RuntimeError error;
  std::string text;
};

TEST(RuntimeErrorTest, EveryAlternativeDisplaysItsText) {
  using core::SurfaceId;
  const std::vector<Case> cases = {
      {re::MissingBlock{42}, "missing block 42"},
      {re::MissingBlockInIndex{42}, "missing block 42 in index"},
      {re::BlockMissingFromIndex{99}, "block 99 is missing from index"},
      {re::MissingBlockIndex{7}, "missing block index for 7"},
      {re::MissingPayload{2}, "missing payload for block 2"},
      {re::MissingContentVersion{77}, "missing content version for block 77"},
      {re::MissingTextModel{1}, "missing text model for block 1"},
      {re::MissingTableRuntime{5}, "missing table runtime for block 5"},
      {re::PayloadNotHydrated{3}, "payload for block 3 is not hydrated"},
      {re::SelectedPayloadNotHydrated{4}, "selected block payload 4 is not hydrated"},
      {re::AiTargetNotLoaded{9}, "AI target block 9 is not loaded"},
      {re::UnknownSelectionBlock{99}, "UnknownBlock(99)"},
      {re::LocalBlockTransactionWithoutInverse{}, "local block transaction requires inverse operations"},
      {re::LocalStructureTransactionWithoutInverse{}, "local structure transaction requires inverse operations"},
      {re::InsertionCountMismatch{2, 1}, "block insertion carries 2 index records but 1 payloads"},
      {re::NoAdjacentBlockForDelete{}, "no adjacent block for delete"},
      {re::MissingFocusedBlock{}, "missing focused block"},
      {re::FocusedBlockMissingFromIndex{}, "focused block is missing from index"},
      {re::FocusedPayloadNotLoaded{}, "focused payload is not loaded"},
      {re::FocusedTargetMismatch{3, 4}, "focused rich text target mismatch: focused=3 edit=4"},
      {re::SelectionStartMissing{}, "selection start block is missing"},
      {re::SelectionEndMissing{}, "selection end block is missing"},
      {re::SelectionEndPayloadNotLoaded{}, "selection end payload is not loaded"},
      {re::SelectionEndPayloadNotHydrated{}, "selection end payload is not hydrated"},
      {re::CrossBlockNotOrdered{}, "cross-block replacement requires distinct ordered blocks"},
      {re::CrossBlockCountMismatch{}, "cross-block replacement record/payload count mismatch"},
      {re::NotAVideoBlock{}, "video source can only be set on a video block"},
      {re::EphemeralSurfaceTransaction{}, "ephemeral surfaces cannot create document transactions"},
      {re::MissingTableTextSurface{SurfaceId::table_cell(5, 9, 0)},
       "missing table text surface TableCell { block_id: 5, row: 9, column: 0 }"},
      {re::MissingTextSurface{SurfaceId::image_caption(6)}, "missing text surface ImageCaption { block_id: 6 }"},
      {re::PasteRefused{}, "clipboard content was refused by the paste checks"},
      {re::PasteTargetNotText{}, "markdown paste target is not an editable text payload"},
      {re::NoPasteAnchor{}, "document has no paste anchor"},
      {re::PasteAnchorMissing{}, "paste anchor is missing"},
      {re::ClipboardMissingColumn{12}, "columns clipboard is missing referenced column 12"},
      {re::UnsafeClipboardTable{}, "clipboard table exceeds the paste limits or holds an unsafe link"},
      {re::TablePasteRangeOverflow{TableAxis::Row}, "table paste row range overflow"},
      {re::TablePasteRangeOverflow{TableAxis::Column}, "table paste column range overflow"},
      {re::MissingPasteRow{3}, "missing target paste row 3"},
      {re::MissingPasteCell{3, 4}, "missing target paste cell 3:4"},
      {re::MoveSplitsMerge{TableAxis::Column, 0, 2, 0, 0}, "cannot move Column 0 to 2; merged cell at 0:0 would be split"},
      {re::MoveSplitsMerge{TableAxis::Row, 1, 3, 2, 5}, "cannot move Row 1 to 3; merged cell at 2:5 would be split"},
      {re::MoveOutOfBounds{TableAxis::Row, 1, 0, 3}, "table row move out of bounds rows=1 from=0 to=3"},
      {re::MoveOutOfBounds{TableAxis::Column, 2, 4, 0}, "table column move out of bounds cols=2 from=4 to=0"},
      {re::MergedCellBlocksEdit{2, 1}, "cannot structurally edit table with merged cell 2:1"},
      {re::ColumnRangeOutOfBounds{5, 1}, "column range 5+1 out of bounds"},
      {re::ColumnRangeMissingFromRow{5, 2}, "column range 5+2 missing from a table row"},
      {re::ZeroInsertCount{TableAxis::Row}, "table row insert count must be greater than zero"},
      {re::ZeroInsertCount{TableAxis::Column}, "table column insert count must be greater than zero"},
      {re::InsertOutOfBounds{TableAxis::Row, 3, 4}, "table row insert out of bounds rows=3 index=4"},
      {re::InsertOutOfBounds{TableAxis::Column, 2, 5}, "table column insert out of bounds cols=2 index=5"},
      {re::RowInsertRangeOverflow{}, "table row insert range overflow"},
      {re::DeleteOutOfBounds{TableAxis::Column, 3, 7}, "table column delete out of bounds cols=3 index=7"},
      {re::DuplicateOutOfBounds{TableAxis::Row, 3, 3}, "table row duplicate out of bounds rows=3 index=3"},
      {re::DuplicateOutOfBounds{TableAxis::Column, 2, 2}, "table column duplicate out of bounds cols=2 index=2"},
      {re::DeleteLastLine{TableAxis::Row}, "cannot delete the last table row"},
      {re::DeleteLastLine{TableAxis::Column}, "cannot delete the last table column"},
      {re::RowOutOfBounds{4}, "row 4 out of bounds"},
      {re::ColumnOutOfBounds{6}, "column 6 out of bounds"},
      {re::MissingTableColumn{2}, "missing table column 2"},
      {re::MissingTableCellColumn{2}, "missing table cell column 2"},
      {re::InvalidMeasuredHeight{1, -0.5}, "invalid measured height for block 1: -0.5"},
      {re::InvalidMeasuredHeight{1, std::nan("")}, "invalid measured height for block 1: NaN"},
      {re::InvalidMeasuredHeight{1, INFINITY}, "invalid measured height for block 1: inf"},
      {re::ExternalHistoryNeedsHydration{true}, "external undo transaction requires hydration"},
      {re::ExternalHistoryNeedsHydration{false}, "external redo transaction requires hydration"},
      {re::UndoReferenceChanged{}, "undo reference changed while hydrating"},
      {re::InvalidDocumentIndex{{StructureIndexError::Kind::DuplicateBlockId, 7, 0}},
       "document index is valid: DuplicateBlockId(7)"},
      {re::InvalidDemoHeights{height_index_error::InvalidHeight{-2.0}}, "demo heights are valid: invalid block height: -2"},
      {re::InvalidDemoPages{page_layout_error::PageOutOfBounds{1, 1}},
       "demo pages are valid: PageOutOfBounds { page: 1, len: 1 }"},
      {re::InvalidDemoScroll{scroll_target_error::InvalidCoordinate{"viewport_height"}},
       "demo scroll state is valid: InvalidCoordinate(\"viewport_height\")"},
      {re::Height{height_index_error::InvalidHeight{-1.0}}, "invalid block height: -1"},
      {re::Layout{page_layout_error::PageOutOfBounds{1, 1}}, "page index out of bounds: page 1, len 1"},
      {re::Scroll{scroll_target_error::InvalidCoordinate{"global_y"}}, "invalid virtual scroll coordinate: global_y"},
      {re::Scroll{scroll_target_error::UnknownBlock{42}}, "unknown block scroll target: 42"},
      {re::Transaction{transaction_error::OperationPreconditionFailed{0, "block 77 does not exist"}},
       "transaction op #0 precondition failed: block 77 does not exist"},
  };
  std::set<std::size_t> shown;
  for (const auto& c : cases) {
    EXPECT_EQ(display(c.error), c.text);
    shown.insert(c.error.index());
  }
  // A new refusal gets a row here, so its text is pinned as well.
  for (std::size_t i = 0; i < std::variant_size_v<RuntimeError>; ++i) {
    EXPECT_TRUE(shown.contains(i)) << "alternative #" << i << " has no row";
  }
}

}  // namespace
}  // namespace tovrel::runtime
