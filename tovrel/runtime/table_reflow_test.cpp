#include <gtest/gtest.h>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/runtime_testing.h"
#include "tovrel/runtime/table_layout.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = RichBlockKind::Variant;

core::TablePayload empty_table(std::size_t rows, std::size_t cols) {
  core::TablePayload t;
  t.rows.resize(rows);
  for (auto& r : t.rows) r.cells.resize(cols);
  return t;
}
core::BlockPayload table_payload(core::TablePayload t) { return core::BlockPayload(std::move(t)); }

// Block 1 a paragraph, block 2 a 2 × 2 table (132 px), blocks 3..20 paragraphs
// of 40 px, in a 200 px viewport so the document scrolls.
DocumentRuntime fixture() {
  std::vector<core::BlockIndexRecord> records{rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind(V::Table))};
  std::vector<core::BlockPayloadRecord> window{payload(1, RichBlockKind::paragraph(), rich("one")),
                                               payload(2, RichBlockKind(V::Table), table_payload(empty_table(2, 2)))};
  for (BlockId id = 3; id <= 20; ++id) {
    records.push_back(rec(id, RichBlockKind::paragraph()));
    window.push_back(payload(id, RichBlockKind::paragraph(), rich("p")));
  }
  return build(std::move(records), std::move(window), 200.0);
}

std::size_t visible(const DocumentRuntime& rt, BlockId id) {
  return *rt.structure().visible().position_of(rt.structure().index(), id);
}
double indexed(const DocumentRuntime& rt, BlockId id) { return rt.layout().heights().heights()[visible(rt, id)]; }
const core::BlockLayoutMeta& meta(const DocumentRuntime& rt, BlockId id) {
  return rt.structure().index().layout_metas[*rt.structure().index().position_of(id)];
}

// A taller table: a three-line cell makes its first row 74.9 px.
core::TablePayload taller_table() {
  core::TablePayload t = empty_table(2, 2);
  t.rows[0].cells[0].spans = {{"a\nb\nc", {}}};
  return t;
}

TEST(TableReflow, ChangedTableIsMeasuredFlushedAndKeepsItsLayoutVersion) {
  DocumentRuntime rt = fixture();
  ASSERT_DOUBLE_EQ(indexed(rt, 2), 2 * 36.0 + 30.0);
  // The table's content changes outside the view; stale reports are queued for
  // it and for a changed paragraph.
  rt.install_resident_record(payload(2, RichBlockKind(V::Table), table_payload(taller_table()), 2));
  ASSERT_EQ(rt.queue_measured_height(2, 2, 500.0, true), true);
  ASSERT_EQ(rt.queue_measured_height(1, 1, 90.0, true), true);
  ASSERT_TRUE(rt.set_global_y(300.0));  // inside a paragraph below the table
  const BlockId top_block = rt.structure().visible().ids[rt.layout().heights().locate(300.0)->index];
  const double offset_in_top = 300.0 - *rt.layout().heights().prefix_height(visible(rt, top_block));
  const std::uint64_t version_before = meta(rt, 2).layout_version;
  const double pages_before = rt.layout().pages().total();

  remeasure_changed_tables(rt, {1, 2});

  const double expected = static_cast<double>(table_layout_height(taller_table()));
  EXPECT_NEAR(expected, 74.9 + 36.0 + 30.0, 1e-4);
  EXPECT_EQ(indexed(rt, 2), expected);
  EXPECT_EQ(meta(rt, 2).measured_height, expected);
  EXPECT_EQ(meta(rt, 2).layout_version, version_before);
  EXPECT_NEAR(rt.layout().pages().total(), pages_before + expected - 102.0, 1e-9);
  // Queued reports of changed blocks are dropped, the paragraph's without a
  // re-measure.
  EXPECT_TRUE(rt.layout().pending_heights().empty());
  EXPECT_EQ(indexed(rt, 1), 40.0);
  // The flush ran with Normal priority: the block at the viewport top stays put.
  EXPECT_NEAR(rt.layout().scroll().global_y,
              *rt.layout().heights().prefix_height(visible(rt, top_block)) + offset_in_top, 1e-9);
  EXPECT_NEAR(rt.layout().scroll().global_y, 300.0 + expected - 102.0, 1e-4);
}

