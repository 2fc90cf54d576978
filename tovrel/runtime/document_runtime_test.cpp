#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/unicode.h"
#include "tovrel/runtime/demo_document.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/height_model.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using core::RichBlockKind;
using V = RichBlockKind::Variant;

using namespace test_fixtures;

TEST(DocumentRuntime, EmptyDocumentBuilds) {
  DocumentRuntime rt = build({}, {});
  EXPECT_EQ(rt.structure().index().len(), 0u);
  EXPECT_EQ(rt.structure().visible().count(), 0u);
  EXPECT_EQ(rt.layout().scroll().model_total_height, 0.0);
  EXPECT_FALSE(rt.data().title());
  EXPECT_EQ(rt.data().next_transaction_id(), 1u);
  EXPECT_EQ(rt.data().revision(), rt.structure().index().structure_version);
  EXPECT_EQ(rt.viewport_block_ranges(), ViewportRanges{});
}

TEST(DocumentRuntime, RefusesBrokenInputWithItsStopMessage) {
  auto dup = DocumentRuntime::from_index(1, {rec(7, RichBlockKind::paragraph()), rec(7, RichBlockKind::paragraph())},
                                         {}, 1, 720, 10, {});
  EXPECT_EQ(display(dup.error()), "document index is valid: DuplicateBlockId(7)");
  auto vp = DocumentRuntime::from_index(1, {}, {}, 1, std::nan(""), 10, {});
  EXPECT_EQ(display(vp.error()), "demo scroll state is valid: InvalidCoordinate(\"viewport_height\")");
  auto h = DocumentRuntime::from_index(1, {rec(1, RichBlockKind::paragraph(), -2.0)}, {}, 1, 720, 10, {});
  EXPECT_EQ(display(h.error()), "demo heights are valid: invalid block height: -2");
}

TEST(DocumentRuntime, WindowKindsAndFittedHeights) {
  auto wb_measured = rec(1, RichBlockKind(V::Whiteboard));
  wb_measured.layout_meta.measured_height = 600.0;
  auto wb_close = rec(2, RichBlockKind(V::Whiteboard));
  wb_close.layout_meta.measured_height = 480.3;
  core::TablePayload table;
  table.rows.resize(2);
  for (auto& r : table.rows) r.cells.resize(2);
  DocumentRuntime rt = build(
      {wb_measured, wb_close, rec(3, RichBlockKind(V::Video)), rec(4, RichBlockKind(V::Video)),
       rec(5, RichBlockKind::paragraph()), rec(6, RichBlockKind::paragraph()), rec(7, RichBlockKind(V::Table)),
       rec(8, RichBlockKind(V::Table), 77.0)},
      {payload(4, RichBlockKind(V::Video), core::VideoPayload{}), payload(5, RichBlockKind::heading(2), rich("x")),
       payload(6, RichBlockKind::custom("k"), rich("y")), payload(7, RichBlockKind(V::Table), table)});
  const auto& m = rt.structure().index().layout_metas;
  EXPECT_EQ(m[0].estimated_height, 480.0);
  EXPECT_FALSE(m[0].measured_height);
  EXPECT_TRUE(m[0].dirty);
  EXPECT_EQ(m[1].measured_height, 480.3);
  EXPECT_EQ(m[2].measured_height, 498.0);
  EXPECT_FALSE(m[2].dirty);
  EXPECT_EQ(m[3].measured_height, 800.0 / (16.0 / 9.0) + 48.0);
  EXPECT_EQ(rt.structure().index().kind_tags[4], 26);
  EXPECT_EQ(rt.structure().index().kind_tags[5], 65535);
  EXPECT_EQ(m[6].measured_height, 72.0 + 30.0);
  EXPECT_EQ(m[7].estimated_height, 77.0);
  EXPECT_EQ(rt.block_kind(5), RichBlockKind::heading(2));
  EXPECT_EQ(rt.block_kind(8), RichBlockKind(V::Table));
  EXPECT_FALSE(rt.block_kind(99));
  EXPECT_EQ(rt.block_descriptor(99), RichBlockKind::paragraph());
}

