// Which selection state wins, the rich text under a selection, the mark state
// the toolbar shows, and the payloads a selection waits for.
#include <gtest/gtest.h>

#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = core::RichBlockKind::Variant;
using core::InlineMark;
using core::InlineSpan;
using core::TextPosition;

core::BlockPayload spans(std::vector<InlineSpan> s) { return core::BlockPayload::rich_text(std::move(s)); }

core::BlockIndexRecord child(BlockId id, BlockId parent, std::uint16_t depth) {
  auto r = rec(id, RichBlockKind::paragraph(), 40.0, depth);
  r.parent_id = parent;
  return r;
}

// Ids in document order 1 2 9 4 5 6 7 3; 5 is a child of 4; 6 and 7 are not resident.
DocumentRuntime sample_doc() {
  const auto p = RichBlockKind::paragraph();
  std::vector<core::BlockIndexRecord> records = {rec(1, p), rec(2, p), rec(9, p), rec(4, p),
                                                 child(5, 4, 1), rec(6, p), rec(7, p), rec(3, p)};
  std::vector<core::BlockPayloadRecord> window;
  for (BlockId id : {1, 2, 9, 4, 5, 3}) window.push_back(payload(id, p, rich("text " + std::to_string(id))));
  return build(std::move(records), std::move(window));
}

TextPosition at(BlockId id, std::uint64_t offset) { return {id, offset, core::TextAffinity::Downstream}; }

