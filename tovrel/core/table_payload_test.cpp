#include "tovrel/core/table_payload.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

TableCellPayload cell(std::string text, TableCellMerge merge = {}) {
  TableCellPayload c;
  if (!text.empty()) c.spans.push_back({std::move(text), {}});
  c.merge = merge;
  return c;
}

TablePayload table_of(std::vector<std::size_t> row_lengths, std::size_t columns) {
  TablePayload t;
  for (auto n : row_lengths) {
    TableRowPayload row;
    row.cells.resize(n);
    t.rows.push_back(row);
  }
  t.columns.resize(columns);
  return t;
}

TEST(TableNormalize, MakesGridRectangular) {
  auto t = table_of({2, 3, 1}, 2);
  t.normalize_grid();
  ASSERT_EQ(t.columns.size(), 3u);
  for (const auto& r : t.rows) EXPECT_EQ(r.cells.size(), 3u);
  EXPECT_TRUE(t.columns[2].width.is_auto());
  EXPECT_EQ(t.rows[2].cells[2], TableCellPayload{});

  auto wide = table_of({2, 2}, 4);
  wide.normalize_grid();
  EXPECT_EQ(wide.rows[0].cells.size(), 4u);
  EXPECT_EQ(wide.columns.size(), 4u);

  auto empty = table_of({}, 3);
  empty.header_rows = 5;
  const auto before = empty;
  empty.normalize_grid();
  EXPECT_EQ(empty, before);
  EXPECT_EQ(empty.column_count(), 3u);
}

TEST(TableNormalize, ClearsOutOfShapeMerges) {
  auto t = table_of({3, 3, 3}, 3);
  t.header_rows = 5;
  t.rows[0].cells[0].merge = TableCellMerge::origin(1, 1);      // stays
  t.rows[0].cells[1].merge = TableCellMerge::origin(0, 1);      // span 0
  t.rows[2].cells[0].merge = TableCellMerge::origin(2, 1);      // runs past the last row
  t.rows[1].cells[2].merge = TableCellMerge::covered(2, 0);     // names a cleared origin (later in order: unmerged)
  t.rows[2].cells[1].merge = TableCellMerge::covered(0, 2);     // names an Unmerged cell
  t.rows[2].cells[2].merge = TableCellMerge::covered(9, 9);     // outside the grid
  t.normalize_grid();
  EXPECT_EQ(t.rows[0].cells[0].merge, TableCellMerge::origin(1, 1));
  EXPECT_EQ(t.rows[0].cells[1].merge, TableCellMerge::unmerged());
  EXPECT_EQ(t.rows[2].cells[0].merge, TableCellMerge::unmerged());
  EXPECT_EQ(t.rows[1].cells[2].merge, TableCellMerge::unmerged());
  EXPECT_EQ(t.rows[2].cells[1].merge, TableCellMerge::unmerged());
  EXPECT_EQ(t.rows[2].cells[2].merge, TableCellMerge::unmerged());
  EXPECT_EQ(t.header_rows, 5u);
}

TEST(TableNormalize, KeepsSoundRegionAndHugeSpansDoNotWrap) {
  auto t = table_of({2, 2}, 2);
  t.rows[0].cells[0].merge = TableCellMerge::origin(2, 2);
  t.rows[0].cells[1].merge = TableCellMerge::covered(0, 0);
  t.rows[1].cells[1].merge = TableCellMerge::covered(0, 0);
  t.rows[1].cells[0] = cell("inside, unmerged");
  auto u = t;
  t.normalize_grid();
  EXPECT_EQ(t, u);
  u.rows[0].cells[0].merge = TableCellMerge::origin(UINT64_MAX, UINT64_MAX);
  u.normalize_grid();
  EXPECT_EQ(u.rows[0].cells[0].merge, TableCellMerge::unmerged());
  EXPECT_EQ(u.rows[0].cells[1].merge, TableCellMerge::unmerged());
}

TEST(TableCheckRange, Messages) {
  auto t = table_of({3, 3, 3}, 3);
  EXPECT_EQ(display(t.check_range({2, 0, 1, 0}).error()), "invalid empty table range");
  EXPECT_EQ(display(t.check_range({5, 0, 4, 9}).error()), "invalid empty table range");
  EXPECT_EQ(display(t.check_range({0, 0, 3, 1}).error()),
            "table range out of bounds rows=3 cols=3 range=TableRange { start_row: 0, start_col: 0, end_row: 3, "
            "end_col: 1 }");
  EXPECT_TRUE(t.check_range({0, 0, 2, 2}));
  auto wide_row = table_of({4, 2}, 3);
  EXPECT_TRUE(wide_row.check_range({0, 3, 1, 3}));
}

TEST(TableCellPlainText, CoveredAnswersOrigin) {
  auto t = table_of({2}, 2);
  t.rows[0].cells[0] = cell("ab");
  t.rows[0].cells[0].spans.push_back({"c", {}});
  t.rows[0].cells[1] = cell("hidden", TableCellMerge::covered(0, 0));
  EXPECT_EQ(TablePayload::cell_plain_text(t.rows, 0, 0), "abc");
  EXPECT_EQ(TablePayload::cell_plain_text(t.rows, 0, 1), "abc");
  t.rows[0].cells[1].merge = TableCellMerge::covered(4, 0);
  EXPECT_EQ(TablePayload::cell_plain_text(t.rows, 0, 1), std::nullopt);
  EXPECT_EQ(TablePayload::cell_plain_text(t.rows, 1, 0), std::nullopt);
}

TEST(TablePlainText, TabsAndLineFeeds) {
  auto t = table_of({2, 2}, 2);
  t.rows[0].cells = {cell("a"), cell("b")};
  t.rows[1].cells = {cell("c"), cell("d", TableCellMerge::covered(1, 0))};
  EXPECT_EQ(table_rows_plain_text(t.rows), "a\tb\nc\t");
  std::vector<TableRowPayload> rows;
  append_empty_table_rows(rows, 0, 3);
  EXPECT_TRUE(rows.empty());
  append_empty_table_rows(rows, 2, 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].cells.size(), 3u);
}

}  // namespace
}  // namespace tovrel::core