TEST(DocumentRuntime, IndexRecordsRoundTrip) {
  std::vector<core::BlockIndexRecord> records = {rec(3, RichBlockKind::paragraph()), rec(1, RichBlockKind::heading(3))};
  records[1].parent_id = 3;
  records[1].depth = 1;
  auto idx = build_structure_index(1, records, 1);
  EXPECT_EQ(idx->index_records(), records);
  auto mismatch = records;
  mismatch[0].layout_meta.block_id = 9;
  EXPECT_EQ(build_structure_index(1, mismatch, 1).error().debug(),
            "LayoutMetaBlockIdMismatch { record_id: 3, meta_block_id: 9 }");
}

TEST(DocumentRuntime, ResidencyWindowFollowsTheLimit) {
  EXPECT_EQ(build({rec(1, RichBlockKind::paragraph())}, {}, 720, 50).payloads().residency().window_len, 1u);
  EXPECT_EQ(build({rec(1, RichBlockKind::paragraph())}, {}, 720, 0).payloads().residency().window_len, 0u);
}

TEST(DocumentRuntime, TitleFromTheFirstNonBlankHeading) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::heading(1)), rec(2, RichBlockKind::heading(2)),
                              rec(3, RichBlockKind::heading(1))},
                             {payload(1, RichBlockKind::heading(1), rich("  \t")),
                              payload(2, RichBlockKind::heading(2), rich("Sub")),
                              payload(3, RichBlockKind::heading(1), rich("  Real title "))});
  EXPECT_EQ(rt.data().title(), "Real title");
}

TEST(DocumentRuntime, TitleDoesNotJumpWhenTheFirstHeadingIsEvicted) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::heading(1)), rec(2, RichBlockKind::heading(1))},
                             {payload(1, RichBlockKind::heading(1), rich("First")),
                              payload(2, RichBlockKind::heading(1), rich("Second"))});
  ASSERT_EQ(rt.data().title(), "First");
  residency_of(rt).remove_resident(1);
  EXPECT_FALSE(rt.first_heading_title());
  rt.refresh_title();
  EXPECT_EQ(rt.data().title(), "First");
  // Not resident from the start: no later heading stands in for it.
  DocumentRuntime cold = build({rec(1, RichBlockKind::heading(1)), rec(2, RichBlockKind::heading(1))},
                               {payload(2, RichBlockKind::heading(1), rich("Second"))});
  EXPECT_FALSE(cold.data().title());
}

