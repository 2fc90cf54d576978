// tovrel/runtime/table_layout.h — measuring a table without fonts.
//
// Column widths, row heights and their offsets from the payload alone, with
// fixed metrics and a character-class width model, so every table of a
// payload window can be measured during construction. Deterministic.
//
//   measure_table_layout(three empty cells).column_widths → {266.67, 266.67, 266.67}
//   table_layout_height(empty table)                     → 30
#pragma once

#include <cstdint>
#include <vector>

#include "tovrel/core/table_payload.h"

namespace tovrel::runtime {

struct TableLayout {
  std::vector<float> column_widths;
  std::vector<float> row_heights;
  std::vector<float> column_offsets;
  std::vector<float> row_offsets;
  std::uint64_t row_count = 0;
  std::uint64_t column_count = 0;
  float total_width = 0.0f;
  float total_height = 0.0f;
};

TableLayout measure_table_layout(const core::TablePayload& table);
// The block height of a table: total height + 16 + 14.
float table_layout_height(const core::TablePayload& table);

}  // namespace tovrel::runtime
