#include "tovrel/runtime/table_moves.h"

#include <algorithm>

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

namespace {
using Merge = core::TableCellMerge;

std::uint64_t remap(std::uint64_t x, std::uint64_t from, std::uint64_t to) {
  if (x == from) return to;
  if (from < x && x <= to) return x - 1;
  if (to <= x && x < from) return x + 1;
  return x;
}

template <class T>
void move_element(std::vector<T>& v, std::uint64_t from, std::uint64_t to) {
  if (from >= v.size()) return;
  T item = std::move(v[from]);
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(to, v.size())), std::move(item));
}
}  // namespace

std::expected<void, RuntimeError> check_move_keeps_merges(const std::vector<core::TableRowPayload>& rows, TableAxis axis,
                                                         std::uint64_t from, std::uint64_t to) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].cells.size(); ++j) {
      const auto& m = rows[i].cells[j].merge;
      if (m.kind != Merge::Kind::Origin) continue;
      const std::uint64_t p = axis == TableAxis::Column ? j : i;
      const std::uint64_t span = axis == TableAxis::Column ? m.col_span() : m.row_span();
      if (span == 0) continue;
      std::uint64_t lo = UINT64_MAX, hi = 0;
      for (std::uint64_t k = 0; k < span; ++k) {
        const auto img = remap(p + k, from, to);
        lo = std::min(lo, img);
        hi = std::max(hi, img);
      }
      if (lo != remap(p, from, to) || hi - lo + 1 != span) {
        return std::unexpected(runtime_error::MoveSplitsMerge{axis, from, to, i, j});
      }
    }
  }
  return {};
}

std::expected<bool, RuntimeError> move_table_column(core::TablePayload& table, std::uint64_t from, std::uint64_t to) {
  table.normalize_grid();
  const std::uint64_t w = table.column_count();
  if (from >= w || to >= w) {
    return std::unexpected(runtime_error::MoveOutOfBounds{TableAxis::Column, w, from, to});
  }
  if (from == to) return false;
  if (auto ok = check_move_keeps_merges(table.rows, TableAxis::Column, from, to); !ok) {
    return std::unexpected(ok.error());
  }
  move_element(table.columns, from, to);
  for (auto& row : table.rows) move_element(row.cells, from, to);
  for (auto& row : table.rows) {
    for (auto& c : row.cells) {
      if (c.merge.kind == Merge::Kind::Covered) c.merge.b = remap(c.merge.origin_col(), from, to);
    }
  }
  table.normalize_grid();
  return true;
}

std::expected<bool, RuntimeError> move_table_row(core::TablePayload& table, std::uint64_t from, std::uint64_t to) {
  const std::uint64_t r = table.rows.size();
  if (from >= r || to >= r) {
    return std::unexpected(runtime_error::MoveOutOfBounds{TableAxis::Row, r, from, to});
  }
  if (from == to) return false;
  if (auto ok = check_move_keeps_merges(table.rows, TableAxis::Row, from, to); !ok) return std::unexpected(ok.error());
  move_element(table.rows, from, to);
  for (auto& row : table.rows) {
    for (auto& c : row.cells) {
      if (c.merge.kind == Merge::Kind::Covered) c.merge.a = remap(c.merge.origin_row(), from, to);
    }
  }
  table.normalize_grid();
  return true;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> table_cell_order_for_tab(const DocumentRuntime& rt,
                                                                                std::uint64_t block_id,
                                                                                std::uint64_t row,
                                                                                std::uint64_t column, std::int64_t step) {
  auto it = rt.data().table_runtimes().find(block_id);
  if (it == rt.data().table_runtimes().end() || !it->second || !it->second->payload) return std::nullopt;
  const auto& rows = it->second->payload->rows;
  std::int64_t place = -1, length = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].cells.size(); ++j) {
      if (i == row && j == column) place = length;
      ++length;
    }
  }
  if (place < 0) return std::nullopt;
  const std::int64_t target = place + step;
  if (target < 0 || target >= length) return std::nullopt;
  std::int64_t left = target;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto n = static_cast<std::int64_t>(rows[i].cells.size());
    if (left < n) return std::pair<std::uint64_t, std::uint64_t>{i, static_cast<std::uint64_t>(left)};
    left -= n;
  }
  return std::nullopt;
}

core::BlockPayloadRecord overlay_live_table_payload(core::BlockPayloadRecord snapshot, const DocumentRuntime& rt,
                                                    std::uint64_t block_id) {
  if (!snapshot.kind.is(core::RichBlockKind::Variant::Table)) return snapshot;
  auto it = rt.data().table_runtimes().find(block_id);
  if (it == rt.data().table_runtimes().end() || !it->second || !it->second->payload) return snapshot;
  snapshot.payload = *it->second->payload;
  return snapshot;
}

}  // namespace tovrel::runtime