TEST(TableReflow, ReflowAloneCountsAsALayoutChange) {
  // The flush bumps the layout version on its own; only the transaction's
  // re-measure puts it back.
  DocumentRuntime rt = fixture();
  rt.install_resident_record(payload(2, RichBlockKind(V::Table), table_payload(taller_table()), 2));
  const std::uint64_t version_before = meta(rt, 2).layout_version;
  ASSERT_TRUE(rt.reflow_block_height(2));
  EXPECT_EQ(meta(rt, 2).layout_version, version_before + 1);
  EXPECT_EQ(indexed(rt, 2), static_cast<double>(table_layout_height(taller_table())));
}

TEST(TableReflow, BlocksThatCannotBeMeasuredAreLeftAlone) {
  struct Case {
    const char* name;
    BlockId block;
    void (*prepare)(DocumentRuntime&);
  } cases[] = {
      {"paragraph", 1, [](DocumentRuntime&) {}},
      {"table without runtime", 2, [](DocumentRuntime& rt) { data_of(rt).drop_table(2); }},
      {"table not resident", 2, [](DocumentRuntime& rt) { residency_of(rt).remove_resident(2); }},
      {"table being animated", 2, [](DocumentRuntime& rt) { rt.layout().set_height_animating(2, true); }},
      {"unknown block", 99, [](DocumentRuntime&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRuntime rt = fixture();
    // The table runtime holds a taller table than the index knows.
    rt.install_resident_record(payload(2, RichBlockKind(V::Table), table_payload(taller_table()), 2));
    ASSERT_TRUE(rt.set_global_y(300.0));
    c.prepare(rt);
    const auto heights = rt.layout().heights().heights();
    const auto metas = rt.structure().index().layout_metas;
    const double y = rt.layout().scroll().global_y;
    EXPECT_TRUE(rt.reflow_block_height(c.block));
    remeasure_changed_tables(rt, {c.block});
    EXPECT_EQ(rt.layout().heights().heights(), heights);
    EXPECT_EQ(rt.structure().index().layout_metas, metas);
    EXPECT_EQ(rt.layout().scroll().global_y, y);
    EXPECT_TRUE(rt.layout().pending_heights().empty());
  }
}

TEST(TableReflow, UnchangedTableIsNotFlushed) {
  DocumentRuntime rt = fixture();
  const auto metas = rt.structure().index().layout_metas;
  remeasure_changed_tables(rt, {2});
  EXPECT_EQ(rt.structure().index().layout_metas, metas);
  EXPECT_TRUE(rt.layout().pending_heights().empty());
}

TEST(TableReflow, RowsInsertedByATransactionAreMeasuredAfterIt) {
  DocumentRuntime rt = fixture();
  core::TableRowPayload row;
  row.cells.resize(2);
  row.cells[1].spans = {{"x\ny", {}}};
  const core::TableEditOperation insert{core::table_op::InsertRows{2, 1, {row}}};
  const core::TableEditOperation remove{core::table_op::DeleteRows{2, 1, {row}}};
  auto t = transaction_from_operations(50, core::TransactionKind::ExplicitCommand, 50, {insert}, {remove});
  auto applied = rt.apply_transaction(t, core::TransactionOrigin::User);
  ASSERT_TRUE(applied) << display(applied.error());
  const std::uint64_t version_after_transaction = meta(rt, 2).layout_version;

  remeasure_changed_tables(rt, applied->changed_blocks);

  const core::TablePayload& now = *rt.data().table_runtimes().at(2)->payload;
  ASSERT_EQ(now.rows.size(), 3u);
  const double expected = static_cast<double>(table_layout_height(now));
  EXPECT_NEAR(expected, 36.0 + (2 * 20.3 + 14.0) + 36.0 + 30.0, 1e-4);
  EXPECT_EQ(indexed(rt, 2), expected);
  EXPECT_EQ(meta(rt, 2).layout_version, version_after_transaction);
}

}  // namespace
}  // namespace tovrel::runtime
