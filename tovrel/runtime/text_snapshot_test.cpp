#include <gtest/gtest.h>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_testing.h"
#include "tovrel/runtime/text_snapshot.h"

namespace tovrel::runtime {
namespace {

using core::RichBlockKind;
using namespace test_fixtures;

// 50 paragraphs of 40 px: 2000 px under a 720 px viewport, so the scroll
// position can lie anywhere in [0, 1280].
DocumentRuntime fifty_blocks() {
  std::vector<core::BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> window;
  for (BlockId id = 1; id <= 50; ++id) {
    records.push_back(rec(id, RichBlockKind::paragraph(), 40.0));
    window.push_back(payload(id, RichBlockKind::paragraph(), rich("block " + std::to_string(id)), id + 100));
  }
  return build(std::move(records), std::move(window));
}

void focus(DocumentRuntime& rt, BlockId id, std::uint64_t start, std::uint64_t end, bool backward) {
  EditingSession s;
  s.surface = core::SurfaceId::block(id);
  s.range_start = start;
  s.range_end = end;
  s.backward = backward;
  rt.selection().set_editing_session(s);
  rt.selection().set_focused_block(id);
}

TEST(CaptureTextSnapshot, MissingPayloadIsAnError) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::paragraph())},
                             {payload(1, RichBlockKind::paragraph(), rich("a"))});
  auto s = rt.capture_text_snapshot(2);
  ASSERT_FALSE(s);
  EXPECT_EQ(display(s.error()), "missing payload for block 2");
  EXPECT_EQ(display(rt.capture_text_snapshot(99).error()), "missing payload for block 99");
}

TEST(CaptureTextSnapshot, CopiesContentAndTheSessionOnlyForTheFocusedBlock) {
  DocumentRuntime rt = fifty_blocks();
  auto unfocused = rt.capture_text_snapshot(3);
  ASSERT_TRUE(unfocused) << display(unfocused.error());
  EXPECT_EQ(unfocused->block_id, 3u);
  EXPECT_EQ(unfocused->content_version, 103u);
  EXPECT_EQ(unfocused->kind, RichBlockKind::paragraph());
  EXPECT_EQ(unfocused->payload, rich("block 3"));
  EXPECT_FALSE(unfocused->focused);
  EXPECT_FALSE(unfocused->surface);
  EXPECT_EQ(unfocused->range_start, 0u);
  EXPECT_EQ(unfocused->range_end, 0u);

  focus(rt, 3, 2, 5, true);
  auto focused = rt.capture_text_snapshot(3);
  ASSERT_TRUE(focused);
  EXPECT_TRUE(focused->focused);
  EXPECT_EQ(focused->surface, core::SurfaceId::block(3));
  EXPECT_EQ(focused->range_start, 2u);
  EXPECT_EQ(focused->range_end, 5u);
  EXPECT_TRUE(focused->backward);

  // Another block's snapshot does not take the session's range.
  auto other = rt.capture_text_snapshot(4);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->focused);
  EXPECT_EQ(other->range_end, 0u);
}

TEST(CaptureTextSnapshot, ScrollAnchorIsTheBlockAtTheViewportTop) {
  struct Case {
    double y;
    BlockId block;
    double offset;
    double scroll_y;
  };
  const Case cases[] = {
      {0.0, 1, 0.0, 0.0},
      {130.0, 4, 10.0, 130.0},
      {1279.5, 32, 39.5, 1279.5},
      {1280.0, 33, 0.0, 1280.0},
      {9000.0, 33, 0.0, 1280.0},  // the position is clamped to the last full viewport
  };
  DocumentRuntime rt = fifty_blocks();
  // An anchor left from an earlier request must not stand in for the current position.
  rt.layout().set_scroll_anchor(core::ScrollAnchor{50, 3.0, 100.0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ASSERT_TRUE(rt.set_global_y(c.y));
    rt.layout().set_scroll_anchor(core::ScrollAnchor{50, 3.0, 100.0});
    auto s = rt.capture_text_snapshot(7);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->scroll_anchor);
    EXPECT_EQ(*s->scroll_anchor, (core::ScrollAnchor{c.block, c.offset, 0.0}));
    EXPECT_EQ(s->scroll_y, c.scroll_y);
  }
}