// The title search visits only resident blocks and the heading tags before
// them; it must answer what a walk over every block in order answers.
TEST(DocumentRuntime, TitleMatchesAWalkOverEveryBlock) {
  const RichBlockKind kinds[] = {RichBlockKind::paragraph(), RichBlockKind::heading(1), RichBlockKind::heading(2)};
  const char* texts[] = {"", " \t", "A", " B "};
  std::uint64_t seed = 7;
  auto next = [&](std::uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  for (int round = 0; round < 300; ++round) {
    const std::uint64_t n = 1 + next(10);
    std::vector<core::BlockIndexRecord> records;
    std::vector<core::BlockPayloadRecord> window;
    for (BlockId id = 1; id <= n; ++id) {
      const auto& tag_kind = kinds[next(3)];
      records.push_back(rec(id, tag_kind));
      // Now and then the resident kind differs from the structure's tag.
      const auto& kind = next(4) == 0 ? kinds[next(3)] : tag_kind;
      if (next(3) != 0) window.push_back(payload(id, kind, rich(texts[next(4)])));
    }
    DocumentRuntime rt = build(records, window);
    std::optional<std::string> expected;
    for (std::size_t i = 0; i < rt.structure().index().len(); ++i) {
      const ResidentPayload* r = rt.resident(rt.structure().index().ids[i]);
      if (r == nullptr) {
        if (rt.structure().index().kind_tags[i] == core::rich_block_kind_u16_tag(RichBlockKind::heading(1))) break;
        continue;
      }
      if (!r->kind.is(RichBlockKind::Variant::Heading) || r->kind.level() != 1) continue;
      const std::string text = r->payload.plain_text();
      const auto trimmed = platform::base::trim_white_space(text);
      if (!trimmed.empty()) {
        expected = std::string(trimmed);
        break;
      }
    }
    EXPECT_EQ(rt.first_heading_title(), expected) << "round " << round;
  }
}

TEST(DocumentRuntime, IdsNeverRepeatAcrossSessions) {
  DocumentRuntime rt = build({rec(5, RichBlockKind::paragraph()), rec(9, RichBlockKind::paragraph())}, {});
  EXPECT_EQ(rt.take_transaction_id(), 1u);
  rt.seed_ids_from_store(41, 120);  // the store has seen transaction 41 and block 120 (since deleted)
  EXPECT_EQ(rt.take_transaction_id(), 42u);
  EXPECT_EQ(rt.take_transaction_id(), 43u);
  EXPECT_EQ(rt.allocate_block_id(), 121u);
  rt.seed_ids_from_store(5, 3);  // a lower report never lowers the floors
  EXPECT_EQ(rt.take_transaction_id(), 44u);
  EXPECT_EQ(rt.allocate_block_id(), 122u);
  // Without a store report, a deleted highest block's id is still not reused.
  DocumentRuntime fresh = build({rec(5, RichBlockKind::paragraph()), rec(9, RichBlockKind::paragraph())}, {});
  structure_index_of(fresh).positions.erase(9);
  EXPECT_EQ(fresh.allocate_block_id(), 10u);
  fresh.seed_ids_from_store(UINT64_MAX, 0);
  EXPECT_EQ(fresh.take_transaction_id(), UINT64_MAX);
}

TEST(DocumentRuntime, SavedHeightsOfZeroReopen) {
  // A column block estimates 0 and an image may be measured at 0: what the
  // runtime saves must pass the same height rule on reopening.
  DocumentRuntime rt = build({rec(1, RichBlockKind(V::Column), 0.0), rec(2, RichBlockKind(V::Image))},
                             {payload(2, RichBlockKind(V::Image), core::ImagePayload{})});
  ASSERT_EQ(rt.record_measured_height(2, 1, 0.0), true);
  ASSERT_TRUE(rt.apply_height_flush(HeightFlushPriority::Normal));
  auto saved = rt.index_records();
  for (const auto& r : saved) EXPECT_TRUE(is_valid_block_height(effective_height(r.layout_meta)));
  EXPECT_TRUE(DocumentRuntime::from_index(7, saved, {}, 3, 720, 10, {}));
}

TEST(DocumentRuntime, ViewportRangesOfALongColumn) {
  std::vector<core::BlockIndexRecord> records;
  for (BlockId i = 1; i <= 10000; ++i) records.push_back(rec(i, RichBlockKind::paragraph(), 20.0));
  DocumentRuntime rt = build(records, {}, 800.0);
  edit_scroll(rt, [&](ScrollState& s) { s.model_total_height = 200000.0 + bottom_padding(800.0); });
  auto r = rt.viewport_block_ranges();
  EXPECT_EQ(r.visible, (Range64{0, 41}));
  EXPECT_EQ(r.prefetch, (Range64{0, 81}));
  EXPECT_EQ(r.pages, (Range64{0, 1}));
  EXPECT_EQ(r.window, r.visible);
  ASSERT_TRUE(rt.set_global_y(100000));
  r = rt.viewport_block_ranges();
  EXPECT_EQ(r.visible, (Range64{5000, 5041}));
  EXPECT_EQ(r.prefetch, (Range64{4960, 5081}));
  EXPECT_EQ(r.pages, (Range64{4, 6}));
  edit_scroll(rt, [&](ScrollState& s) {
    s.overscan_mode = 1;
    s.viewport_height = 200;
  });
  r = rt.viewport_block_ranges();
  EXPECT_EQ(r.prefetch.start, 4980u);  // the block at 100000 - 384
  EXPECT_EQ(r.prefetch.end, (100000u + 200 + 100) / 20 + 1);
  EXPECT_EQ(rt.locate_y(-50)->block_position, 0u);
  EXPECT_EQ(rt.locate_y(std::numeric_limits<double>::infinity())->y, 100000.0);
  EXPECT_EQ(rt.set_global_y(std::nan("")).error(), ScrollTargetError(scroll_target_error::InvalidCoordinate{"global_y"}));
}

TEST(DocumentRuntime, ScrollTargetErrorTexts) {
  namespace ste = scroll_target_error;
  const std::tuple<ScrollTargetError, std::string_view, std::string_view> cases[] = {
      {ste::InvalidCoordinate{"global_y"}, "invalid virtual scroll coordinate: global_y", "InvalidCoordinate(\"global_y\")"},
      {ste::UnknownBlock{42}, "unknown block scroll target: 42", "UnknownBlock(42)"},
  };
  for (const auto& [error, text, debug] : cases) {
    EXPECT_EQ(display(error), text);
    EXPECT_EQ(debug_string(error), debug);
  }
}

TEST(DocumentRuntime, FoldingRebuildsTheDerivedIndexes) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::heading(1), 50), rec(2, RichBlockKind::paragraph(), 20),
                              rec(3, RichBlockKind::heading(1), 50), rec(4, RichBlockKind::paragraph(), 20)},
                             {});
  ASSERT_TRUE(rt.set_block_folded(1, true));
  EXPECT_EQ(rt.structure().visible().ids, (std::vector<BlockId>{1, 3, 4}));
  EXPECT_EQ(rt.layout().heights().total(), 120.0);
  EXPECT_EQ(rt.layout().pages().total(), 120.0);
  EXPECT_TRUE(rt.structure().folded_blocks().contains(1));
  EXPECT_EQ(rt.visible_representative(2)->representative, 1u);
  EXPECT_TRUE(rt.data().index_dirty());
  ASSERT_TRUE(rt.set_block_folded(1, false));
  EXPECT_EQ(rt.structure().visible().count(), 4u);
  EXPECT_FALSE(rt.set_block_folded(99, true));
}

