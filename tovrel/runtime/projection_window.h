// tovrel/runtime/projection_window.h — one window of visible blocks, as the view gets it.
//
// Everything the view needs to lay out and paint a window of blocks: kind,
// payload or placeholder, heights, list and toggle markers, caret, IME
// composition, selection, table geometry and attributes, plus the heights
// above and below the window. Resident records and tables are shared, never
// copied, unless a table must show a composition.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tovrel/core/block_attrs.h"
#include "tovrel/runtime/list_projection.h"
#include "tovrel/runtime/residency.h"
#include "tovrel/runtime/runtime_state.h"
#include "tovrel/runtime/table_layout.h"

namespace tovrel::runtime {

namespace render_window_error {
struct LengthMismatch {
  std::uint64_t block_range_len = 0;
  std::uint64_t block_ids_len = 0;
  std::uint64_t local_heights_len = 0;
  friend bool operator==(const LengthMismatch&, const LengthMismatch&) = default;
};
struct NotPlaceholder {
  friend bool operator==(const NotPlaceholder&, const NotPlaceholder&) = default;
};
struct ReplacementIsPlaceholder {
  friend bool operator==(const ReplacementIsPlaceholder&, const ReplacementIsPlaceholder&) = default;
};
struct PageOutOfBounds {
  std::uint64_t page = 0;
  std::uint64_t len = 0;
  friend bool operator==(const PageOutOfBounds&, const PageOutOfBounds&) = default;
};
}  // namespace render_window_error
using RenderWindowError =
    std::variant<render_window_error::LengthMismatch, render_window_error::NotPlaceholder,
                 render_window_error::ReplacementIsPlaceholder, render_window_error::PageOutOfBounds>;

struct RenderWindow {
  bool placeholder = false;
  std::uint64_t block_count = 0;
  std::uint64_t local_height_count = 0;
  std::vector<double> local_heights;
  std::vector<std::uint8_t> local_states;
  std::vector<double> local_tree;  // Fenwick prefix array, n + 1 slots
  std::unordered_map<BlockId, std::pair<BlockId, std::uint32_t>> block_lookup;
  double local_total() const;
  // One placeholder row of `height`, which the caller has checked is finite
  // and not negative (anything else stops the program).
  static RenderWindow with_placeholder(double height);
};

struct BlockMarker {
  std::uint8_t tag = 0;
  std::uint8_t detail = 0;
  std::uint64_t value = 0;
  friend bool operator==(const BlockMarker&, const BlockMarker&) = default;
};

struct BlockSelectionSpan {
  bool whole = false;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const BlockSelectionSpan&, const BlockSelectionSpan&) = default;
};

struct ProjectedTableCell {
  std::uint64_t row = 0, col = 0;
  std::optional<std::string> background;
  std::uint64_t row_span = 1, col_span = 1;
  float x = 0, y = 0, width = 0, height = 0;
  bool header = false;
  std::uint8_t align = 0;
};

enum class TableSource : std::uint8_t { Record = 0, Runtime = 1, None = 2 };

struct ProjectedBlock {
  ListProjectionEntry list;
  BlockMarker marker;
  bool has_hidden_descendants = false;
  bool folded = false;
  core::BlockLayoutMeta layout;
  std::optional<std::uint64_t> caret_offset;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> composition_range;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> focused_cell;
  std::optional<std::uint64_t> focused_cell_offset;
  std::optional<BlockSelectionSpan> selection;
  TableSource payload_source = TableSource::None;
  std::shared_ptr<const core::TablePayload> table;
  std::optional<TableLayout> table_layout;
  std::vector<ProjectedTableCell> table_cells;
  bool table_focus = false;
  std::uint8_t table_focus_bit = 2;
  float table_value = 0.0f;
  SharedResidentPayload payload;  // null: placeholder
  double placeholder_height = 32.0;
  core::BlockAttrs attrs;
  core::RichBlockKind kind;
  BlockId block_id = 0;
  std::uint64_t visible_index = 0;
  std::uint16_t depth = 0;
  bool selected_block = false;
  bool in_block_selection = false;
  bool focused = false;
  bool touched = false;
  bool placeholder = false;
  std::uint8_t caret_affinity = 2;
};

struct ProjectionWindow {
  ScrollState scroll;
  bool placeholder = false;       // content: blocks, or one placeholder of placeholder_height
  double placeholder_height = 0.0;
  RenderWindow render_window;
  std::uint64_t core_start = 0, core_end = 0;
  std::uint64_t window_start = 0, window_end = 0;
  std::optional<InlineAiPreview> inline_ai_preview;
  std::vector<ProjectedBlock> blocks;
  std::uint8_t mode = 0;
  std::uint64_t block_count = 0;
  std::uint64_t touched_count = 0;
  std::uint8_t height_change = 0;
  std::optional<std::vector<std::pair<BlockId, std::string>>> missing_reasons;
  std::uint64_t document_id = 0;
  std::uint64_t generation = 0;
  double height_above = 0.0;
  double height_below = 0.0;
  double bottom_padding = 0.0;
  std::uint64_t visible_count = 0;
  bool all_resident = false;
};

}  // namespace tovrel::runtime
