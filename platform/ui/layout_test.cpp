#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::ui {
namespace {

// Builds small trees tersely: row/col containers and fixed-size leaves.
struct Tree {
  LayoutEngine engine;
  LayoutId node(LayoutStyle s, std::vector<LayoutId> children = {}) { return engine.add_node(s, children); }
  static LayoutStyle row() {
    LayoutStyle s;
    s.display = Display::Flex;
    return s;
  }
  static LayoutStyle col() {
    LayoutStyle s = row();
    s.flex_direction = FlexDirection::Column;
    return s;
  }
  static LayoutStyle sized(float w, float h) {
    LayoutStyle s;
    s.size = {px(w), px(h)};
    return s;
  }
  void compute(LayoutId root, float w, float h) {
    engine.compute(root, {AvailableSpace::definite(w), AvailableSpace::definite(h)});
  }
};

TEST(FlexLayout, GrowShrinkBasisDistributeFreeSpace) {
  struct Case {
    const char* name;
    float container;
    std::vector<std::tuple<float, float, Length>> items;  // grow, shrink, basis
    std::vector<float> widths;
  };
  const std::vector<Case> cases = {
      {"grow 1:2", 300, {{1, 1, px(0)}, {2, 1, px(0)}}, {100, 200}},
      {"grow over basis", 300, {{1, 1, px(100)}, {1, 1, px(0)}}, {200, 100}},
      {"shrink scaled by basis", 200, {{0, 1, px(200)}, {0, 1, px(100)}}, {133.333f, 66.667f}},
      {"no shrink", 200, {{0, 0, px(150)}, {0, 1, px(100)}}, {150, 50}},
      {"percentage basis", 400, {{0, 1, percent(25)}, {1, 1, px(0)}}, {100, 300}},
      {"grow sum below one", 300, {{0.5f, 1, px(0)}}, {150}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.engine.set_scale_factor(1000);  // avoid rounding in the comparison
    std::vector<LayoutId> kids;
    for (auto [g, s, b] : c.items) {
      LayoutStyle st;
      st.flex_grow = g;
      st.flex_shrink = s;
      st.flex_basis = b;
      st.overflow.x = Overflow::Hidden;
      kids.push_back(t.node(st));
    }
    LayoutId root = t.node(Tree::row(), kids);
    t.compute(root, c.container, 50);
    for (std::size_t i = 0; i < kids.size(); ++i) {
      EXPECT_NEAR(t.engine.bounds(kids[i]).size.width, c.widths[i], 0.01) << c.name << " item " << i;
      EXPECT_EQ(t.engine.bounds(kids[i]).size.height, 50) << c.name << " stretched";
    }
  }
}

TEST(FlexLayout, MinMaxClampingRefreezesOthers) {
  Tree t;
  LayoutStyle a;
  a.flex_grow = 1;
  a.max_size.width = px(50);
  LayoutStyle b;
  b.flex_grow = 1;
  LayoutStyle c;
  c.flex_grow = 1;
  c.min_size.width = px(200);
  LayoutId ia = t.node(a), ib = t.node(b), ic = t.node(c);
  LayoutId root = t.node(Tree::row(), {ia, ib, ic});
  t.compute(root, 400, 10);
  EXPECT_EQ(t.engine.bounds(ia).size.width, 50);
  EXPECT_EQ(t.engine.bounds(ic).size.width, 200);
  EXPECT_EQ(t.engine.bounds(ib).size.width, 150);
  EXPECT_EQ(t.engine.bounds(ic).origin.x, 200);
}

TEST(FlexLayout, WrapGapAndJustify) {
  Tree t;
  LayoutStyle s = Tree::row();
  s.flex_wrap = FlexWrap::Wrap;
  s.gap = {px(10), px(5)};
  std::vector<LayoutId> kids;
  for (int i = 0; i < 5; ++i) kids.push_back(t.node(Tree::sized(40, 20 + i)));
  LayoutId root = t.node(s, kids);
  t.compute(root, 135, 200);  // three per line: 40+10+40+10+40 = 140 > 135 -> two per line
  EXPECT_EQ(t.engine.bounds(kids[0]).origin, (Point{0, 0}));
  EXPECT_EQ(t.engine.bounds(kids[1]).origin, (Point{50, 0}));
  EXPECT_EQ(t.engine.bounds(kids[2]).origin, (Point{0, 26}));  // first line is 21 high, +5 gap
  EXPECT_EQ(t.engine.bounds(kids[4]).origin, (Point{0, 26 + 23 + 5}));

  Tree j;
  LayoutStyle js = Tree::row();
  js.justify_content = JustifyContent::SpaceBetween;
  js.align_items = AlignItems::Center;
  LayoutId x = j.node(Tree::sized(20, 10)), y = j.node(Tree::sized(20, 10)), z = j.node(Tree::sized(20, 10));
  LayoutId jr = j.node(js, {x, y, z});
  j.compute(jr, 100, 30);
  EXPECT_EQ(j.engine.bounds(x).origin, (Point{0, 10}));
  EXPECT_EQ(j.engine.bounds(y).origin, (Point{40, 10}));
  EXPECT_EQ(j.engine.bounds(z).origin, (Point{80, 10}));
}

TEST(FlexLayout, AutoMarginsCentreAndPush) {
  Tree t;
  LayoutStyle centred = Tree::sized(40, 20);
  centred.margin = EdgesOf<Length>::all(auto_length());
  LayoutId c = t.node(centred);
  LayoutId root = t.node(Tree::row(), {c});
  t.compute(root, 200, 100);
  EXPECT_EQ(t.engine.bounds(c), (Bounds{{80, 40}, {40, 20}}));

  Tree p;
  LayoutId a = p.node(Tree::sized(30, 10));
  LayoutStyle pushed = Tree::sized(30, 10);
  pushed.margin.left = auto_length();
  LayoutId b = p.node(pushed);
  LayoutId r = p.node(Tree::row(), {a, b});
  p.compute(r, 200, 10);
  EXPECT_EQ(p.engine.bounds(b).origin.x, 170);
}

TEST(FlexLayout, AbsoluteInsetsAgainstPaddingBox) {
  Tree t;
  LayoutStyle handle;
  handle.position = Position::Absolute;
  handle.inset.top = px(0);
  handle.inset.bottom = px(0);
  handle.inset.right = px(-5);
  handle.size.width = px(10);
  LayoutStyle overlay;
  overlay.position = Position::Absolute;
  overlay.inset = EdgesOf<Length>::all(px(0));
  LayoutStyle half;
  half.position = Position::Absolute;
  half.inset.left = percent(50);
  half.inset.top = px(4);
  half.size = {percent(25), px(10)};
  LayoutId h = t.node(handle), o = t.node(overlay), q = t.node(half);
  LayoutStyle box = Tree::sized(200, 100);
  box.border = Edges::all(2);
  box.padding = EdgesOf<Length>::all(px(8));
  LayoutId root = t.node(box, {h, o, q});
  t.compute(root, 500, 500);
  EXPECT_EQ(t.engine.bounds(h), (Bounds{{2 + 196 + 5 - 10, 2}, {10, 96}}));
  EXPECT_EQ(t.engine.bounds(o), (Bounds{{2, 2}, {196, 96}}));
  EXPECT_EQ(t.engine.bounds(q), (Bounds{{2 + 98, 6}, {49, 10}}));
}

TEST(FlexLayout, PercentageSizesAndPadding) {
  Tree t;
  LayoutStyle inner;
  inner.size = {percent(50), percent(25)};
  LayoutId i = t.node(inner);
  LayoutStyle outer = Tree::sized(300, 200);
  outer.padding = EdgesOf<Length>::all(px(10));
  LayoutId root = t.node(outer, {i});
  t.compute(root, 1000, 1000);
  // Percentages resolve against the content box (280 x 180).
  EXPECT_EQ(t.engine.bounds(i), (Bounds{{10, 10}, {140, 45}}));
}

TEST(FlexLayout, AutomaticMinimumSizeKeepsContentUnlessClipped) {
  for (Overflow o : {Overflow::Visible, Overflow::Hidden, Overflow::Scroll}) {
    Tree t;
    LayoutId tall = t.node(Tree::sized(10, 300));
    LayoutStyle item;
    item.display = Display::Flex;
    item.flex_direction = FlexDirection::Column;
    item.flex_grow = 1;
    item.flex_basis = px(0);
    item.overflow.y = o;
    LayoutId it = t.node(item, {tall});
    LayoutId root = t.node(Tree::col(), {it});
    t.compute(root, 100, 100);
    float expected = o == Overflow::Visible ? 300 : 100;
    EXPECT_EQ(t.engine.bounds(it).size.height, expected) << int(o);
    if (o == Overflow::Scroll) {
      EXPECT_EQ(t.engine.content_size(it).height, 300);
    }
  }
  // An explicit "min-h 0" lets a visible item shrink too.
  Tree t;
  LayoutId tall = t.node(Tree::sized(10, 300));
  LayoutStyle item;
  item.display = Display::Flex;
  item.flex_grow = 1;
  item.flex_basis = px(0);
  item.min_size.height = px(0);
  LayoutId it = t.node(item, {tall});
  LayoutId root = t.node(Tree::col(), {it});
  t.compute(root, 100, 100);
  EXPECT_EQ(t.engine.bounds(it).size.height, 100);
}

TEST(FlexLayout, NestedScrollContainersReportContent) {
  Tree t;
  std::vector<LayoutId> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(t.node(Tree::sized(500, 40)));
  LayoutStyle inner = Tree::col();
  inner.overflow = {Overflow::Scroll, Overflow::Scroll};
  inner.size.height = px(150);
  inner.flex_shrink = 0;  // a scroll container's automatic minimum is 0: it would shrink away
  LayoutId in = t.node(inner, rows);
  LayoutId filler = t.node(Tree::sized(10, 600));
  LayoutStyle outer = Tree::col();
  outer.overflow.y = Overflow::Scroll;
  outer.flex_grow = 1;
  outer.padding.bottom = px(8);
  LayoutId out = t.node(outer, {in, filler});
  LayoutId root = t.node(Tree::col(), {out});
  t.compute(root, 200, 300);
  EXPECT_EQ(t.engine.bounds(out).size, (Size{200, 300}));
  EXPECT_EQ(t.engine.content_size(out).height, 150 + 600 + 8);
  EXPECT_EQ(t.engine.bounds(in).size, (Size{200, 150}));
  EXPECT_EQ(t.engine.content_size(in), (Size{500, 400}));
}

TEST(FlexLayout, MeasureCallbacksAreCalledAndMemoised) {
  Tree t;
  std::vector<std::pair<KnownDimensions, AvailableSize>> calls;
  // A text-like leaf: 100 px of words that wrap into 20 px lines.
  auto measure = [&](KnownDimensions k, AvailableSize a) {
    calls.emplace_back(k, a);
    float w = k.width ? *k.width
              : a.width.kind == AvailableSpace::Kind::MinContent ? 30.f
              : a.width.is_definite() ? std::min(100.f, a.width.value)
                                      : 100.f;
    float lines = std::ceil(100.f / std::max(w, 30.f));
    return Size{w, lines * 20};
  };
  LayoutId text = t.engine.add_measured_node({}, measure);
  LayoutStyle side = Tree::sized(40, 10);
  side.flex_shrink = 0;
  LayoutId s = t.node(side);
  LayoutId root = t.node(Tree::row(), {s, text});
  t.compute(root, 90, 200);
  EXPECT_EQ(t.engine.bounds(text), (Bounds{{40, 0}, {50, 200}}));
  EXPECT_FALSE(calls.empty());
  EXPECT_EQ(t.engine.measure_calls(), calls.size());
  // No two calls with the same question.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    for (std::size_t j = i + 1; j < calls.size(); ++j) {
      EXPECT_FALSE(calls[i] == calls[j]) << i << " and " << j;
    }
  }
}

