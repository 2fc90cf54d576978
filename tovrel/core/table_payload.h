// tovrel/core/table_payload.h — the table model: a grid of rich-text cells.
//
// A table is rows of cells with merged regions, a width per column, a height
// per row, header counts and header colours. `normalize_grid` makes a table
// rectangular and clears merge states that are out of shape; nothing else
// repairs a table, so a stored table reads back exactly as written.
//
//   TablePayload t = ...;                 // rows of 2, 3 and 1 cells
//   t.normalize_grid();                    // three rows of 3 cells, 3 columns
//   display(t.check_range({0, 0, 3, 1}).error())
//     → "table range out of bounds rows=3 cols=3 range=TableRange { … }"
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovrel/core/inline_span.h"

namespace tovrel::core {

// A column width or a row height (`TableColumnWidth` in the stored form):
// Auto, or a fixed size in pixels.
struct TableLength {
  std::optional<std::uint16_t> px;  // none: Auto
  static TableLength automatic() { return {}; }
  static TableLength pixels(std::uint16_t n) { return {n}; }
  bool is_auto() const { return !px.has_value(); }
  friend bool operator==(const TableLength&, const TableLength&) = default;
};
using TableColumnWidth = TableLength;

enum class TableCellAlign : std::uint8_t { Left, Center, Right };
inline constexpr std::string_view kTableCellAlignNames[] = {"Left", "Center", "Right"};

struct TableCellMerge {
  enum class Kind : std::uint8_t { Unmerged, Origin, Covered };
  Kind kind = Kind::Unmerged;
  std::uint64_t a = 0;  // Origin: row_span; Covered: origin_row
  std::uint64_t b = 0;  // Origin: col_span; Covered: origin_col

  static TableCellMerge unmerged() { return {}; }
  static TableCellMerge origin(std::uint64_t row_span, std::uint64_t col_span) {
    return {Kind::Origin, row_span, col_span};
  }
  static TableCellMerge covered(std::uint64_t origin_row, std::uint64_t origin_col) {
    return {Kind::Covered, origin_row, origin_col};
  }
  std::uint64_t row_span() const { return a; }
  std::uint64_t col_span() const { return b; }
  std::uint64_t origin_row() const { return a; }
  std::uint64_t origin_col() const { return b; }
  friend bool operator==(const TableCellMerge&, const TableCellMerge&) = default;
};

struct TableCellStyle {
  std::optional<std::string> background_color;
  friend bool operator==(const TableCellStyle&, const TableCellStyle&) = default;
};

struct TableHeaderStyle {
  std::optional<std::string> row_background_color;
  std::optional<std::string> column_background_color;
  friend bool operator==(const TableHeaderStyle&, const TableHeaderStyle&) = default;
};

struct TableCellPayload {
  std::vector<InlineSpan> spans;
  TableCellAlign align = TableCellAlign::Left;
  TableCellMerge merge;
  TableCellStyle style;
  friend bool operator==(const TableCellPayload&, const TableCellPayload&) = default;
};

struct TableRowPayload {
  std::vector<TableCellPayload> cells;
  TableLength height;
  friend bool operator==(const TableRowPayload&, const TableRowPayload&) = default;
};

struct TableColumnPayload {
  TableLength width;
  friend bool operator==(const TableColumnPayload&, const TableColumnPayload&) = default;
};

// An inclusive rectangle of cells.
struct TableRange {
  std::uint64_t start_row = 0;
  std::uint64_t start_col = 0;
  std::uint64_t end_row = 0;
  std::uint64_t end_col = 0;
  friend bool operator==(const TableRange&, const TableRange&) = default;
};
// "TableRange { start_row: 0, start_col: 1, end_row: 2, end_col: 3 }"
std::string debug_string(const TableRange& r);

// Why a range does not fit a table.
namespace table_range_error {
// "invalid empty table range"
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
// "table range out of bounds rows=R cols=C range=TableRange { … }"
struct OutOfBounds {
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  TableRange range;
  friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
};
}  // namespace table_range_error
using TableRangeError = std::variant<table_range_error::Empty, table_range_error::OutOfBounds>;
std::string display(const TableRangeError& e);

struct TablePayload {
  std::vector<TableRowPayload> rows;
  std::vector<TableColumnPayload> columns;
  std::uint64_t header_rows = 0;
  std::uint64_t header_cols = 0;
  TableHeaderStyle header_style;

  // The larger of the widest row and the column list.
  std::uint64_t column_count() const;
  // Rectangular grid, sound merge states; a table without rows is untouched.
  void normalize_grid();
  // Empty when an end comes before its start, else OutOfBounds past the grid.
  [[nodiscard]] std::expected<void, TableRangeError> check_range(const TableRange& range) const;
  // The cell's text; a covered cell answers with its origin's text; none outside.
  static std::optional<std::string> cell_plain_text(const std::vector<TableRowPayload>& rows, std::uint64_t row,
                                                    std::uint64_t col);

  friend bool operator==(const TablePayload&, const TablePayload&) = default;
};

// Appends `count` rows of `column_count` default cells with height Auto.
void append_empty_table_rows(std::vector<TableRowPayload>& rows, std::uint64_t count, std::uint64_t column_count);

// Cells joined by a tab, rows by a line feed; a covered cell gives "".
std::string table_rows_plain_text(const std::vector<TableRowPayload>& rows);

}  // namespace tovrel::core
