#include "tovrel/runtime/table_projection_cache.h"

#include <algorithm>

namespace tovrel::runtime {

TableProjection project_table(const core::TablePayload& t) {
  TableProjection out;
  out.layout = measure_table_layout(t);
  const TableLayout& layout = out.layout;
  const std::uint64_t rows = layout.row_count, cols = layout.column_count;
  for (std::uint64_t r = 0; r < t.rows.size(); ++r) {
    for (std::uint64_t c = 0; c < t.rows[r].cells.size(); ++c) {
      const auto& cell = t.rows[r].cells[c];
      if (cell.merge.kind == core::TableCellMerge::Kind::Covered) continue;
      ProjectedTableCell pc;
      pc.row = r;
      pc.col = c;
      pc.background = cell.style.background_color;
      if (cell.merge.kind == core::TableCellMerge::Kind::Origin) {
        pc.row_span = cell.merge.row_span();
        pc.col_span = cell.merge.col_span();
      }
      pc.x = c < layout.column_offsets.size() ? layout.column_offsets[c] : 0.0f;
      pc.y = r < layout.row_offsets.size() ? layout.row_offsets[r] : 0.0f;
      const std::uint64_t k = c < cols ? std::min(std::max<std::uint64_t>(pc.col_span, 1), cols - c) : 0;
      const std::uint64_t m = r < rows ? std::min(std::max<std::uint64_t>(pc.row_span, 1), rows - r) : 0;
      for (std::uint64_t i = 0; i < k; ++i) pc.width += layout.column_widths[c + i];
      for (std::uint64_t i = 0; i < m; ++i) pc.height += layout.row_heights[r + i];
      pc.header = r < t.header_rows || c < t.header_cols;
      pc.align = static_cast<std::uint8_t>(cell.align);
      out.cells.push_back(std::move(pc));
    }
  }
  return out;
}

TableProjectionCache::Entry& TableProjectionCache::entry(BlockId block) {
  if (blocks_.size() >= kMaxBlocks && !blocks_.contains(block)) blocks_.clear();
  return blocks_[block];
}

const TableProjection& TableProjectionCache::projection(BlockId block,
                                                        const std::shared_ptr<const core::TablePayload>& table) {
  Entry& e = entry(block);
  for (const Measured& m : e.measured) {
    if (m.table == table) return m.projection;
  }
  Measured& slot = e.measured[e.next];
  e.next = (e.next + 1) % e.measured.size();
  slot.table = table;
  slot.projection = project_table(*table);
  return slot.projection;
}

SharedResidentPayload TableProjectionCache::record_with_table(BlockId block, const SharedResidentPayload& record,
                                                              const std::shared_ptr<const core::TablePayload>& table) {
  Entry& e = entry(block);
  if (e.record && e.record_source == record && e.record_table == table) return e.record;
  auto copy = std::make_shared<ResidentPayload>(*record);
  copy->payload = *table;
  e.record_source = record;
  e.record_table = table;
  e.record = std::move(copy);
  return e.record;
}

}  // namespace tovrel::runtime