TEST(CaptureTextSnapshot, UndoingRestoresTheCapturedScrollPosition) {
  DocumentRuntime rt = fifty_blocks();
  ASSERT_TRUE(rt.set_global_y(130.0));
  auto s = rt.capture_text_snapshot(5);
  ASSERT_TRUE(s);
  ASSERT_TRUE(rt.set_global_y(900.0));
  ASSERT_TRUE(rt.apply_scroll_anchor(s->scroll_anchor, s->scroll_y));
  EXPECT_EQ(rt.layout().scroll().global_y, 130.0);
}

TEST(CaptureTextSnapshot, RecordsTheFocusedTableCellOnlyForItsTable) {
  DocumentRuntime rt = fifty_blocks();
  rt.selection().set_table_cell_focus(TableCellFocus{7, 1, 2, 3});
  struct Case {
    BlockId block;
    bool has_cell;
  };
  for (const Case c : {Case{7, true}, Case{8, false}}) {
    SCOPED_TRACE(c.block);
    for (auto capture : {&DocumentRuntime::capture_text_snapshot, &DocumentRuntime::capture_text_undo_snapshot}) {
      auto s = (rt.*capture)(c.block);
      ASSERT_TRUE(s) << display(s.error());
      ASSERT_EQ(s->table_cell.has_value(), c.has_cell);
      if (c.has_cell) { EXPECT_EQ(*s->table_cell, *rt.selection().table_cell_focus()); }
    }
  }
  rt.selection().set_table_cell_focus(std::nullopt);
  EXPECT_FALSE(rt.capture_text_snapshot(7)->table_cell);
}

TEST(RecordTextUndoSnapshot, AnotherFocusedCellIsANewStep) {
  DocumentRuntime rt = fifty_blocks();
  rt.selection().set_table_cell_focus(TableCellFocus{7, 0, 0});
  ASSERT_TRUE(rt.record_text_undo_snapshot(7));
  ASSERT_TRUE(rt.record_text_undo_snapshot(7));
  EXPECT_EQ(rt.history().undo().text_undo.at(7).size(), 1u);  // nothing changed: merged
  rt.selection().set_table_cell_focus(TableCellFocus{7, 1, 0});
  ASSERT_TRUE(rt.record_text_undo_snapshot(7));
  ASSERT_EQ(rt.history().undo().text_undo.at(7).size(), 2u);
  EXPECT_EQ(rt.history().undo().text_undo.at(7).back().table_cell->row, 1u);
}

TEST(SnapshotFocusEq, ComparesEveryFocusField) {
  TextUndoSnapshot base;
  base.block_id = 1;
  base.focused = true;
  base.surface = core::SurfaceId::block(1);
  base.range_start = 2;
  base.range_end = 4;
  struct Case {
    const char* name;
    void (*change)(TextUndoSnapshot&);
    bool equal;
  };
  const Case cases[] = {
      {"identical", [](TextUndoSnapshot&) {}, true},
      {"content differs", [](TextUndoSnapshot& s) { s.payload = rich("other"); s.content_version = 9; }, true},
      {"scroll differs", [](TextUndoSnapshot& s) { s.scroll_y = 50.0; }, true},
      {"not focused", [](TextUndoSnapshot& s) { s.focused = false; }, false},
      {"no surface", [](TextUndoSnapshot& s) { s.surface.reset(); }, false},
      {"other surface", [](TextUndoSnapshot& s) { s.surface = core::SurfaceId::table_cell(1, 0, 0); }, false},
      {"range start", [](TextUndoSnapshot& s) { s.range_start = 3; }, false},
      {"range end", [](TextUndoSnapshot& s) { s.range_end = 5; }, false},
      {"backward", [](TextUndoSnapshot& s) { s.backward = true; }, false},
      {"affinity", [](TextUndoSnapshot& s) { s.affinity = core::TextAffinity::Upstream; }, false},
      {"selection", [](TextUndoSnapshot& s) { s.pending_selection = core::DocumentSelection{}; }, false},
      {"cell focused", [](TextUndoSnapshot& s) { s.table_cell = TableCellFocus{1, 0, 0}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextUndoSnapshot other = base;
    c.change(other);
    EXPECT_EQ(snapshot_focus_eq(base, other), c.equal);
    EXPECT_EQ(snapshot_focus_eq(other, base), c.equal);
  }
}

}  // namespace
}  // namespace tovrel::runtime
