// Pasting a copied table over the cells of the edited table: the target grows
// to hold the copied block, merges the paste would cut are dissolved, and the
// result replaces the table's payload in one undoable transaction.
#include <algorithm>
#include <set>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "tovrel/core/clipboard_selection.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

namespace {

std::uint64_t width_of(const core::TablePayload& t) { return t.column_count(); }

void grow(core::TablePayload& t, std::uint64_t rows, std::uint64_t cols) {
  while (t.rows.size() < rows) {
    core::TableRowPayload row;
    row.cells.resize(std::max(width_of(t), cols));
    t.rows.push_back(std::move(row));
  }
  while (t.columns.size() < cols) t.columns.push_back(core::TableColumnPayload{});
  for (auto& row : t.rows)
    if (row.cells.size() < cols) row.cells.resize(cols);
  t.normalize_grid();
}

// The origin of the merge region a cell belongs to, and that region's extent.
struct Region {
  std::uint64_t row, col, rows, cols;
};
Region region_of(const core::TablePayload& t, std::uint64_t r, std::uint64_t c) {
  const auto& m = t.rows[r].cells[c].merge;
  using K = core::TableCellMerge::Kind;
  if (m.kind == K::Covered) {
    const auto orow = m.origin_row(), ocol = m.origin_col();
    if (orow < t.rows.size() && ocol < t.rows[orow].cells.size() && t.rows[orow].cells[ocol].merge.kind == K::Origin) {
      const auto& o = t.rows[orow].cells[ocol].merge;
      return {orow, ocol, std::max<std::uint64_t>(1, o.row_span()), std::max<std::uint64_t>(1, o.col_span())};
    }
    return {orow, ocol, 1, 1};
  }
  if (m.kind == K::Origin) return {r, c, std::max<std::uint64_t>(1, m.row_span()), std::max<std::uint64_t>(1, m.col_span())};
  return {r, c, 1, 1};
}

void dissolve_cut_merges(core::TablePayload& t, std::uint64_t r0, std::uint64_t c0, std::uint64_t n, std::uint64_t w) {
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<Region> regions;
  for (std::uint64_t r = 0; r < t.rows.size(); ++r)
    for (std::uint64_t c = 0; c < t.rows[r].cells.size(); ++c) {
      const Region g = region_of(t, r, c);
      const bool meets = g.row < r0 + n && r0 < g.row + g.rows && g.col < c0 + w && c0 < g.col + g.cols;
      if (meets && seen.insert({g.row, g.col}).second) regions.push_back(g);
    }
  for (const auto& g : regions)
    for (std::uint64_t r = g.row; r < std::min<std::uint64_t>(g.row + g.rows, t.rows.size()); ++r)
      for (std::uint64_t c = g.col; c < std::min<std::uint64_t>(g.col + g.cols, t.rows[r].cells.size()); ++c)
        t.rows[r].cells[c].merge = core::TableCellMerge::unmerged();
}

}  // namespace

PasteOutcome DocumentRuntime::paste_table_into_cells(const TableClipboard& clipboard) {
  if (!selection_.table_cell_focus()) return false;
  const BlockId block = selection_.table_cell_focus()->block_id;
  auto rt = data_.table_runtimes().find(block);
  if (rt == data_.table_runtimes().end())
    return std::unexpected(fmt::format("missing table runtime for block {}", block));
  // Pasted content comes from outside: it passes the clipboard's limits and
  // link checks before any of it is laid out or installed.
  core::ClipboardCounts counts;
  if (!core::table_within_clipboard_limits(clipboard.table, counts))
    return std::unexpected(std::string("clipboard table exceeds the paste limits or holds an unsafe link"));
  const auto& current = *rt->second->payload;
  const std::uint64_t n = clipboard.table.rows.size();
  const std::uint64_t w = width_of(clipboard.table);
  if (n == 0 || w == 0) return false;
  const std::uint64_t r0 = selection_.table_cell_focus()->row, c0 = selection_.table_cell_focus()->column;
  if (r0 > UINT64_MAX - (n - 1)) return std::unexpected(std::string("table paste row range overflow"));
  if (c0 > UINT64_MAX - (w - 1))
    return std::unexpected(std::string("table paste column range overflow"));

  core::TablePayload next = current;
  next.normalize_grid();
  // The grown grid stays within the clipboard's cell limit (checked before
  // growing, so a far-off cell cannot make the table explode in memory).
  const std::uint64_t rows_after = std::max<std::uint64_t>(next.rows.size(), saturating_add<std::uint64_t>(r0, n));
  const std::uint64_t cols_after = std::max<std::uint64_t>(width_of(next), saturating_add<std::uint64_t>(c0, w));
  if (platform::base::saturating_mul<std::uint64_t>(rows_after, cols_after) > core::kClipboardMaxCells)
    return std::unexpected(std::string("clipboard table exceeds the paste limits or holds an unsafe link"));
  grow(next, r0 + n, c0 + w);
  dissolve_cut_merges(next, r0, c0, n, w);

  core::TablePayload copied = clipboard.table;
  copied.normalize_grid();
  for (std::uint64_t j = 0; j < copied.columns.size() && c0 + j < next.columns.size(); ++j)
    next.columns[c0 + j] = copied.columns[j];
  for (std::uint64_t i = 0; i < copied.rows.size(); ++i) {
    if (r0 + i >= next.rows.size()) return std::unexpected(fmt::format("missing target paste row {}", r0 + i));
    auto& target_row = next.rows[r0 + i];
    target_row.height = copied.rows[i].height;
    for (std::uint64_t j = 0; j < copied.rows[i].cells.size(); ++j) {
      if (c0 + j >= target_row.cells.size())
        return std::unexpected(fmt::format("missing target paste cell {}:{}", r0 + i, c0 + j));
      core::TableCellPayload cell = copied.rows[i].cells[j];
      if (cell.merge.kind == core::TableCellMerge::Kind::Covered)
        cell.merge = core::TableCellMerge::covered(cell.merge.origin_row() + r0, cell.merge.origin_col() + c0);
      target_row.cells[c0 + j] = std::move(cell);
    }
  }
  next.normalize_grid();
  if (next == current) return false;

  const ResidentPayload* r = resident(block);
  if (r == nullptr) return std::unexpected(fmt::format("missing payload for block {}", block));
  const core::RichBlockKind kind = r->kind;
  BRELO_TRY_VOID(set_block_content_local(block, core::TransactionKind::Paste, core::TransactionOrigin::Import, kind,
                                         std::move(next)));
  TableCellFocus focus;
  focus.block_id = block;
  focus.row = r0;
  focus.column = c0;
  focus.flags = 1;
  selection_.set_table_cell_focus(focus);
  selection_.set_table_cell_text_selection(std::pair<std::uint64_t, std::uint64_t>{0, 0});
  if (selection_.focused_block()) selection_.collapse_session_caret(core::SurfaceId::table_cell(block, r0, c0), 0);
  return true;
}

}  // namespace tovrel::runtime
