#include <gtest/gtest.h>

#include <cmath>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;

// Five paragraphs of 100 px, viewport 200.
DocumentRuntime five_blocks() {
  std::vector<core::BlockIndexRecord> records;
  for (BlockId id = 1; id <= 5; ++id) records.push_back(rec(id, RichBlockKind::paragraph(), 100.0));
  return build(records, {}, 200.0);
}

TEST(ScrollAnchor, PlacesTheAnchoredBlockAtItsViewportOffset) {
  struct Case {
    std::optional<core::ScrollAnchor> anchor;
    double global_y, want;
  };
  for (const Case& c : {
           Case{core::ScrollAnchor{3, 10.0, 5.0}, 0.0, 200.0 + 10.0 - 5.0},
           // unknown block: the plain position
           Case{core::ScrollAnchor{99, 10.0, 5.0}, 120.0, 120.0},
           Case{std::nullopt, 50.0, 50.0},
           // clamped to the end of the scroll range (the document's 500 less the viewport)
           Case{core::ScrollAnchor{5, 90.0, 0.0}, 0.0, 300.0},
           Case{core::ScrollAnchor{1, 0.0, 40.0}, 0.0, 0.0},
       }) {
    DocumentRuntime rt = five_blocks();
    ASSERT_TRUE(rt.apply_scroll_anchor(c.anchor, c.global_y));
    EXPECT_EQ(rt.layout().scroll().global_y, c.want);
    EXPECT_EQ(rt.layout().scroll().anchor, c.anchor);
    EXPECT_EQ(rt.layout().scroll().mode, 2);
  }
  DocumentRuntime rt = five_blocks();
  edit_scroll(rt, [&](ScrollState& s) { s.global_y = 77.0; });
  EXPECT_EQ(display(rt.apply_scroll_anchor(std::nullopt, std::nan("")).error()), "invalid virtual scroll coordinate: global_y");
  EXPECT_EQ(rt.layout().scroll().global_y, 77.0);  // refused: nothing moved
}

TEST(RefreshPage, ResynchronisesOnePageFromTheHeightIndex) {
  DocumentRuntime rt = five_blocks();
  ASSERT_EQ(rt.layout().pages().pages().size(), 1u);
  EXPECT_EQ(rt.layout().pages().pages()[0].confidence, kHeightEstimatedDirty);
  for (std::uint64_t i = 0; i < 5; ++i) ASSERT_TRUE(rt.layout().set_block_height(i, 60.0));
  EXPECT_EQ(rt.layout().pages().total(), 500.0);  // not yet synchronised
  ASSERT_TRUE(rt.refresh_page(0));
  const PageRecord& page = rt.layout().pages().pages()[0];
  EXPECT_EQ(page.height, 300.0);
  EXPECT_EQ(page.measured_ratio, 1.0f);
  EXPECT_EQ(page.confidence, 0);
  EXPECT_FALSE(page.dirty);
  EXPECT_EQ(rt.layout().pages().total(), 300.0);
  EXPECT_EQ(display(rt.refresh_page(1).error()), "page index out of bounds: page 1, len 1");
}

TEST(FirstMarkedBlock, FindsTheFirstMissingPayloadInTheRange) {
  DocumentRuntime rt = five_blocks();
  EXPECT_FALSE(rt.first_marked_block_in_range(0, 5));
  residency_of(rt).missing_reasons[4] = "payload missing from store";
  residency_of(rt).miss_counts[4] = 3;
  residency_of(rt).missing_reasons[2] = "timeout";
  EXPECT_EQ(rt.first_marked_block_in_range(0, 5), (MarkedBlock{"timeout", 0, true}));
  EXPECT_EQ(rt.first_marked_block_in_range(2, 5), (MarkedBlock{"payload missing from store", 3, false}));
  EXPECT_FALSE(rt.first_marked_block_in_range(4, 9));
  EXPECT_FALSE(rt.first_marked_block_in_range(3, 1));
}

TEST(PlaceholderWindow, ShowsTheWindowAsOnePlaceholderBetweenSpacers) {
  DocumentRuntime rt = five_blocks();
  residency_of(rt).missing_reasons[3] = "gone";
  ASSERT_TRUE(rt.set_global_y(150.0));
  rt.project_placeholder_window({7, 8}, {1, 3}, {0, 5});
  ASSERT_TRUE(rt.payloads().projection_frame());
  const ProjectionFrame& f = *rt.payloads().projection_frame();
  EXPECT_TRUE(f.render_window.placeholder);
  EXPECT_EQ(f.render_window.local_heights, std::vector<double>{200.0});
  EXPECT_EQ(f.top_spacer, 100.0);
  EXPECT_EQ(f.bottom_margin, 180.0);
  EXPECT_EQ(f.bottom_spacer, 500.0 + 180.0 - 100.0 - 200.0);
  EXPECT_EQ(f.visible_count, 5u);
  EXPECT_EQ(f.caller_values, (std::pair<std::uint64_t, std::uint64_t>{7, 8}));
  EXPECT_EQ(f.window, (Range64{1, 3}));
  ASSERT_TRUE(f.scroll_location);
  EXPECT_EQ(f.scroll_location->block_id, 2u);
  EXPECT_EQ(f.marked_block, (MarkedBlock{"gone", 0, true}));
  EXPECT_TRUE(f.blocks.empty());
  // A window past the end has no height and sits at the top.
  rt.project_placeholder_window({0, 0}, {9, 12}, {9, 12});
  EXPECT_EQ(rt.payloads().projection_frame()->render_window.local_heights, std::vector<double>{0.0});
  EXPECT_EQ(rt.payloads().projection_frame()->top_spacer, 0.0);
  EXPECT_FALSE(rt.payloads().projection_frame()->marked_block);
  EXPECT_THROW(RenderWindow::with_placeholder(-1.0), std::logic_error);
}

TEST(Residency, EvictionCandidatesFollowRecencyAndTheCursor) {
  DocumentRuntime rt = five_blocks();
  EXPECT_FALSE(rt.next_eviction_candidate());
  for (BlockId id : {3, 1, 2}) rt.install_resident_record(payload(id, RichBlockKind::paragraph(), rich("x")));
  for (BlockId id : {3, 1, 2}) residency_of(rt).touch(id);
  residency_of(rt).touch(3);  // now the most recent
  auto first = rt.next_eviction_candidate();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->second, 1u);
  residency_of(rt).eviction_cursor = first;
  EXPECT_EQ(rt.next_eviction_candidate()->second, 2u);
  residency_of(rt).eviction_cursor = rt.next_eviction_candidate();
  EXPECT_EQ(rt.next_eviction_candidate()->second, 3u);
  residency_of(rt).eviction_cursor = rt.next_eviction_candidate();
  EXPECT_FALSE(rt.next_eviction_candidate());
}

}  // namespace
}  // namespace tovrel::runtime
