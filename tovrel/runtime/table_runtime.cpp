#include "tovrel/runtime/table_runtime.h"

#include "platform/base/format.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/payload_install.h"

namespace tovrel::runtime {

using core::TableCellMerge;
using core::TableEditOperation;
using core::TablePayload;
using platform::base::saturating_add;

TableRuntime make_table_runtime(TablePayload table) {
  bool any_cell = false;
  for (const auto& r : table.rows) any_cell = any_cell || !r.cells.empty();
  if (!any_cell) table = default_table_payload(std::nullopt);
  table.normalize_grid();
  return TableRuntime{std::make_shared<const TablePayload>(std::move(table)), 0, false};
}

namespace {

std::expected<void, RuntimeError> refuse_merged(const TablePayload& t) {
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      if (t.rows[r].cells[c].merge.kind != TableCellMerge::Kind::Unmerged) {
        return std::unexpected(runtime_error::MergedCellBlocksEdit{r, c});
      }
    }
  }
  return {};
}

// The private copy a structural command works on, refused when merged.
std::expected<TablePayload, RuntimeError> structural_copy(const TablePayload& live) {
  TablePayload copy = live;
  if (auto ok = refuse_merged(copy); !ok) return std::unexpected(ok.error());
  return copy;
}

core::TableRowPayload new_row(std::uint64_t width) {
  core::TableRowPayload row;
  row.cells.resize(width);
  return row;
}

TableEditPlan plan_of(TableEditOperation f, TableEditOperation i, core::TransactionKind kind) {
  TableEditPlan p;
  p.kind = kind;
  p.forward.push_back(std::move(f));
  p.inverse.push_back(std::move(i));
  return p;
}

TableEditPlan column_plan(std::uint64_t block_id, std::uint64_t index, ColumnRangeSnapshot snap, bool insert) {
  TableEditOperation::InsertColumns ins{block_id, index, snap.columns, snap.cells_by_row};
  TableEditOperation::DeleteColumns del{block_id, index, std::move(snap.columns), std::move(snap.cells_by_row)};
  if (insert) return plan_of({std::move(ins)}, {std::move(del)}, core::TransactionKind::ExplicitCommand);
  return plan_of({std::move(del)}, {std::move(ins)}, core::TransactionKind::ExplicitCommand);
}

}  // namespace

std::expected<ColumnRangeSnapshot, RuntimeError> table_column_range_snapshot(const TablePayload& table,
                                                                            std::uint64_t start, std::uint64_t count) {
  TablePayload t = table;
  t.normalize_grid();
  std::uint64_t end = 0;
  if (__builtin_add_overflow(start, count, &end) || end > t.column_count()) {
    return std::unexpected(runtime_error::ColumnRangeOutOfBounds{start, count});
  }
  ColumnRangeSnapshot snap;
  for (std::uint64_t c = start; c < end && c < t.columns.size(); ++c) snap.columns.push_back(t.columns[c]);
  for (const auto& row : t.rows) {
    if (row.cells.size() < end) return std::unexpected(runtime_error::ColumnRangeMissingFromRow{start, count});
    snap.cells_by_row.emplace_back(row.cells.begin() + start, row.cells.begin() + end);
  }
  return snap;
}

PlanResult plan_insert_table_rows(std::uint64_t block_id, const TablePayload& live, std::uint64_t index,
                                  std::uint64_t count) {
  auto copy = structural_copy(live);
  if (!copy) return std::unexpected(copy.error());
  if (count == 0) return std::unexpected(runtime_error::ZeroInsertCount{TableAxis::Row});
  const std::uint64_t width = copy->column_count();
  if (index > copy->rows.size()) {
    return std::unexpected(runtime_error::InsertOutOfBounds{TableAxis::Row, copy->rows.size(), index});
  }
  std::uint64_t end = 0;
  if (__builtin_add_overflow(index, count, &end)) return std::unexpected(runtime_error::RowInsertRangeOverflow{});
  std::vector<core::TableRowPayload> rows(count, new_row(width));
  return plan_of({TableEditOperation::InsertRows{block_id, index, rows}},
                 {TableEditOperation::DeleteRows{block_id, index, rows}}, core::TransactionKind::ExplicitCommand);
}

PlanResult plan_insert_table_columns(std::uint64_t block_id, const TablePayload& live, std::uint64_t index,
                                     std::uint64_t count) {
  auto copy = structural_copy(live);
  if (!copy) return std::unexpected(copy.error());
  if (count == 0) return std::unexpected(runtime_error::ZeroInsertCount{TableAxis::Column});
  copy->normalize_grid();
  const std::uint64_t width = copy->column_count();
  if (index > width) {
    return std::unexpected(runtime_error::InsertOutOfBounds{TableAxis::Column, width, index});
  }
  copy->columns.insert(copy->columns.begin() + index, count, core::TableColumnPayload{});
  for (auto& row : copy->rows) row.cells.insert(row.cells.begin() + index, count, core::TableCellPayload{});
  if (index < copy->header_cols) copy->header_cols = saturating_add(copy->header_cols, count);
  copy->normalize_grid();
  auto snap = table_column_range_snapshot(*copy, index, count);
  if (!snap) return std::unexpected(snap.error());
  return column_plan(block_id, index, std::move(*snap), true);
}

