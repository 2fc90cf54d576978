// tovrel/runtime/table_moves.h — moving one table row or column, keeping merges whole.
//
// A move answers true when the table changed, false when there was nothing to
// do, or the refusal (`RuntimeError`). A move that would cut a merged region apart is
// refused before anything moves.
//
//   move_table_column(t, 0, 2)  → "cannot move Column 0 to 2; merged cell at 0:0 would be split"
//   move_table_row(t, 0, 3)     → "table row move out of bounds rows=3 from=0 to=3"
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/core/table_payload.h"
#include "tovrel/runtime/runtime_error.h"

namespace tovrel::runtime {

class DocumentRuntime;

[[nodiscard]] std::expected<bool, RuntimeError> move_table_column(core::TablePayload& table, std::uint64_t from,
                                                                  std::uint64_t to);
[[nodiscard]] std::expected<bool, RuntimeError> move_table_row(core::TablePayload& table, std::uint64_t from,
                                                               std::uint64_t to);
[[nodiscard]] std::expected<void, RuntimeError> check_move_keeps_merges(const std::vector<core::TableRowPayload>& rows,
                                                                        TableAxis axis, std::uint64_t from,
                                                                        std::uint64_t to);
// The neighbour of (row, column) in reading order for Tab (+1) / Shift-Tab (-1).
std::optional<std::pair<std::uint64_t, std::uint64_t>> table_cell_order_for_tab(const DocumentRuntime& rt,
                                                                                std::uint64_t block_id,
                                                                                std::uint64_t row,
                                                                                std::uint64_t column, std::int64_t step);
// A table block's snapshot carries the live table as last edited.
core::BlockPayloadRecord overlay_live_table_payload(core::BlockPayloadRecord snapshot, const DocumentRuntime& rt,
                                                    std::uint64_t block_id);

}  // namespace tovrel::runtime
