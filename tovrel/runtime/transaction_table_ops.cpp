// Table operations of a transaction: each carries what it expects to find and
// is refused when the staged table no longer matches; every success leaves
// the table rectangular.
#include "platform/base/format.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/table_moves.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

namespace {

using T = core::TableEditOperation;
using core::TablePayload;

const std::string kStale = "changed since the transaction was built";

std::uint64_t header_loss(std::uint64_t header, std::uint64_t index, std::uint64_t n) {
  const std::uint64_t above = header > index ? header - index : 0;
  return std::min(n, above);
}

StageResult run(TablePayload& t, const T::SetCellText& o) {
  if (o.row >= t.rows.size() || o.col >= t.rows[o.row].cells.size()) {
    return std::unexpected(fmt::format("cell ({},{}) out of bounds", o.row, o.col));
  }
  auto& cell = t.rows[o.row].cells[o.col];
  if (cell.spans != o.old_spans) return std::unexpected(fmt::format("cell ({},{}) content {}", o.row, o.col, kStale));
  cell.spans = o.new_spans;
  return {};
}
StageResult run(TablePayload& t, const T::InsertRows& o) {
  if (o.index > t.rows.size()) return std::unexpected(fmt::format("row index {} out of bounds", o.index));
  if (o.index < t.header_rows) t.header_rows = platform::base::saturating_add<std::uint64_t>(t.header_rows, o.rows.size());
  t.rows.insert(t.rows.begin() + static_cast<std::ptrdiff_t>(o.index), o.rows.begin(), o.rows.end());
  return {};
}
StageResult run(TablePayload& t, const T::DeleteRows& o) {
  const std::uint64_t n = o.rows.size();
  if (o.index + n < o.index || o.index + n > t.rows.size()) {
    return std::unexpected(fmt::format("row range {}+{} out of bounds", o.index, n));
  }
  if (!std::equal(o.rows.begin(), o.rows.end(), t.rows.begin() + static_cast<std::ptrdiff_t>(o.index))) {
    return std::unexpected("deleted rows " + kStale);
  }
  t.header_rows -= header_loss(t.header_rows, o.index, n);
  t.rows.erase(t.rows.begin() + static_cast<std::ptrdiff_t>(o.index),
               t.rows.begin() + static_cast<std::ptrdiff_t>(o.index + n));
  return {};
}
StageResult run(TablePayload& t, const T::InsertColumns& o) {
  if (o.index > t.column_count()) return std::unexpected(fmt::format("column index {} out of bounds", o.index));
  if (o.cells_by_row.size() != t.rows.size()) {
    return std::unexpected(fmt::format("cells_by_row has {} rows, table has {}", o.cells_by_row.size(), t.rows.size()));
  }
  if (o.index < t.header_cols) t.header_cols = platform::base::saturating_add<std::uint64_t>(t.header_cols, o.columns.size());
  const auto at = std::min<std::uint64_t>(o.index, t.columns.size());
  t.columns.insert(t.columns.begin() + static_cast<std::ptrdiff_t>(at), o.columns.begin(), o.columns.end());
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    auto& cells = t.rows[r].cells;
    const auto c = std::min<std::uint64_t>(o.index, cells.size());
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(c), o.cells_by_row[r].begin(), o.cells_by_row[r].end());
  }
  return {};
}
StageResult run(TablePayload& t, const T::DeleteColumns& o) {
  const std::uint64_t n =
      o.cells_by_row.empty() ? 1 : std::max<std::uint64_t>(o.cells_by_row.front().size(), 1);
  if (o.index + n < o.index || o.index + n > t.column_count()) {
    return std::unexpected(fmt::format("column range {}+{} out of bounds", o.index, n));
  }
  t.normalize_grid();
  bool widths_match = o.columns.size() == n && o.index + n <= t.columns.size();
  for (std::uint64_t k = 0; widths_match && k < n; ++k) widths_match = o.columns[k].width == t.columns[o.index + k].width;
  if (!widths_match) return std::unexpected("deleted columns " + kStale);
  bool cells_match = o.cells_by_row.size() == t.rows.size();
  for (std::size_t r = 0; cells_match && r < t.rows.size(); ++r) {
    const auto& cells = t.rows[r].cells;
    cells_match = o.index + n <= cells.size() && o.cells_by_row[r].size() == n &&
                  std::equal(o.cells_by_row[r].begin(), o.cells_by_row[r].end(),
                             cells.begin() + static_cast<std::ptrdiff_t>(o.index));
  }
  if (!cells_match) return std::unexpected("deleted column cells " + kStale);
  t.header_cols -= header_loss(t.header_cols, o.index, n);
  auto cut = [&](auto& v) {
    if (o.index >= v.size()) return;
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(o.index),
            v.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(o.index + n, v.size())));
  };
  cut(t.columns);
  for (auto& row : t.rows) cut(row.cells);
  return {};
}
StageResult run(TablePayload& t, const T::ResizeRow& o) {
  if (o.row >= t.rows.size()) return std::unexpected(fmt::format("row {} out of bounds", o.row));
  if (t.rows[o.row].height != o.old_height) return std::unexpected(fmt::format("row {} height {}", o.row, kStale));
  t.rows[o.row].height = o.new_height;
  return {};
}
StageResult run(TablePayload& t, const T::ResizeColumn& o) {
  if (o.column >= t.column_count()) return std::unexpected(fmt::format("column {} out of bounds", o.column));
  t.normalize_grid();
  if (o.column >= t.columns.size()) return std::unexpected(fmt::format("column {} missing after normalize", o.column));
  if (t.columns[o.column].width != o.old_width) {
    return std::unexpected(fmt::format("column {} width {}", o.column, kStale));
  }
  t.columns[o.column].width = o.new_width;
  return {};
}
StageResult run(TablePayload& t, const T::MoveRows& o) {
  if (o.count != 1) return std::unexpected(std::string("multi-row move requires a range permutation operation"));
  // A staging refusal is the text of the transaction error it becomes.
  if (auto moved = move_table_row(t, o.from, o.to); !moved) return std::unexpected(display(moved.error()));
  return {};
}
StageResult run(TablePayload& t, const T::MoveColumns& o) {
  if (o.count != 1) return std::unexpected(std::string("multi-column move requires a range permutation operation"));
  if (auto moved = move_table_column(t, o.from, o.to); !moved) return std::unexpected(display(moved.error()));
  return {};
}
StageResult swap_whole(TablePayload& t, const TablePayload& before, const TablePayload& after) {
  if (t != before) return std::unexpected(std::string("table changed since the merge/split transaction was built"));
  t = after;
  return {};
}
StageResult run(TablePayload& t, const T::MergeCells& o) { return swap_whole(t, o.before, o.after); }
StageResult run(TablePayload& t, const T::SplitCell& o) { return swap_whole(t, o.before, o.after); }
StageResult run(TablePayload& t, const T::SetCellAlign& o) {
  const auto& r = o.range;
  if (r.end_row >= t.rows.size() || r.end_col >= t.column_count()) {
    return std::unexpected(fmt::format("align range {} out of bounds", core::debug_string(r)));
  }
  bool shape = r.end_row >= r.start_row && r.end_col >= r.start_col &&
               o.old_aligns.size() == r.end_row - r.start_row + 1;
  for (std::size_t k = 0; shape && k < o.old_aligns.size(); ++k) shape = o.old_aligns[k].size() == r.end_col - r.start_col + 1;
  if (!shape) return std::unexpected(std::string("old align matrix does not match target range"));
  for (auto row = r.start_row; row <= r.end_row; ++row) {
    auto& cells = t.rows[row].cells;
    for (auto col = r.start_col; col <= r.end_col && col < cells.size(); ++col) {
      if (cells[col].align != o.old_aligns[row - r.start_row][col - r.start_col]) {
        return std::unexpected("cell alignment " + kStale);
      }
      cells[col].align = o.new_align;
    }
  }
  return {};
}

}  // namespace

StageResult stage_table_operation(const DocumentRuntime& rt, TransactionStaging& s, const core::TableEditOperation& op) {
  const std::uint64_t block_id = std::visit([](const auto& o) { return o.block_id; }, op.value);
  PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, block_id));
  auto* table = b->payload.get_if<TablePayload>();
  if (table == nullptr) return std::unexpected(fmt::format("block {} is not a table", block_id));
  PLATFORM_TRY_VOID(std::visit([&](const auto& o) { return run(*table, o); }, op.value));
  table->normalize_grid();
  return {};
}

}  // namespace tovrel::runtime
