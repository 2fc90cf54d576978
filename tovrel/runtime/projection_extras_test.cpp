#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/trace.h"
#include "tovrel/runtime/demo_document.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = RichBlockKind::Variant;

core::TablePayload table_of(const std::vector<std::vector<std::string>>& rows) {
  core::TablePayload t;
  for (const auto& r : rows) t.rows.push_back(demo_table_row(r));
  return t;
}

// A paragraph, a 2 × 2 table and another paragraph, all resident.
DocumentRuntime with_table() {
  return build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind(V::Table)), rec(3, RichBlockKind::paragraph())},
               {payload(1, RichBlockKind::paragraph(), rich("alpha")),
                payload(2, RichBlockKind(V::Table), table_of({{"a", "b"}, {"c", "d"}})),
                payload(3, RichBlockKind::paragraph(), rich("omega"))});
}

TEST(TableProjection, AReplacedTableIsMeasuredAgainAndAKeptOneIsNot) {
  DocumentRuntime rt = with_table();
  ProjectionWindow first = rt.build_window_projection(0, 3, 0, 3);
  const ProjectedBlock& t1 = first.blocks[1];
  ASSERT_TRUE(t1.table_layout);
  EXPECT_EQ(t1.table_layout->row_heights, (std::vector<float>{36.0f, 36.0f}));
  // The same handle: the same record is shared, frame after frame.
  ProjectionWindow again = rt.build_window_projection(0, 3, 0, 3);
  EXPECT_EQ(again.blocks[1].payload, t1.payload);
  EXPECT_EQ(again.blocks[1].table_cells.size(), 4u);
  // Copy-on-write: a changed table arrives as a new handle.
  auto changed = std::make_shared<core::TablePayload>(*rt.data().table_runtimes().at(2)->payload);
  changed->rows[1].cells[0].spans = {core::InlineSpan{std::string(300, 'x'), {}}};
  rt.data().table_runtimes().at(2)->payload = changed;
  ProjectionWindow after = rt.build_window_projection(0, 3, 0, 3);
  const ProjectedBlock& t2 = after.blocks[1];
  EXPECT_GT(t2.table_layout->row_heights[1], 36.0f);
  EXPECT_EQ(t2.table_cells[2].height, t2.table_layout->row_heights[1]);
  EXPECT_EQ(*t2.layout.measured_height, static_cast<double>(t2.table_layout->total_height + 30.0f));
  EXPECT_EQ(t2.payload->payload.get_if<core::TablePayload>()->rows[1].cells[0].spans[0].text.size(), 300u);
  EXPECT_NE(t2.payload, t1.payload);
}

TEST(TableProjection, TheTableTraceFollowsItsSwitch) {
  DocumentRuntime rt = with_table();
  rt.selection().set_table_cell_focus(TableCellFocus{2, 1, 0, 3, {0, 0}, 0});
  for (const char* value : {"1", "True"}) {
    ::setenv("TOVREL_TRACE_TABLE", value, 1);
    platform::base::reset_trace_cache_for_tests();
    ::testing::internal::CaptureStderr();
    (void)rt.build_window_projection(0, 3, 0, 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (std::string(value) == "1") {
      EXPECT_THAT(err, ::testing::HasSubstr(
                           "[tovrel][table][runtime][projection.table] block=2 visible_index=1 rows=2 cols=2 "
                           "height=102 focused=false focused_cell=Some(TableCellPosition { row: 1, col: 0 }) "
                           "focused_cell_offset=Some(3) payload_loaded=true\n"));
    } else {
      EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("projection.table")));  // not an accepted spelling
    }
  }
  ::unsetenv("TOVREL_TRACE_TABLE");
  platform::base::reset_trace_cache_for_tests();
}

TEST(InlineAiPreview, TravelsWithTheWindowThatHoldsItsTarget) {
  struct Case {
    const char* name;
    std::uint64_t source_version;
    BlockId target;
    std::uint64_t start, end;
    bool shown;
  };
  for (const Case& c : {
           Case{"current, target in window", 1, 3, 0, 3, true},
           Case{"target outside the window", 1, 3, 0, 2, false},
           Case{"source changed since", 2, 3, 0, 3, false},
       }) {
    DocumentRuntime rt = with_table();
    InlineAiPreview p;
    p.sources = {{1, c.source_version}};
    p.target = std::pair{core::TextPosition{c.target, 0}, core::TextPosition{c.target, 2}};
    p.text = "suggested";
    p.mode = "rewrite";
    rt.selection().set_ai_preview(p);
    ProjectionWindow w = rt.build_window_projection(c.start, c.end, c.start, c.end);
    EXPECT_EQ(w.inline_ai_preview.has_value(), c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(w.inline_ai_preview->text, "suggested");
      EXPECT_EQ(w.inline_ai_preview->mode, "rewrite");
    }
  }
  // With a caret instead of a range, the caret's block is the target; a live
  // selection the preview did not capture makes it stale.
  DocumentRuntime rt = with_table();
  InlineAiPreview p;
  p.sources = {{3, 1}};
  p.caret = std::pair<BlockId, std::uint64_t>{3, 0};
  rt.selection().set_ai_preview(p);
  rt.selection().set_editing_session(EditingSession{});
  rt.selection().set_focused_block(3);
  EXPECT_TRUE(rt.build_window_projection(0, 3, 0, 3).inline_ai_preview);
  rt.selection().set_document_selection(core::DocumentSelection{{1, 0, {}}, {1, 2, {}}});
  EXPECT_FALSE(rt.build_window_projection(0, 3, 0, 3).inline_ai_preview);
}

