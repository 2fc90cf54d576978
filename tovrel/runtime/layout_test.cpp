#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "tovrel/runtime/height_index.h"
#include "tovrel/runtime/height_model.h"
#include "tovrel/runtime/list_projection.h"
#include "tovrel/runtime/page_layout.h"
#include "tovrel/runtime/table_layout.h"
#include "tovrel/runtime/visible_index.h"

namespace tovrel::runtime {
namespace {

using core::RichBlockKind;
using V = RichBlockKind::Variant;

HeightIndex heights(std::vector<double> hs) {
  std::vector<std::uint8_t> st(hs.size(), kHeightEstimated);
  return *HeightIndex::from_heights(std::move(hs), std::move(st));
}

TEST(HeightIndex, LocatesBlocksAndPassesOverZeroHeights) {
  HeightIndex idx = heights({10, 0, 0, 5});
  struct Case { double y; std::uint64_t index; double top, offset; };
  for (const Case& c : {Case{10, 3, 10, 0}, Case{9.5, 0, 0, 9.5}, Case{15, 3, 10, 5}, Case{100, 3, 10, 5},
                        Case{-3, 0, 0, 0}}) {
    auto l = idx.locate(c.y);
    ASSERT_TRUE(l) << c.y;
    EXPECT_EQ(l->index, c.index) << c.y;
    EXPECT_EQ(l->top, c.top) << c.y;
    EXPECT_EQ(l->offset, c.offset) << c.y;
  }
  auto nan = idx.locate(std::nan(""));
  EXPECT_EQ(nan->index, 0u);
  EXPECT_TRUE(std::isnan(nan->offset));
  EXPECT_EQ(heights({0, 0, 0}).locate(5)->index, 2u);
  EXPECT_FALSE(HeightIndex().locate(0));
}

// The tree against a plain scan, at sizes on both sides of each level
// boundary, with runs of zero heights and heights changed afterwards. Integer
// heights keep every sum exact, so the answers must match exactly.
TEST(HeightIndex, MatchesALinearScanAcrossLevelBoundaries) {
  std::mt19937_64 rng(11);
  for (std::size_t n : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 512u, 513u, 4097u}) {
    std::vector<double> hs(n);
    for (double& h : hs) h = static_cast<double>(rng() % 4 == 0 ? 0 : rng() % 50);
    HeightIndex idx = heights(hs);
    for (int round = 0; round < 2; ++round) {
      std::vector<double> prefix(n + 1, 0.0);  // prefix[k]: the first k heights, summed in order
      for (std::size_t k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + hs[k];
      const double total = prefix[n];
      for (std::size_t k = 0; k <= n; ++k) ASSERT_EQ(*idx.prefix_height(k), prefix[k]) << n << " prefix " << k;
      ASSERT_EQ(idx.total(), total) << n;
      for (double y = -1.0; y <= total + 1.0; y += 0.5) {
        // The last block whose top is at or before y (zero heights passed over).
        const double yc = std::min(std::max(y, 0.0), total);
        std::size_t want = static_cast<std::size_t>(std::upper_bound(prefix.begin(), prefix.end() - 1, yc) -
                                                    prefix.begin()) - 1;
        if (yc >= total) want = n - 1;
        auto l = idx.locate(y);
        ASSERT_TRUE(l);
        ASSERT_EQ(l->index, want) << n << " y " << y;
        ASSERT_EQ(l->top, prefix[want]) << n << " y " << y;
      }
      for (int s = 0; s < 20; ++s) {
        const std::size_t k = rng() % n;
        hs[k] = static_cast<double>(rng() % 3 == 0 ? 0 : rng() % 70);
        ASSERT_TRUE(idx.set(k, hs[k]));
      }
    }
  }
}

// With heights whose sums round, a located top is still exactly the prefix
// height of the located block (both are summed in the same order).
TEST(HeightIndex, LocatedTopIsThePrefixHeightBitForBit) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> h(0.1, 333.3);
  std::vector<double> hs(20000);
  for (double& v : hs) v = h(rng);
  HeightIndex idx = heights(hs);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(idx.set(rng() % hs.size(), h(rng)));
  std::uniform_real_distribution<double> y(0.0, idx.total());
  for (int i = 0; i < 2000; ++i) {
    auto l = idx.locate(y(rng));
    ASSERT_EQ(l->top, *idx.prefix_height(l->index));
    ASSERT_GE(l->offset, 0.0);
  }
}

TEST(HeightIndex, PrefixAndSetValidateFirst) {
  HeightIndex idx = heights({10, 20, 30, 40});
  EXPECT_EQ(*idx.prefix_height(4), idx.total());
  EXPECT_FALSE(idx.prefix_height(5));
  EXPECT_TRUE(idx.set(1, -0.0));
  for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    auto r = idx.set(0, bad);
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<height_index_error::InvalidHeight>(r.error()));
  }
  EXPECT_EQ(display(idx.set(0, -1.0).error()), "invalid block height: -1");
  EXPECT_EQ(display(idx.set(4, 1.0).error()), "block height index out of bounds: index 4, len 4");
  EXPECT_EQ(idx.total(), 80.0);
  auto change = idx.set(2, 35.0);
  EXPECT_EQ(change->delta, 5.0);
  EXPECT_EQ(*idx.prefix_height(3), 45.0);
  EXPECT_EQ(idx.states()[2], kHeightMeasured);
}

