// tovrel/runtime/selection_queries.h — the selection as endpoints, the rich
// text under it, and the payloads it needs before it can be materialised.
//
// The runtime keeps several selection states side by side (document
// selection, selected blocks, the focused table cell's text selection, the
// focused block's own selection); these records give one answer for them.
//
//   auto span = rt.selection_block_span();            // (anchor, focus) or none
//   auto rich = rt.selected_rich_text();               // text + cut spans, or none
//   rt.selection_mark_state(core::InlineMark::bold()); // Absent / All / Mixed
//   if (auto plan = rt.selection_hydration_plan()) load(plan->missing_blocks);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovrel/core/inline_span.h"
#include "tovrel/core/surface_id.h"
#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

// A position in the text of one table cell.
struct TableCellTextPosition {
  BlockId block_id = 0;
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  std::uint64_t offset = 0;
  friend bool operator==(const TableCellTextPosition&, const TableCellTextPosition&) = default;
};
// A whole selected block.
struct SelectedBlockEnd {
  BlockId block_id = 0;
  friend bool operator==(const SelectedBlockEnd&, const SelectedBlockEnd&) = default;
};
// One end of the selection: Text, TableCellText or Block.
using SelectionEndpoint = std::variant<core::TextPosition, TableCellTextPosition, SelectedBlockEnd>;
using SelectionSpan = std::pair<SelectionEndpoint, SelectionEndpoint>;  // (anchor, focus)

struct SelectedRichText {
  std::string text;
  std::vector<core::InlineSpan> spans;  // cut at the selection's ends
  friend bool operator==(const SelectedRichText&, const SelectedRichText&) = default;
};

enum class MarkCoverage : std::uint8_t { Absent, All, Mixed };

// The selection with the blocks it covers, in document order (selected blocks
// with their subtrees).
struct MaterializedSelection {
  SelectionSpan span;
  std::vector<BlockId> block_ids;
  friend bool operator==(const MaterializedSelection&, const MaterializedSelection&) = default;
};

// What must be loaded before the selection can be materialised; the session
// materialises again only while document, structure version and payload
// request generation still match.
struct SelectionHydrationPlan {
  MaterializedSelection selection;
  std::vector<BlockId> missing_blocks;  // covered, not resident, in materialised order
  std::uint64_t document_id = 0;
  std::uint64_t structure_version = 0;
  std::uint64_t payload_request_generation = 0;
  friend bool operator==(const SelectionHydrationPlan&, const SelectionHydrationPlan&) = default;
};

}  // namespace tovrel::runtime