TEST(TableCellText, ReadsCellsAndMergeOrigins) {
  core::TablePayload t = table_of({{"head", "x"}, {"a", "b"}});
  t.rows[0].cells[1].merge = core::TableCellMerge::origin(2, 1);
  t.rows[1].cells[1].merge = core::TableCellMerge::covered(0, 1);
  DocumentRuntime rt = build({rec(1, RichBlockKind(V::Table))}, {payload(1, RichBlockKind(V::Table), t)});
  EXPECT_EQ(rt.table_cell_text(1, 0, 0), "head");
  EXPECT_EQ(rt.table_cell_text(1, 1, 1), "x");  // covered: the origin's text
  EXPECT_FALSE(rt.table_cell_text(1, 2, 0));
  EXPECT_FALSE(rt.table_cell_text(1, 0, 5));
  EXPECT_FALSE(rt.table_cell_text(9, 0, 0));
}

class SetCaretInBlock : public ::testing::Test {
 protected:
  // "añb" + "é" as e and a combining acute: bytes a(0) ñ(1..3) b(3) e(4) ́(5..7).
  DocumentRuntime rt = build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::paragraph())},
                             {payload(1, RichBlockKind::paragraph(), rich("a\xC3\xB1" "be\xCC\x81" "cdefgh")),
                              payload(2, RichBlockKind::paragraph(), rich("other"))});
  void SetUp() override {
    open_block_session(rt, 1, 1);
  }
  std::pair<std::uint64_t, std::uint64_t> range() const {
    return {rt.selection().editing_session()->range_start, rt.selection().editing_session()->range_end};
  }
};

TEST_F(SetCaretInBlock, SnapsToGraphemesAndExtendsFromTheAnchor) {
  EXPECT_EQ(rt.set_caret_in_block(1, 2, false), true);  // inside ñ: its start
  EXPECT_EQ(rt.selection().editing_session()->caret(), 1u);
  EXPECT_EQ(rt.set_caret_in_block(1, 6, false), true);  // inside e + accent
  EXPECT_EQ(rt.selection().editing_session()->caret(), 4u);
  EXPECT_EQ(rt.set_caret_in_block(1, 4, false), false);  // unchanged
  ASSERT_EQ(rt.set_caret_in_block(1, 9, false), true);
  EXPECT_EQ(rt.set_caret_in_block(1, 11, true), true);
  EXPECT_EQ(range(), (std::pair<std::uint64_t, std::uint64_t>{9, 11}));
  EXPECT_FALSE(rt.selection().editing_session()->backward);
  EXPECT_EQ(rt.selection().document_selection(),
            (core::DocumentSelection{core::TextPosition{1, 9}, core::TextPosition{1, 11}}));
  EXPECT_EQ(rt.set_caret_in_block(1, 8, true), true);  // back past the anchor
  EXPECT_EQ(range(), (std::pair<std::uint64_t, std::uint64_t>{8, 9}));
  EXPECT_TRUE(rt.selection().editing_session()->backward);
  EXPECT_EQ(rt.set_caret_in_block(1, 9, true), true);  // onto the anchor: no selection
  EXPECT_FALSE(rt.selection().document_selection());
  EXPECT_FALSE(rt.selection().selection_anchor());
  EXPECT_EQ(range(), (std::pair<std::uint64_t, std::uint64_t>{9, 9}));
}

TEST_F(SetCaretInBlock, MovesTheSurfaceToTheBlockTextAndDropsComposition) {
  edit_session(rt, [&](EditingSession& s) { s.surface = core::SurfaceId::table_cell(1, 0, 0); });
  rt.selection().set_composition(CompositionState{1, "x", 0, 0});
  const std::uint64_t target = rt.selection().editing_session()->target_generation;
  const std::uint64_t composition = rt.selection().editing_session()->composition_generation;
  ASSERT_TRUE(rt.set_caret_in_block(1, 3, false));
  EXPECT_EQ(rt.selection().editing_session()->surface, core::SurfaceId::block(1));
  EXPECT_EQ(rt.selection().editing_session()->target_generation, target + 1);
  EXPECT_EQ(rt.selection().editing_session()->composition_generation, composition + 1);
  EXPECT_FALSE(rt.selection().composition());
  EXPECT_TRUE(rt.selection().editing_session()->touched_blocks.contains(1));
}

TEST_F(SetCaretInBlock, AnotherBlockOnlyClearsPendingCaretState) {
  rt.selection().set_caret_anchors({5, 6});
  rt.selection().set_typing_marks(TypingMarks{});
  EXPECT_EQ(rt.set_caret_in_block(2, 1, false), false);
  EXPECT_FALSE(rt.selection().pending_caret_anchors()[0]);
  EXPECT_FALSE(rt.selection().typing_marks());
  EXPECT_EQ(rt.selection().focused_block(), 1u);
  data_of(rt).drop_text_model(1);
  EXPECT_EQ(display(rt.set_caret_in_block(1, 1, false).error()), "missing text model for block 1");
}

}  // namespace
}  // namespace tovrel::runtime
