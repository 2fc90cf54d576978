#include <gtest/gtest.h>

#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/table_runtime.h"

namespace tovrel::runtime {
namespace {

using core::InlineMark;
using core::InlineSpan;
using Spans = std::vector<InlineSpan>;
const std::vector<InlineMark> B = {InlineMark::bold()};
const std::vector<InlineMark> I = {InlineMark::italic()};

TEST(SpanSplice, WorkedExamples) {
  struct Case { Spans in; std::uint64_t s, e; std::string text; Spans out; };
  const Case cases[] = {
      {{}, 0, 0, "ab", {{"ab", {}}}},
      {{{"ab", B}, {"cd", {}}}, 2, 2, "x", {{"ab", B}, {"xcd", {}}}},
      {{{"ab", B}, {"cd", {}}}, 4, 4, "x", {{"ab", B}, {"cdx", {}}}},
      {{{"ab", B}}, 0, 0, "x", {{"xab", B}}},
      {{{"abcd", B}}, 2, 2, "x", {{"abxcd", B}}},
      {{{"abc", I}, {"def", {}}}, 1, 3, "Z", {{"aZ", I}, {"def", {}}}},
      {{{"ab", B}, {"cd", {}}, {"ef", B}}, 2, 4, "", {{"abef", B}}},
      {{{"ab", B}}, 0, 2, "", {{"", {}}}},
      {{{"ab", B}}, 9, 9, "x", {{"ab", B}, {"x", {}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(splice_rich_text(c.in, c.s, c.e, c.text), c.out) << c.text;
  EXPECT_EQ(replace_text_in_spans({{"abcd", B}}, 2, 2, "x", std::vector<InlineMark>{}),
            (Spans{{"ab", B}, {"x", {}}, {"cd", B}}));
  const std::vector<InlineMark> BI = {InlineMark::bold(), InlineMark::italic()};
  const std::vector<InlineMark> IB = {InlineMark::italic(), InlineMark::bold()};
  EXPECT_EQ(normalize_inline_spans({{"a", BI}, {"", {}}, {"b", IB}}).size(), 2u);
  EXPECT_EQ(apply_text_edit_to_spans(core::CodeBody{"rust", "ab"}, "axb", 1, 1, "x"),
            core::BlockPayload(core::CodeBody{"rust", "axb"}));
  EXPECT_EQ(apply_text_edit_to_spans(core::ImagePayload{}, "new", 0, 0, "new"),
            core::BlockPayload::rich_text({{"new", {}}}));
}

TEST(GraphemeOffsets, BoundaryTable) {
  const std::vector<std::uint64_t> b = {0, 1, 3};  // "a" then a two-byte letter
  EXPECT_EQ(*previous_grapheme_boundary(b, 3), std::optional<std::uint64_t>(1));
  EXPECT_EQ(*previous_grapheme_boundary(b, 1), std::optional<std::uint64_t>(0));
  EXPECT_EQ(*previous_grapheme_boundary(b, 0), std::optional<std::uint64_t>());
  EXPECT_FALSE(previous_grapheme_boundary(b, 2));
  using P = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(snap_range_to_grapheme_boundaries(b, 3, 1, 2), (P{1, 3}));
  EXPECT_EQ(snap_range_to_grapheme_boundaries(b, 3, 2, 2), (P{1, 1}));
  EXPECT_EQ(snap_range_to_grapheme_boundaries(b, 3, 0, 9), (P{0, 3}));
  EXPECT_EQ(snap_range_to_grapheme_boundaries(b, 3, 5, 5), (P{3, 3}));
  EXPECT_EQ(snap_range_to_grapheme_boundaries(b, 3, 3, 1), (P{3, 3}));
}

core::TablePayload grid(std::size_t rows, std::size_t cols) {
  core::TablePayload t;
  t.rows.resize(rows);
  for (auto& r : t.rows) r.cells.resize(cols);
  t.columns.resize(cols);
  return t;
}

TEST(TableRuntime, StructuralPlansAndTheirRefusals) {
  const auto t = grid(3, 3);
  EXPECT_EQ(display(plan_insert_table_rows(1, t, 4, 1).error()), "table row insert out of bounds rows=3 index=4");
  auto append = plan_insert_table_rows(1, t, 3, 2);
  ASSERT_TRUE(append);
  const auto& ins = std::get<core::TableEditOperation::InsertRows>(append->forward[0].value);
  EXPECT_EQ(ins.rows.size(), 2u);
  EXPECT_EQ(ins.rows[0].cells.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<core::TableEditOperation::DeleteRows>(append->inverse[0].value));
  EXPECT_EQ(display(plan_insert_table_rows(1, t, 0, 0).error()), "table row insert count must be greater than zero");
  EXPECT_EQ(display(plan_delete_table_row(1, grid(1, 2), 0).error()), "cannot delete the last table row");
  EXPECT_EQ(display(plan_delete_table_column(1, grid(2, 1), 0).error()), "cannot delete the last table column");
  EXPECT_EQ(display(plan_delete_table_column(1, t, 5).error()), "column range 5+1 out of bounds");
  auto merged = t;
  merged.rows[2].cells[1].merge = core::TableCellMerge::origin(1, 2);
  merged.rows[2].cells[2].merge = core::TableCellMerge::covered(2, 1);
  EXPECT_EQ(display(plan_insert_table_columns(1, merged, 0, 1).error()), "cannot structurally edit table with merged cell 2:1");
  EXPECT_TRUE(plan_resize_table_column(1, merged, 0, 80));  // resizing ignores merges
  auto same = t;
  same.columns[1].width = core::TableLength::pixels(80);
  EXPECT_FALSE(plan_resize_table_column(1, same, 1, 80)->changed);
  auto dup = t;
  dup.rows[0].cells[1].spans = {{"h", B}};
  dup.columns[1].width = core::TableLength::pixels(90);
  auto col = plan_duplicate_table_column(1, dup, 1);
  const auto& ic = std::get<core::TableEditOperation::InsertColumns>(col->forward[0].value);
  EXPECT_EQ(ic.index, 2u);
  EXPECT_EQ(ic.columns[0].width, core::TableLength::pixels(90));
  EXPECT_EQ(ic.cells_by_row[0][0].spans, (Spans{{"h", B}}));
}

TEST(TableRuntime, RuntimeOfATableWithoutCells) {
  core::TablePayload empty;
  empty.rows.resize(2);
  TableRuntime rt = make_table_runtime(empty);
  EXPECT_EQ(rt.payload->rows.size(), 3u);
  EXPECT_EQ(rt.revision, 0u);
  EXPECT_FALSE(rt.dirty);
}

}  // namespace
}  // namespace tovrel::runtime