TEST(HeightIndex, FromDocumentReportsLookupsBeforeHeights) {
  std::unordered_map<BlockId, std::size_t> pos{{1, 0}, {2, 1}};
  std::vector<core::BlockLayoutMeta> metas{{1, -5.0, std::nullopt, 0, 0, false}, {2, 7.0, 0.0, 0, 0, true}};
  auto missing = HeightIndex::from_document(pos, metas, {1, 9});
  EXPECT_EQ(display(missing.error()), "visible block 9 is missing from document index");
  auto measured_zero = HeightIndex::from_document(pos, metas, {2});
  EXPECT_EQ(measured_zero->total(), 0.0);  // a measured 0 wins over the estimate
  EXPECT_EQ(HeightIndex::from_document(pos, metas, {1, 2}).error(), HeightIndexError(height_index_error::InvalidHeight{-5.0}));
}

TEST(PageLayout, BuildsPagesByCountAndHeight) {
  auto pages = PageLayout::build_pages(heights(std::vector<double>(2500, 10.0)), PagePolicy::stored_document());
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->pages().size(), 3u);
  EXPECT_EQ(pages->pages()[0].block_count, 1000u);
  EXPECT_EQ(pages->pages()[1].block_count, 1000u);
  EXPECT_EQ(pages->pages()[2].block_count, 500u);
  EXPECT_EQ(pages->pages()[2].height, 5000.0);
  EXPECT_EQ(pages->pages()[2].block_start_index, 2000u);
  EXPECT_EQ(pages->total(), 25000.0);

  struct Case { std::vector<double> hs; std::vector<std::uint64_t> counts; };
  for (const Case& c : {Case{{20000, 20000, 20000}, {1, 1, 1}}, Case{{50000, 1}, {1, 1}},
                        Case{{10000, 10000, 10000}, {3}}, Case{{}, {}}}) {
    auto p = PageLayout::build_pages(heights(c.hs), PagePolicy::stored_document());
    std::vector<std::uint64_t> counts;
    for (const auto& r : p->pages()) counts.push_back(r.block_count);
    EXPECT_EQ(counts, c.counts);
  }
}