class Heights : public ::testing::Test {
 protected:
  DocumentRuntime rt = build(
      {rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::heading(1), 75), rec(3, RichBlockKind(V::Image), 260)},
      {payload(1, RichBlockKind::paragraph(), rich("p")), payload(2, RichBlockKind::heading(1), rich("h")),
       payload(3, RichBlockKind(V::Image), core::ImagePayload{})},
      200.0);
};

TEST_F(Heights, ToleranceDecidesWhatIsQueued) {
  struct Case { BlockId id; double h; bool exact; bool queued; };
  for (const Case& c : {Case{1, 40.9, false, false}, Case{1, 41.3, false, true}, Case{1, 40.9, true, true},
                        Case{2, 76.9, false, false}, Case{2, 77.0, false, true}, Case{3, 260.4, false, false},
                        Case{3, 260.6, false, true}, Case{1, -0.0, false, true}}) {
    rt.layout().take_pending_heights();
    auto q = rt.queue_measured_height(c.id, 1, c.h, c.exact);
    ASSERT_TRUE(q);
    EXPECT_EQ(*q, c.queued) << c.id << " " << c.h;
  }
  EXPECT_EQ(display(rt.record_measured_height(1, 1, -0.5).error()), "invalid measured height for block 1: -0.5");
  EXPECT_EQ(display(rt.record_measured_height(1, 1, std::nan("")).error()), "invalid measured height for block 1: NaN");
  EXPECT_EQ(display(rt.record_measured_height(1, 1, INFINITY).error()), "invalid measured height for block 1: inf");
  rt.layout().set_height_animating(1, true);
  EXPECT_EQ(rt.record_measured_height(1, 1, std::nan("")), false);
}

TEST_F(Heights, StaleVersionsAndRepeatedReports) {
  ASSERT_EQ(rt.record_measured_height(1, 1, 50.0), true);
  EXPECT_EQ(rt.record_measured_height(1, 0, 60.0), false);
  EXPECT_EQ(rt.layout().pending_heights().at(1).height, 50.0);
  ASSERT_EQ(rt.record_measured_height(1, 1, 55.0), true);
  EXPECT_EQ(rt.layout().pending_heights().size(), 1u);
  EXPECT_EQ(rt.layout().pending_heights().at(1).height, 55.0);
  EXPECT_EQ(rt.record_measured_height(99, 1, 55.0), false);
}