TEST(FlexLayout, BlockStacksChildrenWithoutShrinking) {
  Tree t;
  LayoutId a = t.node(Tree::sized(50, 80));
  LayoutId b = t.node(LayoutStyle{});  // auto width stretches
  LayoutId root = t.node(LayoutStyle{}, {a, b});
  t.compute(root, 120, 60);
  EXPECT_EQ(t.engine.bounds(a).size, (Size{50, 80}));
  EXPECT_EQ(t.engine.bounds(b), (Bounds{{0, 80}, {120, 0}}));
}

TEST(FlexLayout, RoundsToDevicePixels) {
  Tree t;
  t.engine.set_scale_factor(2);
  std::vector<LayoutId> kids;
  LayoutStyle third;
  third.flex_grow = 1;
  third.flex_basis = px(0);
  for (int i = 0; i < 3; ++i) kids.push_back(t.node(third));
  LayoutId root = t.node(Tree::row(), kids);
  t.compute(root, 100, 10);
  float sum = 0;
  for (LayoutId k : kids) {
    Bounds b = t.engine.bounds(k);
    EXPECT_EQ(b.origin.x * 2, std::round(b.origin.x * 2));
    sum += b.size.width;
  }
  EXPECT_EQ(sum, 100);  // edges rounded, not sizes: no gaps accumulate
}

}  // namespace
}  // namespace platform::ui
