// tovrel/runtime/table_projection_cache.h — table geometry kept between frames.
//
// Measuring a table assembles and scans the text of every cell; a 20 × 10
// table costs more than the rest of a 150-block window. Tables are shared,
// copy-on-write values, so a table handle that has not been replaced has not
// changed: the projection keeps, per table block, the geometry of the last
// table handles it measured (holding the handles, so an address is never
// reused while cached) and the record it showed for the table's runtime.
//
//   const TableProjection& p = cache.projection(block, table);   // measured once per handle
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tovrel/core/table_payload.h"
#include "tovrel/runtime/projection_window.h"
#include "tovrel/runtime/residency.h"
#include "tovrel/runtime/table_layout.h"

namespace tovrel::runtime {

struct TableProjection {
  TableLayout layout;
  std::vector<ProjectedTableCell> cells;  // row-major, covered cells left out
};

// The layout and the drawn cells of one table.
TableProjection project_table(const core::TablePayload& table);

class TableProjectionCache {
 public:
  // The geometry of `table`, measured when this handle was not seen last.
  const TableProjection& projection(BlockId block, const std::shared_ptr<const core::TablePayload>& table);
  // The resident record with its payload replaced by the runtime's table, made
  // once per (record, table) pair.
  SharedResidentPayload record_with_table(BlockId block, const SharedResidentPayload& record,
                                          const std::shared_ptr<const core::TablePayload>& table);
  void clear() { blocks_.clear(); }

 private:
  // Blocks whose tables are cached before the cache starts over (a document
  // rarely shows more tables; a bound keeps evicted tables from piling up).
  static constexpr std::size_t kMaxBlocks = 256;
  struct Measured {
    std::shared_ptr<const core::TablePayload> table;
    TableProjection projection;
  };
  struct Entry {
    // Two: the table as stored and, while a cell is being composed, the
    // private copy that shows the composition.
    std::array<Measured, 2> measured;
    std::size_t next = 0;
    SharedResidentPayload record_source;
    std::shared_ptr<const core::TablePayload> record_table;
    SharedResidentPayload record;
  };
  Entry& entry(BlockId block);
  std::unordered_map<BlockId, Entry> blocks_;
};

}  // namespace tovrel::runtime