TEST(PageLayout, PolicyAndCachedPageErrors) {
  PagePolicy bad;
  bad.max_blocks = 0;
  EXPECT_EQ(display(PageLayout::build_pages(heights({1}), bad).error()),
            "invalid page policy: max_blocks must be > 0");
  bad = {};
  bad.target_height = std::nan("");
  EXPECT_EQ(display(PageLayout::build_pages(heights({1}), bad).error()),
            "invalid page policy: target_height must be finite and > 0");
  auto rec = [](std::uint64_t i, std::uint64_t s, std::uint64_t n) { return PageRecord{i, s, n, 10.0, 0.0, 1.0f, 0, false}; };
  const PagePolicy pol;
  EXPECT_EQ(display(PageLayout::from_cached_pages({rec(0, 0, 5), rec(1, 5, 3), rec(2, 9, 2)}, pol, 11).error()),
            "page coverage gap/overlap: expected block_start 8, actual 9");
  EXPECT_EQ(display(PageLayout::from_cached_pages({rec(0, 0, 10)}, pol, 11).error()),
            "page coverage tail mismatch: covered 10, total 11");
  EXPECT_EQ(display(PageLayout::from_cached_pages({rec(0, 0, 5), rec(3, 5, 5)}, pol, 10).error()),
            "cached page index mismatch: expected 1, actual 3");
  auto ratio = rec(0, 0, 5);
  ratio.measured_ratio = 1.5f;
  EXPECT_EQ(display(PageLayout::from_cached_pages({ratio}, pol, 5).error()), "invalid measured ratio: 1.5");
  EXPECT_TRUE(PageLayout::from_cached_pages({rec(0, 0, 5), rec(1, 5, 5)}, pol, 10));
}