TEST_F(Heights, FlushUpdatesIndexPagesAndKeepsTheTopBlock) {
  edit_scroll(rt, [&](ScrollState& s) { s.model_total_height = 1000; });  // allow scrolling for the test
  ASSERT_TRUE(rt.set_global_y(90.0));          // 50 px into block 2 (top 40)
  ASSERT_EQ(rt.record_measured_height(1, 1, 100.0), true);
  auto changed = rt.apply_height_flush(HeightFlushPriority::Normal);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  EXPECT_EQ(rt.structure().index().layout_metas[0].measured_height, 100.0);
  EXPECT_EQ(rt.structure().index().layout_metas[0].layout_version, 1u);
  EXPECT_EQ(rt.layout().heights().total(), 100 + 75 + 260);
  EXPECT_EQ(rt.layout().pages().total(), 435.0);
  EXPECT_EQ(rt.layout().scroll().model_total_height, 435.0 + 180.0);
  EXPECT_EQ(rt.layout().scroll().global_y, 150.0);  // the anchor block moved down by 60
  EXPECT_EQ(rt.layout().scroll().height_change, 3);
  EXPECT_TRUE(rt.data().index_dirty());
  EXPECT_EQ(rt.apply_height_flush(HeightFlushPriority::Normal), false);
}

TEST_F(Heights, DeferredFlushOnlyClampsAndStaleEntriesChangeNothing) {
  edit_scroll(rt, [&](ScrollState& s) { s.model_total_height = 1000; });
  ASSERT_TRUE(rt.set_global_y(90.0));
  ASSERT_EQ(rt.record_measured_height(1, 1, 100.0), true);
  ASSERT_TRUE(rt.apply_height_flush(HeightFlushPriority::DeferRemote));
  EXPECT_EQ(rt.layout().scroll().global_y, 90.0);
  ASSERT_EQ(rt.record_measured_height(3, 1, 300.0), true);
  residency_of(rt).remove_resident(3);
  EXPECT_EQ(rt.apply_height_flush(HeightFlushPriority::Normal), false);
}

TEST(DocumentRuntime, ProjectionOfAPartlyResidentWindow) {
  core::TablePayload table;
  table.rows.resize(2);
  for (auto& r : table.rows) r.cells.resize(2);
  table.rows[0].cells[1].merge = core::TableCellMerge::origin(2, 1);
  table.rows[1].cells[1].merge = core::TableCellMerge::covered(0, 1);
  table.header_rows = 1;
  DocumentRuntime rt = build(
      {rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind(V::NumberedList)), rec(3, RichBlockKind(V::Image), 100),
       rec(4, RichBlockKind(V::Table)), rec(5, RichBlockKind::paragraph())},
      {payload(1, RichBlockKind::paragraph(), rich("abcdef")), payload(2, RichBlockKind(V::NumberedList), rich("x")),
       payload(3, RichBlockKind(V::Image), core::ImagePayload{}), payload(4, RichBlockKind(V::Table), table)},
      720, 5);
  rt.selection().set_document_selection(core::DocumentSelection{{1, 3, {}}, {2, 1, {}}});
  ProjectionWindow w = rt.build_window_projection(0, 5, 0, 5);
  ASSERT_FALSE(w.placeholder);
  ASSERT_EQ(w.blocks.size(), 5u);
  EXPECT_FALSE(w.all_resident);
  EXPECT_TRUE(w.blocks[4].placeholder);
  EXPECT_EQ(w.blocks[4].kind, RichBlockKind::paragraph());
  EXPECT_EQ(w.blocks[1].marker, (BlockMarker{2, 0, 1}));
  EXPECT_EQ(w.blocks[0].selection, (BlockSelectionSpan{false, 3, 6}));
  EXPECT_EQ(w.blocks[1].selection, (BlockSelectionSpan{false, 0, 1}));
  EXPECT_FALSE(w.blocks[0].in_block_selection);
  EXPECT_EQ(w.blocks[2].layout.estimated_height, 260.0);
  EXPECT_TRUE(w.blocks[2].layout.dirty);
  EXPECT_EQ(w.blocks[3].payload_source, TableSource::Runtime);
  EXPECT_EQ(w.blocks[3].table_cells.size(), 3u);  // the covered cell is skipped
  EXPECT_EQ(w.blocks[3].table_cells[1].row_span, 2u);
  EXPECT_TRUE(w.blocks[3].table_cells[0].header);
  EXPECT_EQ(w.blocks[3].layout.measured_height, 72.0 + 30.0);
  EXPECT_EQ(w.bottom_padding, 360.0);
  EXPECT_EQ(w.height_above, 0.0);
  // A window past the end is empty but full.
  ProjectionWindow past = rt.build_window_projection(9, 9, 9, 12);
  EXPECT_TRUE(past.blocks.empty());
  EXPECT_TRUE(past.all_resident);
  EXPECT_EQ(past.height_above, rt.layout().heights().total());
}

