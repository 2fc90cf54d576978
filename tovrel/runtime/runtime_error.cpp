#include "tovrel/runtime/runtime_error.h"

#include <fmt/format.h>

#include "platform/base/debug_format.h"
#include "tovrel/core/debug_render.h"

namespace tovrel::runtime {
namespace {

namespace re = runtime_error;

const char* row_or_column(TableAxis axis) { return axis == TableAxis::Row ? "row" : "column"; }
const char* rows_or_cols(TableAxis axis) { return axis == TableAxis::Row ? "rows" : "cols"; }

std::string text(const re::MissingBlock& e) { return fmt::format("missing block {}", e.block); }
std::string text(const re::MissingBlockInIndex& e) { return fmt::format("missing block {} in index", e.block); }
std::string text(const re::BlockMissingFromIndex& e) { return fmt::format("block {} is missing from index", e.block); }
std::string text(const re::MissingBlockIndex& e) { return fmt::format("missing block index for {}", e.block); }
std::string text(const re::MissingPayload& e) { return fmt::format("missing payload for block {}", e.block); }
std::string text(const re::MissingContentVersion& e) {
  return fmt::format("missing content version for block {}", e.block);
}
std::string text(const re::MissingTextModel& e) { return fmt::format("missing text model for block {}", e.block); }
std::string text(const re::MissingTableRuntime& e) { return fmt::format("missing table runtime for block {}", e.block); }
std::string text(const re::PayloadNotHydrated& e) { return fmt::format("payload for block {} is not hydrated", e.block); }
std::string text(const re::SelectedPayloadNotHydrated& e) {
  return fmt::format("selected block payload {} is not hydrated", e.block);
}
std::string text(const re::AiTargetNotLoaded& e) { return fmt::format("AI target block {} is not loaded", e.block); }
// The selection's own debug form of an endpoint it cannot place.
std::string text(const re::UnknownSelectionBlock& e) { return fmt::format("UnknownBlock({})", e.block); }
std::string text(const re::LocalBlockTransactionWithoutInverse&) {
  return "local block transaction requires inverse operations";
}
std::string text(const re::LocalStructureTransactionWithoutInverse&) {
  return "local structure transaction requires inverse operations";
}
std::string text(const re::InsertionCountMismatch& e) {
  return fmt::format("block insertion carries {} index records but {} payloads", e.records, e.payloads);
}
std::string text(const re::NoAdjacentBlockForDelete&) { return "no adjacent block for delete"; }
std::string text(const re::MissingFocusedBlock&) { return "missing focused block"; }
std::string text(const re::FocusedBlockMissingFromIndex&) { return "focused block is missing from index"; }
std::string text(const re::FocusedPayloadNotLoaded&) { return "focused payload is not loaded"; }
std::string text(const re::FocusedTargetMismatch& e) {
  return fmt::format("focused rich text target mismatch: focused={} edit={}", e.focused, e.edit);
}
std::string text(const re::SelectionStartMissing&) { return "selection start block is missing"; }
std::string text(const re::SelectionEndMissing&) { return "selection end block is missing"; }
std::string text(const re::SelectionEndPayloadNotLoaded&) { return "selection end payload is not loaded"; }
std::string text(const re::SelectionEndPayloadNotHydrated&) { return "selection end payload is not hydrated"; }
std::string text(const re::CrossBlockNotOrdered&) { return "cross-block replacement requires distinct ordered blocks"; }
std::string text(const re::CrossBlockCountMismatch&) { return "cross-block replacement record/payload count mismatch"; }
std::string text(const re::NotAVideoBlock&) { return "video source can only be set on a video block"; }
std::string text(const re::EphemeralSurfaceTransaction&) { return "ephemeral surfaces cannot create document transactions"; }
std::string text(const re::MissingTableTextSurface& e) {
  return fmt::format("missing table text surface {}", platform::base::debug(e.surface));
}
std::string text(const re::MissingTextSurface& e) {
  return fmt::format("missing text surface {}", platform::base::debug(e.surface));
}
std::string text(const re::PasteRefused&) { return "clipboard content was refused by the paste checks"; }
std::string text(const re::PasteTargetNotText&) { return "markdown paste target is not an editable text payload"; }
std::string text(const re::NoPasteAnchor&) { return "document has no paste anchor"; }
std::string text(const re::PasteAnchorMissing&) { return "paste anchor is missing"; }
std::string text(const re::ClipboardMissingColumn& e) {
  return fmt::format("columns clipboard is missing referenced column {}", e.column);
}
std::string text(const re::UnsafeClipboardTable&) {
  return "clipboard table exceeds the paste limits or holds an unsafe link";
}
std::string text(const re::TablePasteRangeOverflow& e) {
  return fmt::format("table paste {} range overflow", row_or_column(e.axis));
}
std::string text(const re::MissingPasteRow& e) { return fmt::format("missing target paste row {}", e.row); }
std::string text(const re::MissingPasteCell& e) {
  return fmt::format("missing target paste cell {}:{}", e.row, e.column);
}
std::string text(const re::MoveSplitsMerge& e) {
  return fmt::format("cannot move {} {} to {}; merged cell at {}:{} would be split",
                     e.axis == TableAxis::Column ? "Column" : "Row", e.from, e.to, e.row, e.column);
}
std::string text(const re::MoveOutOfBounds& e) {
  return fmt::format("table {} move out of bounds {}={} from={} to={}", row_or_column(e.axis), rows_or_cols(e.axis),
                     e.len, e.from, e.to);
}
std::string text(const re::MergedCellBlocksEdit& e) {
  return fmt::format("cannot structurally edit table with merged cell {}:{}", e.row, e.column);
}
std::string text(const re::ColumnRangeOutOfBounds& e) {
  return fmt::format("column range {}+{} out of bounds", e.start, e.count);
}
std::string text(const re::ColumnRangeMissingFromRow& e) {
  return fmt::format("column range {}+{} missing from a table row", e.start, e.count);
}
std::string text(const re::ZeroInsertCount& e) {
  return fmt::format("table {} insert count must be greater than zero", row_or_column(e.axis));
}
std::string text(const re::InsertOutOfBounds& e) {
  return fmt::format("table {} insert out of bounds {}={} index={}", row_or_column(e.axis), rows_or_cols(e.axis),
                     e.len, e.index);
}
std::string text(const re::RowInsertRangeOverflow&) { return "table row insert range overflow"; }
std::string text(const re::DeleteOutOfBounds& e) {
  return fmt::format("table {} delete out of bounds {}={} index={}", row_or_column(e.axis), rows_or_cols(e.axis),
                     e.len, e.index);
}
std::string text(const re::DuplicateOutOfBounds& e) {
  return fmt::format("table {} duplicate out of bounds {}={} index={}", row_or_column(e.axis), rows_or_cols(e.axis),
                     e.len, e.index);
}
std::string text(const re::DeleteLastLine& e) { return fmt::format("cannot delete the last table {}", row_or_column(e.axis)); }
std::string text(const re::RowOutOfBounds& e) { return fmt::format("row {} out of bounds", e.row); }
std::string text(const re::ColumnOutOfBounds& e) { return fmt::format("column {} out of bounds", e.column); }
std::string text(const re::MissingTableColumn& e) { return fmt::format("missing table column {}", e.column); }
std::string text(const re::MissingTableCellColumn& e) { return fmt::format("missing table cell column {}", e.column); }
std::string text(const re::InvalidMeasuredHeight& e) {
  return fmt::format("invalid measured height for block {}: {}", e.block, platform::base::display_float(e.height));
}
std::string text(const re::ExternalHistoryNeedsHydration& e) {
  return e.undo ? "external undo transaction requires hydration" : "external redo transaction requires hydration";
}
std::string text(const re::UndoReferenceChanged&) { return "undo reference changed while hydrating"; }
std::string text(const re::InvalidDocumentIndex& e) { return "document index is valid: " + e.error.debug(); }
std::string text(const re::InvalidDemoHeights& e) { return "demo heights are valid: " + display(e.error); }
std::string text(const re::InvalidDemoPages& e) { return "demo pages are valid: " + debug_string(e.error); }
std::string text(const re::InvalidDemoScroll& e) { return "demo scroll state is valid: " + debug_string(e.error); }
std::string text(const re::Height& e) { return display(e.error); }
std::string text(const re::Layout& e) { return display(e.error); }
std::string text(const re::Scroll& e) { return display(e.error); }
std::string text(const re::Transaction& e) { return display(e.error); }

}  // namespace

std::string display(const RuntimeError& e) {
  return std::visit([](const auto& alt) { return text(alt); }, e);
}

}  // namespace tovrel::runtime