TEST(HeightIndex, ErrorTexts) {
  namespace hie = height_index_error;
  const std::pair<HeightIndexError, std::string_view> cases[] = {
      {hie::IndexOutOfBounds{4, 4}, "block height index out of bounds: index 4, len 4"},
      {hie::InvalidRange{3, 2, 5}, "invalid block height range 3..2 for len 5"},
      {hie::InvalidHeight{-1.5}, "invalid block height: -1.5"},
      {hie::MissingDocumentBlock{9}, "visible block 9 is missing from document index"},
      {hie::MissingLayoutMeta{3}, "missing layout meta at document index 3"},
      {hie::ReplacementLengthMismatch{2, 3}, "replacement length mismatch: range len 2, replacement len 3"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

TEST(PageLayout, ErrorTexts) {
  namespace ple = page_layout_error;
  const PageLayoutIdentity cached{1, 2, 3, 4, 5, 6};
  const PageLayoutIdentity expected{1, 2, 3, 4, 5, 7};
  const std::tuple<PageLayoutError, std::string, std::string> cases[] = {
      {ple::InvalidPagePolicy{"max_blocks must be > 0"}, "invalid page policy: max_blocks must be > 0",
       "InvalidPagePolicy(\"max_blocks must be > 0\")"},
      {ple::InvalidHeight{-2.0}, "invalid page height: -2", "InvalidHeight(-2.0)"},
      {ple::PageOutOfBounds{3, 2}, "page index out of bounds: page 3, len 2", "PageOutOfBounds { page: 3, len: 2 }"},
      {ple::CoverageGapOrOverlap{8, 9}, "page coverage gap/overlap: expected block_start 8, actual 9",
       "CoverageGapOrOverlap { expected_start: 8, actual_start: 9 }"},
      {ple::CoverageTailMismatch{10, 11}, "page coverage tail mismatch: covered 10, total 11",
       "CoverageTailMismatch { covered: 10, total: 11 }"},
      {ple::CachedPageIndexMismatch{1, 3}, "cached page index mismatch: expected 1, actual 3",
       "CachedPageIndexMismatch { expected: 1, actual: 3 }"},
      {ple::EmptyCachedPage{2}, "cached page 2 contains no blocks", "EmptyCachedPage { page: 2 }"},
      {ple::CoverageOverflow{5}, "cached page 5 block coverage overflows usize", "CoverageOverflow { page: 5 }"},
      {ple::InvalidMeasuredRatio{1.5f}, "invalid measured ratio: 1.5", "InvalidMeasuredRatio(1.5)"},
      {ple::InvalidMaxErrorHint{-1.0}, "invalid max error hint: -1", "InvalidMaxErrorHint(-1.0)"},
      {ple::MissingPageIdentity{}, "page layout identity is missing", "MissingPageIdentity"},
      {ple::PageIdentityMismatch{cached, expected},
       "page layout identity mismatch: cached " + debug_string(cached) + ", expected " + debug_string(expected),
       "PageIdentityMismatch { cached: " + debug_string(cached) + ", expected: " + debug_string(expected) + " }"},
      {ple::InvalidLocalRange{4, 2, 6}, "invalid page-local range 4..2 for len 6",
       "InvalidLocalRange { start: 4, end: 2, len: 6 }"},
      {ple::LocalReplacementLengthMismatch{2, 3}, "page-local replacement length mismatch: range 2, replacement 3",
       "LocalReplacementLengthMismatch { range_len: 2, replacement_len: 3 }"},
      {ple::InvalidPageSplit{1, 9, 4}, "invalid split for page 1: split 9, block count 4",
       "InvalidPageSplit { page: 1, split_at: 9, block_count: 4 }"},
  };
  for (const auto& [error, text, debug] : cases) {
    EXPECT_EQ(display(error), text);
    EXPECT_EQ(debug_string(error), debug);
  }
}

TEST(PageLayout, PageSummaryAndLocalErrorHints) {
  auto idx = *HeightIndex::from_heights({1, 1, 1, 1}, {0, 2, 0, 3});
  auto layout = *PageLayout::build_pages(idx, PagePolicy::stored_document());
  const auto& p = layout.pages()[0];
  EXPECT_EQ(p.measured_ratio, 0.5f);
  EXPECT_EQ(p.confidence, 3);
  EXPECT_TRUE(p.dirty);
  auto six = *HeightIndex::from_heights({1, 1, 1, 1, 1, 1}, {0, 2, 0, 0, 3, 0});
  auto cached = *PageLayout::from_cached_pages({PageRecord{0, 0, 6, 6.0, 30.0, 0.5f, 3, true}}, {}, 6);
  auto local = cached.page_local_index(0, six);
  EXPECT_EQ(local->error_hints, (std::vector<double>{0, 15, 0, 0, 15, 0}));
  EXPECT_EQ(display(cached.page_local_index(1, six).error()), "page index out of bounds: page 1, len 1");
}

TEST(PageLayout, BottomPadding) {
  EXPECT_EQ(bottom_padding(200), 180.0);
  EXPECT_EQ(bottom_padding(500), 250.0);
  EXPECT_EQ(bottom_padding(1000), 360.0);
}

StructureIndex structure(std::vector<std::pair<std::uint16_t, std::uint16_t>> depth_tag, std::vector<std::size_t> folded = {}) {
  std::vector<core::BlockIndexRecord> recs;
  for (std::size_t i = 0; i < depth_tag.size(); ++i) {
    core::BlockIndexRecord r;
    r.id = i + 1;
    r.depth = depth_tag[i].first;
    r.kind_tag = depth_tag[i].second;
    r.layout_meta.block_id = r.id;
    r.layout_meta.estimated_height = 10;
    recs.push_back(r);
  }
  for (std::size_t f : folded) recs[f].flags |= core::kBlockFlagFolded;
  return *build_structure_index(1, std::move(recs), 1);
}

constexpr std::uint16_t H1 = 2, H2 = 26, P = 1, Toggle = 8, Num = 7, Bullet = 6;

TEST(VisibleIndex, FoldedHeadingsHideTheirSection) {
  struct Case { std::vector<std::pair<std::uint16_t, std::uint16_t>> blocks; std::vector<std::size_t> folded;
                std::vector<BlockId> visible; };
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> outline = {{0, H1}, {0, P}, {0, H2}, {0, P}, {0, H1}, {0, P}};
  for (const Case& c : {
           Case{outline, {0}, {1, 5, 6}},
           Case{outline, {2}, {1, 2, 3, 5, 6}},
           // a folded heading inside a toggle ends with the toggle's children
           Case{{{0, Toggle}, {1, H1}, {1, P}, {0, P}}, {1}, {1, 2, 4}},
           Case{{{0, Toggle}, {1, P}, {2, P}, {1, P}, {0, P}}, {0}, {1, 5}},
           Case{{{0, P}, {0, P}}, {0}, {1, 2}},
           // a folded block inside a folded range goes with it
           Case{{{0, Toggle}, {1, Toggle}, {2, P}, {0, P}}, {0, 1}, {1, 4}},
       }) {
    auto s = structure(c.blocks, c.folded);
    EXPECT_EQ(VisibleIndex::rebuild(s).ids, c.visible);
  }
  auto s = structure(outline);
  EXPECT_EQ(fold_range_end(s, 0), 4u);
  EXPECT_EQ(fold_range_end(s, 5), 6u);
}

TEST(VisibleIndex, RepresentativesOfHiddenBlocks) {
  // H1, toggle (folded), child of toggle; then the H1 folded as well.
  auto s = structure({{0, H1}, {1, Toggle}, {2, P}, {0, H1}}, {0, 1});
  s.parents[1] = 1;
  s.parents[2] = 2;
  auto v = VisibleIndex::rebuild(s);
  auto r = v.visible_representative(s, 3);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->representative, 1u);
  EXPECT_TRUE(r->hidden);
  EXPECT_EQ(v.visible_representative(s, 4)->hidden, false);
  EXPECT_FALSE(v.visible_representative(s, 99));
  EXPECT_EQ(v.next_visible(s, 0), 3u);
}

TEST(ListProjection, NumbersRestartAndNest) {
  struct Case { std::vector<std::pair<std::uint16_t, std::uint16_t>> blocks; std::vector<std::optional<std::uint64_t>> ords; };
  using O = std::optional<std::uint64_t>;
  for (const Case& c : {Case{{{0, Num}, {0, Num}, {0, P}, {0, Num}, {0, Num}}, {1, 2, O{}, 1, 2}},
                        Case{{{0, Num}, {1, Num}, {1, Num}, {0, Num}, {1, Num}}, {1, 1, 2, 2, 1}},
                        Case{{{0, Num}, {1, P}, {0, Num}}, {1, O{}, 2}}}) {
    auto cache = build_list_projection(structure(c.blocks));
    std::vector<O> ords;
    for (const auto& e : cache.entries) ords.push_back(e.ordinal());
    EXPECT_EQ(ords, c.ords);
  }
  auto cache = build_list_projection(structure({{0, P}, {2, Bullet}, {0, 999}}));
  EXPECT_EQ(cache.entries[1].marker(), (ListMarker{ListMarker::Tag::Bullet, 2, 0}));
  EXPECT_TRUE(cache.entries[0].has_children());
  EXPECT_FALSE(cache.entries[2].has_children());
  EXPECT_EQ(cache.entries[2].marker().tag, ListMarker::Tag::None);
  EXPECT_EQ(build_list_projection(structure({})).structure_version, 1u);
}

core::BlockPayload rich(std::string t) { return core::BlockPayload::rich_text({{std::move(t), {}}}); }

TEST(HeightModel, EstimatesFromTheWorkedExamples) {
  struct Case { RichBlockKind kind; core::BlockPayload payload; double width; double expect; };
  std::string ascii(100, 'a');
  std::string cjk;
  for (int i = 0; i < 100; ++i) cjk += "中";
  core::TablePayload three;
  three.rows.resize(3);
  core::VideoPayload square;
  square.intrinsic_width = 1000;
  square.intrinsic_height = 1000;
  core::VideoPayload zero_h;
  zero_h.intrinsic_width = 1920;
  zero_h.intrinsic_height = 0;
  const Case cases[] = {
      {RichBlockKind::paragraph(), rich(""), 800, 40},
      {RichBlockKind::paragraph(), rich("a\nb\nc"), 800, 88},
      {RichBlockKind::paragraph(), rich(ascii), 800, 40},
      {RichBlockKind::paragraph(), rich(cjk), 800, 64},
      {RichBlockKind::code(std::nullopt), core::CodeBody{std::nullopt, "x"}, 800, 101},
      {RichBlockKind::code(std::nullopt), core::CodeBody{std::nullopt, "x\ny"}, 800, 125},
      {RichBlockKind::heading(1), rich("t"), 800, 75},
      {RichBlockKind::heading(2), rich("t\nu"), 800, 36 + 2 * static_cast<double>(31.2f)},
      {RichBlockKind(V::Html), core::HtmlBody{std::string(100000, 'x'), false}, 800, 640},
      {RichBlockKind(V::Table), core::TablePayload{}, 1200, 66},
      {RichBlockKind(V::Table), three, 1200, 138},
      {RichBlockKind(V::Table), rich("x"), 1200, 138},
      {RichBlockKind(V::Video), core::BlockPayload::empty(), 800, 498},
      {RichBlockKind(V::Video), zero_h, 800, 498},
      {RichBlockKind(V::Video), square, 800, 848},
      {RichBlockKind(V::Divider), rich("x"), 800, 13},
      {RichBlockKind(V::Column), rich("x"), 800, 0},
      {RichBlockKind(V::Image), rich("x"), 800, 260},
      {RichBlockKind(V::Database), rich("x"), 800, 360},
      {RichBlockKind::custom("k"), rich("x"), 800, 96},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(estimate_block_height(c.kind, c.payload, c.width), c.expect);
  EXPECT_EQ(estimate_wrapped_lines("abc", 0.0, 9.0), 2u);
  EXPECT_EQ(estimate_wrapped_lines("a\n", 800, 9), 2u);
  EXPECT_EQ(new_block_record(1234567, RichBlockKind::paragraph(), rich("")).block_id_text, "1234567");
  EXPECT_EQ(new_block_record(1, RichBlockKind(V::Table), three).estimated_height, 138.0);
}

TEST(TableLayout, MeasuresWithoutFonts) {
  EXPECT_EQ(table_layout_height(core::TablePayload{}), 30.0f);
  core::TablePayload t;
  t.rows.resize(1);
  t.rows[0].cells.resize(3);
  auto l = measure_table_layout(t);
  EXPECT_FLOAT_EQ(l.column_widths[1], 800.0f / 3.0f);
  EXPECT_EQ(l.row_heights[0], 36.0f);
  core::TablePayload wide;
  wide.columns = {{core::TableLength::pixels(500)}, {core::TableLength::pixels(400)}};
  EXPECT_EQ(measure_table_layout(wide).total_width, 900.0f);
  // Three lines in a flexible row; a fixed row keeps its height.
  core::TablePayload lines;
  lines.rows.resize(2);
  lines.rows[0].cells = {core::TableCellPayload{{{"a\nb\nc", {}}}}};
  lines.rows[1].cells = {core::TableCellPayload{{{"a\nb\nc", {}}}}};
  lines.rows[1].height = core::TableLength::pixels(50);
  auto ll = measure_table_layout(lines);
  EXPECT_FLOAT_EQ(ll.row_heights[0], 3 * 20.3f + 14.0f);
  EXPECT_EQ(ll.row_heights[1], 50.0f);
  // "ab" in a content width of 10 wraps once.
  core::TablePayload narrow;
  narrow.columns = {{core::TableLength::pixels(30)}};
  narrow.rows.resize(1);
  narrow.rows[0].cells = {core::TableCellPayload{{{"ab", {}}}}};
  EXPECT_FLOAT_EQ(measure_table_layout(narrow).row_heights[0], std::max(2 * 20.3f + 14.0f, 36.0f));
  // A cell spanning two flexible rows that needs 100 adds 14 to each.
  core::TablePayload span;
  span.rows.resize(2);
  core::TableCellPayload origin{{{"1\n2\n3\n4", {}}}};
  origin.merge = core::TableCellMerge::origin(2, 1);
  span.rows[0].cells = {origin};
  span.rows[1].cells = {core::TableCellPayload{{}, {}, core::TableCellMerge::covered(0, 0), {}}};
  auto sl = measure_table_layout(span);
  EXPECT_FLOAT_EQ(sl.row_heights[0] + sl.row_heights[1], 4 * 20.3f + 14.0f);
}

}  // namespace
}  // namespace tovrel::runtime
