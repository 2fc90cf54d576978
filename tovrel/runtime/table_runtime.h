// tovrel/runtime/table_runtime.h — the editable copy of a table block's table.
//
// Every table block with a resident payload has a TableRuntime: a shared,
// copy-on-write handle to its normalised table. Structural table commands
// never touch it: they edit a private copy, validate, and describe the change
// as forward and inverse table operations (a `TableEditPlan`) that the
// transaction layer applies, re-checking them against the live table.
//
//   auto plan = plan_insert_table_rows(table, 1, 2);   // InsertRows / DeleteRows at 1
//   plan_delete_table_row(one_row_table, 0).error()   → "cannot delete the last table row"
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/table_edit_operation.h"
#include "tovrel/core/table_payload.h"
#include "tovrel/runtime/runtime_error.h"

namespace tovrel::runtime {

struct TableRuntime {
  std::shared_ptr<const core::TablePayload> payload;
  std::uint64_t revision = 0;
  bool dirty = false;
};
using SharedTableRuntime = std::shared_ptr<TableRuntime>;

// A runtime over `table` (normalised; a table without any cell becomes the
// default 3 × 3 table).
TableRuntime make_table_runtime(core::TablePayload table);

// A validated structural edit, ready to become one transaction.
struct TableEditPlan {
  core::TransactionKind kind = core::TransactionKind::ExplicitCommand;
  std::vector<core::TableEditOperation> forward;
  std::vector<core::TableEditOperation> inverse;
  bool changed = true;  // false: nothing to do, no transaction
};

struct ColumnRangeSnapshot {
  std::vector<core::TableColumnPayload> columns;
  std::vector<std::vector<core::TableCellPayload>> cells_by_row;
};
[[nodiscard]] std::expected<ColumnRangeSnapshot, RuntimeError> table_column_range_snapshot(
    const core::TablePayload& table, std::uint64_t start, std::uint64_t count);

using PlanResult = std::expected<TableEditPlan, RuntimeError>;
[[nodiscard]] PlanResult plan_insert_table_rows(std::uint64_t block_id, const core::TablePayload& table,
                                                std::uint64_t index, std::uint64_t count);
[[nodiscard]] PlanResult plan_insert_table_columns(std::uint64_t block_id, const core::TablePayload& table,
                                                   std::uint64_t index, std::uint64_t count);
[[nodiscard]] PlanResult plan_delete_table_row(std::uint64_t block_id, const core::TablePayload& table,
                                               std::uint64_t index);
[[nodiscard]] PlanResult plan_delete_table_column(std::uint64_t block_id, const core::TablePayload& table,
                                                  std::uint64_t index);
[[nodiscard]] PlanResult plan_duplicate_table_row(std::uint64_t block_id, const core::TablePayload& table,
                                                  std::uint64_t index);
[[nodiscard]] PlanResult plan_duplicate_table_column(std::uint64_t block_id, const core::TablePayload& table,
                                                     std::uint64_t index);
[[nodiscard]] PlanResult plan_resize_table_row(std::uint64_t block_id, const core::TablePayload& table,
                                               std::uint64_t index, std::uint16_t size);
[[nodiscard]] PlanResult plan_resize_table_column(std::uint64_t block_id, const core::TablePayload& table,
                                                  std::uint64_t index, std::uint16_t size);

}  // namespace tovrel::runtime