TEST(DocumentRuntime, ProjectionWithoutResidentBlocksIsOnePlaceholder) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::paragraph(), 30), rec(2, RichBlockKind::paragraph(), 50)}, {});
  ProjectionWindow w = rt.build_window_projection(0, 2, 0, 2);
  EXPECT_TRUE(w.placeholder);
  EXPECT_EQ(w.placeholder_height, 80.0);
  EXPECT_FALSE(w.all_resident);
}

TEST(DocumentRuntime, CompositionShowsInTheProjection) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::paragraph())}, {payload(1, RichBlockKind::paragraph(), rich("abcd"))});
  open_block_session(rt, 1, 1);
  EXPECT_FALSE(rt.composed_focus_text());
  struct Case { std::uint64_t s, e; std::string pre, out; };
  for (const Case& c : {Case{1, 3, "XY", "aXYd"}, Case{1, 3, "", "ad"}, Case{2, 2, "X", "abXcd"}}) {
    rt.selection().set_composition(CompositionState{1, c.pre, c.s, c.e});
    EXPECT_EQ(rt.composed_focus_text(), c.out);
  }
  edit_session(rt, [&](EditingSession& s) { s.set_caret(2); });
  EXPECT_EQ(rt.caret_text_position(1)->affinity, core::TextAffinity::Downstream);
  rt.selection().set_cached_caret({1, 2, 1, 0});
  EXPECT_EQ(rt.caret_text_position(1)->affinity, core::TextAffinity::Upstream);
  EXPECT_FALSE(rt.caret_text_position(2));
  auto w = rt.build_window_projection(0, 1, 0, 1);
  EXPECT_EQ(w.blocks[0].composition_range, (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  EXPECT_EQ(w.blocks[0].caret_affinity, 0);
  rt.selection().set_focused_content_version(0);  // the block changed after focus
  EXPECT_FALSE(rt.composed_focus_text());
  EXPECT_FALSE(rt.editing_surface());
}

TEST(DocumentRuntime, PayloadWindowPlansSettlesAndCountsMisses) {
  std::vector<core::BlockIndexRecord> records;
  for (BlockId i = 1; i <= 10; ++i) records.push_back(rec(i, RichBlockKind::paragraph()));
  DocumentRuntime rt = build(records, {payload(1, RichBlockKind::paragraph(), rich("a"))});
  rt.selection().set_focused_block(9);
  auto plan = rt.plan_payload_window(0, 50);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->ids.front(), 9u);
  EXPECT_EQ(plan->ids.size(), 9u);  // block 1 is resident, 9 listed once
  EXPECT_EQ(plan->end, 10u);
  EXPECT_FALSE(rt.plan_payload_window(0, 5));  // all in flight as Window
  residency_of(rt).mark_in_flight(2, 0, PayloadRequestKind::Prefetch);
  auto again = rt.plan_payload_window(1, 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(rt.payloads().residency().in_flight.at(2).second, PayloadRequestKind::Window);
  // A result of an older generation is released unused once a newer request replaced it.
  residency_of(rt).mark_in_flight(3, again->generation, PayloadRequestKind::Window);
  PayloadLoadResult old{{{std::make_shared<const ResidentPayload>(payload(3, RichBlockKind::paragraph(), rich("c"))), 100}},
                        {},
                        plan->generation};
  EXPECT_EQ(rt.settle_payload_load(old, false), (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
  EXPECT_FALSE(rt.payloads().residency().is_resident(3));
  PayloadLoadResult fresh{{}, {2}, again->generation};
  for (int i = 0; i < 3; ++i) {
    residency_of(rt).mark_in_flight(2, again->generation, PayloadRequestKind::Window);
    EXPECT_FALSE(rt.settle_payload_load(fresh, false));  // the current generation
  }
  EXPECT_EQ(rt.payloads().residency().miss_counts.at(2), 3);
  EXPECT_EQ(rt.payloads().residency().missing_reasons.at(2), "payload missing from store");
  auto skip = rt.plan_payload_window(1, 2);
  EXPECT_FALSE(skip);
  EXPECT_EQ(rt.changed_resident_payload_count(), 0u);
}

TEST(Residency, RecordingTouchingAndMissingBookkeeping) {
  PayloadResidency res;
  auto h = [](BlockId id) { return std::make_shared<const ResidentPayload>(ResidentPayload{id, 1, {}, {}}); };
  res.mark_in_flight(1, 4, PayloadRequestKind::Window);
  res.record_missing(1);
  res.record_missing(1);
  res.record_resident(h(1), 100);
  res.record_resident(h(2), 50);
  res.record_resident(h(1), 70);
  EXPECT_EQ(res.residency_version, 2u);
  EXPECT_EQ(res.total_estimated_bytes, 120u);
  EXPECT_EQ(res.eviction_order.begin()->second, 2u);
  EXPECT_TRUE(res.missing_reasons.empty());
  EXPECT_TRUE(res.miss_counts.empty());
  EXPECT_TRUE(res.missing_order.empty());
  const auto tick = res.touch_tick;
  res.touch(99);
  EXPECT_EQ(res.touch_tick, tick);
  for (BlockId id = 100; id < 100 + kMissingReasonLimit + 1; ++id) res.record_missing(id);
  EXPECT_EQ(res.missing_reasons.size(), kMissingReasonLimit);
  EXPECT_FALSE(res.missing_reasons.contains(100));
}

TEST(PayloadInstall, NormalisesTablesAndDatabases) {
  auto table = normalize_payload_for_kind(payload(1, RichBlockKind(V::Table), rich("abc")));
  const auto* t = table.payload.get_if<core::TablePayload>();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows.size(), 3u);
  EXPECT_EQ(core::TablePayload::cell_plain_text(t->rows, 0, 0), "abc");
  auto db = normalize_payload_for_kind(payload(77, RichBlockKind(V::Database), rich("Tasks")));
  const auto* c = db.payload.get_if<core::CollectionPayload>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->properties[0].name, "名称");
  EXPECT_EQ(c->active_view_id, c->views[0].view_id);
  EXPECT_EQ(normalize_payload_for_kind(payload(77, RichBlockKind(V::Database), rich("Tasks"))).payload, db.payload);
  core::CollectionPayload stale = *c;
  stale.active_view_id = 12345;
  EXPECT_EQ(normalize_payload_for_kind(payload(77, RichBlockKind(V::Database), stale))
                .payload.get_if<core::CollectionPayload>()->active_view_id,
            c->views[0].view_id);
  core::TablePayload on_paragraph;
  EXPECT_EQ(normalize_payload_for_kind(payload(1, RichBlockKind::paragraph(), on_paragraph)).payload,
            core::BlockPayload(on_paragraph));
}

TEST(DemoDocument, ShapeAndDeterminism) {
  EXPECT_EQ(build_demo_block(1, 0).kind, RichBlockKind::heading(1));
  EXPECT_EQ(build_demo_block(45, 44).kind, RichBlockKind::callout(core::CalloutVariant::Tip));
  EXPECT_EQ(build_demo_block(10, 9).kind, RichBlockKind::todo(false));
  EXPECT_EQ(build_demo_block(18, 17).payload, build_demo_block(18, 17).payload);
  EXPECT_EQ(new_block_record(18, demo_block_kind(17), build_demo_block(18, 17).payload).estimated_height, 138.0);
  auto records = demo_index_records(40);
  EXPECT_EQ(records[35].layout_meta.estimated_height, 40.0);
  EXPECT_EQ(records[18].layout_meta.estimated_height, 260.0);
  auto rt = build_demo_runtime();
  ASSERT_TRUE(rt) << display(rt.error());
  EXPECT_EQ(rt->structure().visible().count(), kDemoBlockCount);
  EXPECT_EQ(rt->payloads().residency().resident.size(), kDemoInitialPayloads);
  EXPECT_LE(rt->layout().pages().pages()[0].block_count, 128u);
  EXPECT_LE(rt->layout().pages().pages()[0].height, 3000.0);
  EXPECT_TRUE(rt->data().title());
  EXPECT_EQ(rt->data().demo_block_count(), kDemoBlockCount);
}

}  // namespace
}  // namespace tovrel::runtime
