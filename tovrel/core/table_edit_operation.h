// tovrel/core/table_edit_operation.h — the table family of edit operations.
//
//   {"Table":{"ResizeRow":{"block_id":7,"row":0,"old_height":"Auto","new_height":{"Px":48}}}}
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "tovrel/core/inline_span.h"
#include "tovrel/core/table_payload.h"

namespace tovrel::core {

namespace table_op {

struct SetCellText {
  std::uint64_t block_id = 0, row = 0, col = 0;
  std::vector<InlineSpan> old_spans, new_spans;
  friend bool operator==(const SetCellText&, const SetCellText&) = default;
};
struct InsertRows {
  std::uint64_t block_id = 0, index = 0;
  std::vector<TableRowPayload> rows;
  friend bool operator==(const InsertRows&, const InsertRows&) = default;
};
struct DeleteRows {
  std::uint64_t block_id = 0, index = 0;
  std::vector<TableRowPayload> rows;
  friend bool operator==(const DeleteRows&, const DeleteRows&) = default;
};
struct InsertColumns {
  std::uint64_t block_id = 0, index = 0;
  std::vector<TableColumnPayload> columns;
  std::vector<std::vector<TableCellPayload>> cells_by_row;
  friend bool operator==(const InsertColumns&, const InsertColumns&) = default;
};
struct DeleteColumns {
  std::uint64_t block_id = 0, index = 0;
  std::vector<TableColumnPayload> columns;
  std::vector<std::vector<TableCellPayload>> cells_by_row;
  friend bool operator==(const DeleteColumns&, const DeleteColumns&) = default;
};
struct ResizeRow {
  std::uint64_t block_id = 0, row = 0;
  TableLength old_height, new_height;
  friend bool operator==(const ResizeRow&, const ResizeRow&) = default;
};
struct ResizeColumn {
  std::uint64_t block_id = 0, column = 0;
  TableLength old_width, new_width;
  friend bool operator==(const ResizeColumn&, const ResizeColumn&) = default;
};
struct MoveRows {
  std::uint64_t block_id = 0, from = 0, to = 0, count = 0;
  friend bool operator==(const MoveRows&, const MoveRows&) = default;
};
struct MoveColumns {
  std::uint64_t block_id = 0, from = 0, to = 0, count = 0;
  friend bool operator==(const MoveColumns&, const MoveColumns&) = default;
};
struct MergeCells {
  std::uint64_t block_id = 0;
  TableRange range;
  TablePayload before, after;
  friend bool operator==(const MergeCells&, const MergeCells&) = default;
};
struct SplitCell {
  std::uint64_t block_id = 0, row = 0, col = 0;
  TablePayload before, after;
  friend bool operator==(const SplitCell&, const SplitCell&) = default;
};
struct SetCellAlign {
  std::uint64_t block_id = 0;
  TableRange range;
  std::vector<std::vector<TableCellAlign>> old_aligns;
  TableCellAlign new_align = TableCellAlign::Left;
  friend bool operator==(const SetCellAlign&, const SetCellAlign&) = default;
};

}  // namespace table_op

struct TableEditOperation {
  using SetCellText = table_op::SetCellText;
  using InsertRows = table_op::InsertRows;
  using DeleteRows = table_op::DeleteRows;
  using InsertColumns = table_op::InsertColumns;
  using DeleteColumns = table_op::DeleteColumns;
  using ResizeRow = table_op::ResizeRow;
  using ResizeColumn = table_op::ResizeColumn;
  using MoveRows = table_op::MoveRows;
  using MoveColumns = table_op::MoveColumns;
  using MergeCells = table_op::MergeCells;
  using SplitCell = table_op::SplitCell;
  using SetCellAlign = table_op::SetCellAlign;
  std::variant<SetCellText, InsertRows, DeleteRows, InsertColumns, DeleteColumns, ResizeRow, ResizeColumn, MoveRows,
               MoveColumns, MergeCells, SplitCell, SetCellAlign>
      value;
  friend bool operator==(const TableEditOperation&, const TableEditOperation&) = default;
};

}  // namespace tovrel::core
