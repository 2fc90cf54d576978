#include "tovrel/core/table_payload.h"

#include <algorithm>

#include "platform/base/format.h"

namespace tovrel::core {

std::string debug_string(const TableRange& r) {
  return fmt::format("TableRange {{ start_row: {}, start_col: {}, end_row: {}, end_col: {} }}", r.start_row,
                     r.start_col, r.end_row, r.end_col);
}

std::uint64_t TablePayload::column_count() const {
  std::uint64_t w = columns.size();
  for (const auto& row : rows) w = std::max<std::uint64_t>(w, row.cells.size());
  return w;
}

void TablePayload::normalize_grid() {
  if (rows.empty()) return;
  const std::uint64_t w = column_count();
  while (columns.size() < w) columns.push_back(TableColumnPayload{TableLength::automatic()});
  for (auto& row : rows) row.cells.resize(w);
  const std::uint64_t n_rows = rows.size();
  for (std::uint64_t i = 0; i < n_rows; ++i) {
    for (std::uint64_t j = 0; j < w; ++j) {
      TableCellMerge& m = rows[i].cells[j].merge;
      if (m.kind == TableCellMerge::Kind::Origin) {
        // Spans are compared without overflow: i + span > rows  ⇔  span > rows - i.
        if (m.row_span() == 0 || m.col_span() == 0 || m.row_span() > n_rows - i || m.col_span() > w - j)
          m = TableCellMerge::unmerged();
      } else if (m.kind == TableCellMerge::Kind::Covered) {
        const std::uint64_t orow = m.origin_row();
        const std::uint64_t ocol = m.origin_col();
        bool ok = orow < n_rows && ocol < rows[orow].cells.size();
        if (ok) {
          const TableCellMerge& o = rows[orow].cells[ocol].merge;
          ok = o.kind == TableCellMerge::Kind::Origin && i >= orow && j >= ocol && i - orow < o.row_span() &&
               j - ocol < o.col_span();
        }
        if (!ok) m = TableCellMerge::unmerged();
      }
    }
  }
}

std::string display(const TableRangeError& e) {
  const auto* out = std::get_if<table_range_error::OutOfBounds>(&e);
  if (out == nullptr) return "invalid empty table range";
  return fmt::format("table range out of bounds rows={} cols={} range={}", out->rows, out->cols,
                     debug_string(out->range));
}

std::expected<void, TableRangeError> TablePayload::check_range(const TableRange& r) const {
  if (r.end_row < r.start_row || r.end_col < r.start_col) return std::unexpected(table_range_error::Empty{});
  const std::uint64_t n_rows = rows.size();
  const std::uint64_t n_cols = column_count();
  if (r.end_row >= n_rows || r.end_col >= n_cols) return std::unexpected(table_range_error::OutOfBounds{n_rows, n_cols, r});
  return {};
}

std::optional<std::string> TablePayload::cell_plain_text(const std::vector<TableRowPayload>& rows, std::uint64_t row,
                                                         std::uint64_t col) {
  if (row >= rows.size() || col >= rows[row].cells.size()) return std::nullopt;
  const TableCellPayload* cell = &rows[row].cells[col];
  if (cell->merge.kind == TableCellMerge::Kind::Covered) {
    const std::uint64_t orow = cell->merge.origin_row();
    const std::uint64_t ocol = cell->merge.origin_col();
    if (orow >= rows.size() || ocol >= rows[orow].cells.size()) return std::nullopt;
    cell = &rows[orow].cells[ocol];
  }
  return rich_text_plain_text(cell->spans);
}

void append_empty_table_rows(std::vector<TableRowPayload>& rows, std::uint64_t count, std::uint64_t column_count) {
  rows.reserve(rows.size() + count);
  for (std::uint64_t i = 0; i < count; ++i) {
    TableRowPayload row;
    row.cells.resize(column_count);
    rows.push_back(std::move(row));
  }
}

std::string table_rows_plain_text(const std::vector<TableRowPayload>& rows) {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += '\n';
    const auto& cells = rows[r].cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += '\t';
      const TableCellMerge& m = cells[c].merge;
      // A covered cell gives no text, unless it names itself as its origin.
      if (m.kind == TableCellMerge::Kind::Covered && !(m.origin_row() == r && m.origin_col() == c)) continue;
      for (const auto& s : cells[c].spans) out += s.text;
    }
  }
  return out;
}

}  // namespace tovrel::core