TEST(SelectionQueries, BlockSpanTakesTheFirstStateThatApplies) {
  struct Case {
    const char* name;
    std::optional<core::DocumentSelection> selection;
    std::set<BlockId> blocks;
    bool cell_focus;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> cell_selection;
    std::optional<SelectionSpan> expected;
  };
  const TableCellTextPosition cell{1, 2, 1, 0};
  auto cell_at = [&](std::uint64_t off) { return TableCellTextPosition{cell.block_id, cell.row, cell.column, off}; };
  const std::vector<Case> cases = {
      {"text across blocks, as stored", core::DocumentSelection{at(4, 2), at(2, 3)}, {}, false, {},
       SelectionSpan{at(4, 2), at(2, 3)}},
      {"document selection wins over blocks", core::DocumentSelection{at(1, 0), at(1, 4)}, {9, 3}, true, {},
       SelectionSpan{at(1, 0), at(1, 4)}},
      {"blocks by position, not by id", {}, {9, 3, 5}, false, {},
       SelectionSpan{SelectedBlockEnd{9}, SelectedBlockEnd{3}}},
      {"unknown selected blocks are skipped", {}, {42, 5}, false, {},
       SelectionSpan{SelectedBlockEnd{5}, SelectedBlockEnd{5}}},
      {"no selected block in the index", {}, {42}, true, {}, std::nullopt},
      {"table cell text selection", {}, {}, true, std::pair<std::uint64_t, std::uint64_t>{5, 2},
       SelectionSpan{cell_at(5), cell_at(2)}},
      {"table cell caret", {}, {}, true, {}, SelectionSpan{cell_at(3), cell_at(3)}},
      {"nothing selected", {}, {}, false, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto rt = sample_doc();
    rt.selection().set_document_selection(c.selection);
    rt.selection().set_selected_blocks(c.blocks);
    if (c.cell_focus)
      rt.selection().set_table_cell_focus(TableCellFocus{cell.block_id, cell.row, cell.column, 3, {3, 3}, 0});
    rt.selection().set_table_cell_text_selection(c.cell_selection);
    EXPECT_EQ(rt.selection_block_span(), c.expected) << c.name;
  }
}

TEST(SelectionQueries, SubtreeIdsFollowEachPosition) {
  auto rt = sample_doc();
  using Ids = std::vector<BlockId>;
  EXPECT_EQ(selected_subtree_ids(rt, {3}), (Ids{4, 5}));
  EXPECT_EQ(selected_subtree_ids(rt, {0, 3}), (Ids{1, 4, 5}));
  EXPECT_EQ(selected_subtree_ids(rt, {4, 7}), (Ids{5, 3}));
  EXPECT_EQ(selected_subtree_ids(rt, {}), Ids{});
  EXPECT_EQ(selected_subtree_ids(rt, {99}), Ids{});
}

// One focused block (id 1) holding `content`, a second block (2) after it.
struct Focused {
  DocumentRuntime rt;
  Focused(std::vector<InlineSpan> content, std::pair<std::uint64_t, std::uint64_t> range,
          RichBlockKind kind = RichBlockKind::paragraph())
      : rt(build({rec(1, kind), rec(2, RichBlockKind::paragraph())},
                 {payload(1, kind, kind.is(V::Code) ? core::BlockPayload(core::CodeBody{{}, core::rich_text_plain_text(content)})
                                                    : spans(content)),
                  payload(2, RichBlockKind::paragraph(), rich("next"))})) {
    EXPECT_TRUE(rt.place_edit_caret(1, 0));
    edit_session(rt, [&](EditingSession& s) {
      s.range_start = range.first;
      s.range_end = range.second;
    });
  }
};

TEST(SelectionQueries, SelectedRichTextInOneSurface) {
  const InlineSpan ab{"ab", {InlineMark::bold()}}, cd{"cd", {}};
  struct Case {
    const char* name;
    std::vector<InlineSpan> content;
    std::pair<std::uint64_t, std::uint64_t> range;
    std::optional<core::DocumentSelection> selection;
    std::optional<SelectedRichText> expected;
  };
  const std::vector<Case> cases = {
      {"cut at both ends, marks kept", {ab, cd}, {1, 3}, {},
       SelectedRichText{"bc", {{"b", {InlineMark::bold()}}, {"c", {}}}}},
      {"backwards session range", {ab, cd}, {4, 2}, {}, SelectedRichText{"cd", {cd}}},
      {"clamped to the text", {ab, cd}, {2, 40}, {}, SelectedRichText{"cd", {cd}}},
      {"multi-byte word widened to whole characters", {{"中文字", {}}}, {4, 5}, {},
       SelectedRichText{"文", {{"文", {}}}}},
      {"caret only", {ab, cd}, {2, 2}, {}, std::nullopt},
      {"document selection inside the focused block", {ab, cd}, {0, 0},
       core::DocumentSelection{at(1, 3), at(1, 1)}, SelectedRichText{"bc", {{"b", {InlineMark::bold()}}, {"c", {}}}}},
      {"document selection across blocks", {ab, cd}, {0, 2}, core::DocumentSelection{at(1, 2), at(2, 2)},
       std::nullopt},
  };
  for (const auto& c : cases) {
    Focused f(c.content, c.range);
    f.rt.selection().set_document_selection(c.selection);
    EXPECT_EQ(f.rt.selected_rich_text(), c.expected) << c.name;
  }
}

TEST(SelectionQueries, SelectedRichTextRefusals) {
  Focused code({{"let x", {}}}, {0, 3}, RichBlockKind(V::Code));
  EXPECT_EQ(code.rt.selected_rich_text(), std::nullopt) << "a code block has no rich text";

  Focused unfocused({{"abc", {}}}, {0, 3});
  unfocused.rt.selection().set_focused_block(std::nullopt);
  EXPECT_EQ(unfocused.rt.selected_rich_text(), std::nullopt);

  Focused no_model({{"abc", {}}}, {0, 3});
  data_of(no_model.rt).drop_text_model(1);
  EXPECT_EQ(no_model.rt.selected_rich_text(), std::nullopt);
}

TEST(SelectionQueries, SelectedRichTextInAnImageCaption) {
  core::ImagePayload image;
  image.source = "a.png";
  image.caption = {{"Ünder", {InlineMark::italic()}}, {" sky", {}}};
  auto rt = build({rec(1, RichBlockKind(V::Image))}, {payload(1, RichBlockKind(V::Image), image, 4)});
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  edit_session(rt, [&](EditingSession& s) {
    s.surface = core::SurfaceId::image_caption(1);
    s.range_start = 1;  // inside "Ü": widened back to 0
    s.range_end = 8;
  });
  EXPECT_EQ(rt.selected_rich_text(), (SelectedRichText{"Ünder s", {{"Ünder", {InlineMark::italic()}}, {" s", {}}}}));

  edit_session(rt, [&](EditingSession& s) {
    s.range_start = 8;
    s.range_end = 1;
  });
  EXPECT_EQ(rt.selected_rich_text(), std::nullopt) << "first offset not smaller: empty";

  edit_session(rt, [&](EditingSession& s) { s.range_start = 0; });
  rt.selection().set_focused_content_version(3);  // opened on older content
  EXPECT_EQ(rt.selected_rich_text(), std::nullopt) << "stale editing session";
}

TEST(SelectionQueries, MarkStateOverTheSelectedSpans) {
  const InlineSpan bold_ab{"ab", {InlineMark::bold()}}, empty_bold{"", {InlineMark::bold()}}, cd{"cd", {}};
  const InlineSpan linked{"see", {InlineMark::link("https://a.example"), InlineMark::color("red")}};
  struct Case {
    const char* name;
    std::vector<InlineSpan> content;
    std::pair<std::uint64_t, std::uint64_t> range;
    InlineMark mark;
    MarkCoverage expected;
  };
  const std::vector<Case> cases = {
      {"bold and plain", {bold_ab, empty_bold, cd}, {0, 4}, InlineMark::bold(), MarkCoverage::Mixed},
      {"an empty bold span changes nothing", {cd, empty_bold, cd}, {0, 4}, InlineMark::bold(), MarkCoverage::Absent},
      {"all bold", {bold_ab, cd}, {0, 2}, InlineMark::bold(), MarkCoverage::All},
      {"other kind", {bold_ab, cd}, {0, 4}, InlineMark::italic(), MarkCoverage::Absent},
      {"same href", {linked}, {0, 3}, InlineMark::link("https://a.example"), MarkCoverage::All},
      {"other href", {linked}, {0, 3}, InlineMark::link("https://b.example"), MarkCoverage::Absent},
      {"document link is another kind", {linked}, {0, 3}, InlineMark::document_link("https://a.example"),
       MarkCoverage::Absent},
      {"colour compares its value", {linked}, {0, 3}, InlineMark::color("blue"), MarkCoverage::Absent},
      {"no selection", {bold_ab}, {1, 1}, InlineMark::bold(), MarkCoverage::Absent},
  };
  for (const auto& c : cases) {
    Focused f(c.content, c.range);
    EXPECT_EQ(f.rt.selection_mark_state(c.mark), c.expected) << c.name;
  }
}

TEST(SelectionQueries, HydrationPlanListsMissingCoveredPayloads) {
  auto rt = sample_doc();
  advance_request_generation(rt, 11);
  EXPECT_EQ(rt.selection_hydration_plan(), std::nullopt) << "nothing selected";

  rt.selection().set_selected_blocks({9, 4, 5});
  EXPECT_EQ(rt.selection_hydration_plan(), std::nullopt) << "every covered payload resident";

  rt.selection().set_document_selection(core::DocumentSelection{at(3, 1), at(4, 2)});  // backwards over 6 and 7
  auto plan = rt.selection_hydration_plan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->missing_blocks, (std::vector<BlockId>{6, 7}));
  EXPECT_EQ(plan->selection.block_ids, (std::vector<BlockId>{4, 5, 6, 7, 3}));
  EXPECT_EQ(plan->selection.span, (SelectionSpan{at(3, 1), at(4, 2)}));
  EXPECT_EQ(plan->document_id, 7u);
  EXPECT_EQ(plan->structure_version, rt.structure().index().structure_version);
  EXPECT_EQ(plan->payload_request_generation, 11u);

  rt.selection().set_document_selection(std::nullopt);
  rt.selection().set_selected_blocks({7, 2});
  plan = rt.selection_hydration_plan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->missing_blocks, (std::vector<BlockId>{7}));
  EXPECT_EQ(plan->selection.block_ids, (std::vector<BlockId>{2, 7}));

  rt.selection().set_document_selection(core::DocumentSelection{at(1, 0), at(42, 0)});
  EXPECT_EQ(rt.selection_hydration_plan(), std::nullopt) << "an end outside the document";
}