PlanResult plan_delete_table_row(std::uint64_t block_id, const TablePayload& live, std::uint64_t index) {
  if (index >= live.rows.size()) return std::unexpected(runtime_error::RowOutOfBounds{index});
  core::TableRowPayload snapshot = live.rows[index];
  auto copy = structural_copy(live);
  if (!copy) return std::unexpected(copy.error());
  if (copy->rows.size() == 1) return std::unexpected(runtime_error::DeleteLastLine{TableAxis::Row});
  return plan_of({TableEditOperation::DeleteRows{block_id, index, {snapshot}}},
                 {TableEditOperation::InsertRows{block_id, index, {snapshot}}},
                 core::TransactionKind::ExplicitCommand);
}

PlanResult plan_delete_table_column(std::uint64_t block_id, const TablePayload& live, std::uint64_t index) {
  auto snap = table_column_range_snapshot(live, index, 1);
  if (!snap) return std::unexpected(snap.error());
  auto copy = structural_copy(live);
  if (!copy) return std::unexpected(copy.error());
  copy->normalize_grid();
  const std::uint64_t width = copy->column_count();
  if (index >= width) {
    return std::unexpected(runtime_error::DeleteOutOfBounds{TableAxis::Column, width, index});
  }
  if (width < 2) return std::unexpected(runtime_error::DeleteLastLine{TableAxis::Column});
  return column_plan(block_id, index, std::move(*snap), false);
}

PlanResult plan_duplicate_table_row(std::uint64_t block_id, const TablePayload& live, std::uint64_t index) {
  auto copy = structural_copy(live);
  if (!copy) return std::unexpected(copy.error());
  if (index >= copy->rows.size()) {
    return std::unexpected(runtime_error::DuplicateOutOfBounds{TableAxis::Row, copy->rows.size(), index});
  }
  copy->rows.insert(copy->rows.begin() + index + 1, copy->rows[index]);
  copy->normalize_grid();
  core::TableRowPayload row = copy->rows[index + 1];
  return plan_of({TableEditOperation::InsertRows{block_id, index + 1, {row}}},
                 {TableEditOperation::DeleteRows{block_id, index + 1, {row}}},
                 core::TransactionKind::ExplicitCommand);
}

PlanResult plan_duplicate_table_column(std::uint64_t block_id, const TablePayload& live, std::uint64_t index) {
  auto copy = structural_copy(live);
  if (!copy) return std::unexpected(copy.error());
  copy->normalize_grid();
  const std::uint64_t width = copy->column_count();
  if (index >= width) {
    return std::unexpected(runtime_error::DuplicateOutOfBounds{TableAxis::Column, width, index});
  }
  if (index >= copy->columns.size()) return std::unexpected(runtime_error::MissingTableColumn{index});
  copy->columns.insert(copy->columns.begin() + index + 1, copy->columns[index]);
  for (auto& row : copy->rows) {
    if (index >= row.cells.size()) return std::unexpected(runtime_error::MissingTableCellColumn{index});
    row.cells.insert(row.cells.begin() + index + 1, row.cells[index]);
  }
  copy->normalize_grid();
  auto snap = table_column_range_snapshot(*copy, index + 1, 1);
  if (!snap) return std::unexpected(snap.error());
  return column_plan(block_id, index + 1, std::move(*snap), true);
}

PlanResult plan_resize_table_row(std::uint64_t block_id, const TablePayload& live, std::uint64_t index,
                                 std::uint16_t size) {
  if (index >= live.rows.size()) return std::unexpected(runtime_error::RowOutOfBounds{index});
  const core::TableLength current = live.rows[index].height;
  const core::TableLength next = core::TableLength::pixels(size);
  if (current == next) return TableEditPlan{core::TransactionKind::DragDrop, {}, {}, false};
  return plan_of({TableEditOperation::ResizeRow{block_id, index, current, next}},
                 {TableEditOperation::ResizeRow{block_id, index, next, current}}, core::TransactionKind::DragDrop);
}

PlanResult plan_resize_table_column(std::uint64_t block_id, const TablePayload& live, std::uint64_t index,
                                    std::uint16_t size) {
  TablePayload t = live;
  t.normalize_grid();
  if (index >= t.columns.size()) return std::unexpected(runtime_error::ColumnOutOfBounds{index});
  const core::TableLength current = t.columns[index].width;
  const core::TableLength next = core::TableLength::pixels(size);
  if (current == next) return TableEditPlan{core::TransactionKind::DragDrop, {}, {}, false};
  return plan_of({TableEditOperation::ResizeColumn{block_id, index, current, next}},
                 {TableEditOperation::ResizeColumn{block_id, index, next, current}}, core::TransactionKind::DragDrop);
}

}  // namespace tovrel::runtime
