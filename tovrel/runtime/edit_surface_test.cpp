// Resolving the surface and range a text edit applies to, a surface's current
// spans, and span editing by byte range.
#include <gtest/gtest.h>

#include <functional>

#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = core::RichBlockKind::Variant;
using core::InlineMark;
using core::InlineSpan;
using core::SurfaceId;
using Spans = std::vector<InlineSpan>;

const InlineSpan kBoldAb{"ab", {InlineMark::bold()}};
const InlineSpan kCd{"cd", {}};

TEST(EditSurface, SpansInRangeClipsKeepsMarksAndNormalises) {
  struct Case {
    const char* name;
    Spans spans;
    std::optional<std::uint64_t> start;
    std::uint64_t end;
    Spans expected;
  };
  const std::vector<Case> cases = {
      {"cut inside both spans", {kBoldAb, kCd}, 1, 3, {{"b", {InlineMark::bold()}}, {"c", {}}}},
      {"absent start means 0", {kBoldAb, kCd}, std::nullopt, 2, {kBoldAb}},
      {"equal neighbours merge, empty spans drop", {{"a", {}}, {"", {InlineMark::bold()}}, {"b", {}}}, 0, 2,
       {{"ab", {}}}},
      {"an empty range is one empty span", {kBoldAb}, 1, 1, {InlineSpan{}}},
      {"past the end is clipped", {kCd}, 1, 40, {{"d", {}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(spans_in_range(c.spans, c.start, c.end), c.expected) << c.name;
}

TEST(EditSurface, ReplaceRangeSplitsBoundariesAndMerges) {
  EXPECT_EQ(replace_range_with_spans({kBoldAb, kCd}, {1, 3}, {{"X", {InlineMark::italic()}}}),
            (Spans{{"a", {InlineMark::bold()}}, {"X", {InlineMark::italic()}}, {"d", {}}}));
  EXPECT_EQ(replace_range_with_spans({kBoldAb, kCd}, {2, 2}, {{"Z", {InlineMark::bold()}}}),
            (Spans{{"abZ", {InlineMark::bold()}}, kCd}));
  EXPECT_EQ(replace_range_with_spans({kBoldAb}, {0, 2}, {}), Spans{InlineSpan{}});
  EXPECT_EQ(replace_range_with_spans({}, {0, 0}, {kCd}), Spans{kCd});
}

core::TablePayload merged_table() {
  core::TablePayload t;
  for (int r = 0; r < 2; ++r) {
    core::TableRowPayload row;
    row.cells.resize(2);
    t.rows.push_back(row);
  }
  t.rows[0].cells[0].spans = {{"origin", {InlineMark::bold()}}};
  t.rows[0].cells[0].merge = core::TableCellMerge::origin(1, 2);
  t.rows[0].cells[1].merge = core::TableCellMerge::covered(0, 0);
  t.rows[1].cells[1].spans = {{"d", {}}};
  t.normalize_grid();
  return t;
}

// 1 paragraph, 2 code, 3 image, 4 collection, 5 table, 6 divider; 7 is not resident.
DocumentRuntime surfaces() {
  core::ImagePayload image;
  image.source = "a.png";
  image.caption = {{"Sky", {}}};
  const auto p = RichBlockKind::paragraph();
  return build({rec(1, p), rec(2, RichBlockKind(V::Code)), rec(3, RichBlockKind(V::Image)),
                rec(4, RichBlockKind(V::Database)), rec(5, RichBlockKind(V::Table)), rec(6, RichBlockKind(V::Divider)),
                rec(7, p)},
               {payload(1, p, core::BlockPayload::rich_text({kBoldAb, kCd})),
                payload(2, RichBlockKind(V::Code), core::CodeBody{std::nullopt, "let x"}),
                payload(3, RichBlockKind(V::Image), image),
                payload(4, RichBlockKind(V::Database), default_collection_payload(4, "Tasks")),
                payload(5, RichBlockKind(V::Table), merged_table()),
                payload(6, RichBlockKind(V::Divider), core::BlockPayload::empty())});
}

TEST(EditSurface, TextTargetOfEverySurfaceKind) {
  auto rt = surfaces();
  struct Case {
    const char* name;
    SurfaceId surface;
    std::optional<Spans> spans;  // none: does not resolve
    bool rich;
  };
  const std::vector<Case> cases = {
      {"rich block text", SurfaceId::block(1), Spans{kBoldAb, kCd}, true},
      {"code text is one plain span", SurfaceId::block(2), Spans{{"let x", {}}}, false},
      {"image caption", SurfaceId::image_caption(3), Spans{{"Sky", {}}}, true},
      {"collection title", SurfaceId::collection_title(4), Spans{{"Tasks", {}}}, true},
      {"covered cell reads its merge origin", SurfaceId::table_cell(5, 0, 1),
       Spans{{"origin", {InlineMark::bold()}}}, true},
      {"plain cell", SurfaceId::table_cell(5, 1, 1), Spans{{"d", {}}}, true},
      {"cell outside the table", SurfaceId::table_cell(5, 4, 0), std::nullopt, false},
      {"caption of a paragraph", SurfaceId::image_caption(1), std::nullopt, false},
      {"divider has no text", SurfaceId::block(6), std::nullopt, false},
      {"payload not resident", SurfaceId::block(7), std::nullopt, false},
      {"unknown block", SurfaceId::block(99), std::nullopt, false},
      {"ephemeral", SurfaceId::ephemeral(1, 3), std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto target = rt.resolve_text_target(c.surface);
    ASSERT_EQ(target.has_value(), c.spans.has_value()) << c.name;
    if (!target) continue;
    EXPECT_EQ(target->owner, c.surface.block_id) << c.name;
    EXPECT_EQ(target->spans, *c.spans) << c.name;
    EXPECT_EQ(target->rich, c.rich) << c.name;
    EXPECT_EQ(target->model != nullptr, c.surface.kind == SurfaceId::Kind::Block) << c.name;
  }
}

TEST(EditSurface, PlatformEditSurfacePicksTheEditedText) {
  using Range = std::pair<std::uint64_t, std::uint64_t>;
  struct Case {
    const char* name;
    std::function<void(DocumentRuntime&)> setup;
    std::optional<Range> explicit_range;
    std::optional<PlatformEditSurface> expected;
  };
  auto focus = [](BlockId id, std::uint64_t caret) {
    return [=](DocumentRuntime& rt) { ASSERT_TRUE(rt.place_edit_caret(id, caret)); };
  };
  auto session_surface = [](BlockId id, SurfaceId s, Range r) {
    return [=](DocumentRuntime& rt) {
      ASSERT_TRUE(rt.place_edit_caret(id, 0));
      edit_session(rt, [&](EditingSession& e) { e.surface = s; });
      edit_session(rt, [&](EditingSession& s) {
        s.range_start = r.first;
        s.range_end = r.second;
      });
    };
  };
  auto cell = [](std::uint64_t row, std::uint64_t col, std::optional<Range> selection) {
    return [=](DocumentRuntime& rt) {
      ASSERT_TRUE(rt.place_edit_caret(5, 0));
      edit_session(rt, [&](EditingSession& s) { s.surface = SurfaceId::table_cell(5, row, col); });
      rt.selection().set_table_cell_focus(TableCellFocus{5, row, col, 1, {1, 1}, 1});
      rt.selection().set_table_cell_text_selection(selection);
    };
  };
  const std::vector<Case> cases = {
      {"nothing focused", [](DocumentRuntime&) {}, std::nullopt, std::nullopt},
      {"block caret", focus(1, 3), std::nullopt, PlatformEditSurface{SurfaceId::block(1), 3, 3}},
      {"block range of the session", session_surface(1, SurfaceId::block(1), {1, 3}), std::nullopt,
       PlatformEditSurface{SurfaceId::block(1), 1, 3}},
      {"explicit range wins, ordered and clamped", focus(1, 3), Range{9, 2},
       PlatformEditSurface{SurfaceId::block(1), 2, 4}},
      {"caption range", session_surface(3, SurfaceId::image_caption(3), {1, 2}), std::nullopt,
       PlatformEditSurface{SurfaceId::image_caption(3), 1, 2}},
      {"title caret clamped to its text", session_surface(4, SurfaceId::collection_title(4), {30, 30}),
       std::nullopt, PlatformEditSurface{SurfaceId::collection_title(4), 5, 5}},
      {"cell caret", cell(1, 1, std::nullopt), std::nullopt, PlatformEditSurface{SurfaceId::table_cell(5, 1, 1), 1, 1}},
      {"backwards cell selection", cell(0, 0, Range{4, 1}), std::nullopt,
       PlatformEditSurface{SurfaceId::table_cell(5, 0, 0), 1, 4}},
      {"ephemeral session", session_surface(1, SurfaceId::ephemeral(1, 2), {0, 0}), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto rt = surfaces();
    c.setup(rt);
    EXPECT_EQ(rt.resolve_platform_edit_surface(c.explicit_range), c.expected) << c.name;
  }
}

TEST(EditSurface, MultiByteRangesSnapToCharacters) {
  auto rt = build({rec(1, RichBlockKind(V::Image))}, {payload(1, RichBlockKind(V::Image), [] {
                    core::ImagePayload image;
                    image.caption = {{"\xc3\x9c" "ber", {}}};  // "Über": Ü is two bytes
                    return core::BlockPayload(image);
                  }())});
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  edit_session(rt, [&](EditingSession& s) {
    s.surface = SurfaceId::image_caption(1);
    s.range_start = 1;
    s.range_end = 3;
  });
  EXPECT_EQ(rt.resolve_platform_edit_surface(std::nullopt), (PlatformEditSurface{SurfaceId::image_caption(1), 0, 3}));
  edit_session(rt, [&](EditingSession& s) { s.range_end = 1; });
  EXPECT_EQ(rt.resolve_platform_edit_surface(std::nullopt), (PlatformEditSurface{SurfaceId::image_caption(1), 0, 0}))
      << "a caret inside a character moves back";
}

TEST(EditSurface, StaleCaptionSessionIsNoTarget) {
  auto rt = surfaces();
  ASSERT_TRUE(rt.place_edit_caret(3, 0));
  edit_session(rt, [&](EditingSession& s) { s.surface = SurfaceId::image_caption(3); });
  rt.selection().set_focused_content_version(0);  // opened on older content
  EXPECT_EQ(rt.resolve_platform_edit_surface(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tovrel::runtime