TEST(SelectionQueries, MaterializedSelectionCoversSubtreesInDocumentOrder) {
  auto rt = sample_doc();
  EXPECT_EQ(rt.materialize_selection(), std::nullopt) << "nothing selected";
  rt.selection().set_selected_blocks({3, 4});  // 4 brings its child 5; 3 comes last in the document
  EXPECT_EQ(rt.materialize_selection(),
            (MaterializedSelection{SelectionSpan{SelectedBlockEnd{4}, SelectedBlockEnd{3}}, {4, 5, 3}}));
  rt.selection().set_selected_blocks({4, 5});
  EXPECT_EQ(rt.materialize_selection()->block_ids, (std::vector<BlockId>{4, 5})) << "a descendant only once";
  rt.selection().clear_selected_blocks();
  rt.selection().set_table_cell_focus(TableCellFocus{9, 0, 1, 2, {2, 2}, 0});
  const TableCellTextPosition caret{9, 0, 1, 2};
  EXPECT_EQ(rt.materialize_selection(), (MaterializedSelection{SelectionSpan{caret, caret}, {9}}))
      << "a table cell covers its table";
  EXPECT_EQ(rt.selection_hydration_plan(), std::nullopt) << "every covered payload is resident";
}

TEST(SelectionQueries, AiPreviewReadyOnlyWhenCompleteWithText) {
  using S = InlineAiPreview::State;
  struct Case {
    S state;
    const char* text;
    bool ready;
  };
  for (const auto& c : {Case{S::Streaming, "partial", false}, Case{S::Complete, "done", true},
                        Case{S::Complete, "", false}, Case{S::Failed, "text", false}}) {
    InlineAiPreview p;
    p.state = c.state;
    p.text = c.text;
    EXPECT_EQ(ai_preview_ready(p), c.ready) << static_cast<int>(c.state) << " '" << c.text << "'";
  }
}

}  // namespace
}  // namespace tovrel::runtime
