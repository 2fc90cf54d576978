// platform/text/caret_test.cpp — byte offset ↔ point round trips on every
// grapheme boundary, in Latin, CJK, emoji, bidi and wrapped text.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/unicode.h"
#include "platform/text/fonts_testing.h"
#include "platform/text/layout_builder.h"

namespace platform::text {
namespace {

using testing::test_fonts;

Layout build(const std::string& text, std::optional<float> width, std::vector<InlineBox> boxes = {}) {
  static LayoutContext context(test_fonts());
  LayoutBuilder builder(context, text);
  auto style = builder.add_style(TextStyle{.font_family = "DejaVu Sans", .font_size = 18});
  EXPECT_TRUE(builder.push_run(0, text.size(), *style).has_value());
  for (const InlineBox& box : boxes) EXPECT_TRUE(builder.push_inline_box(box).has_value());
  auto layout = builder.build();
  EXPECT_TRUE(layout.has_value());
  layout->break_lines(width);
  layout->align(Alignment::Start);
  return std::move(*layout);
}

bool same_direction_around(const Layout& layout, std::size_t offset) {
  std::optional<bool> rtl;
  for (const ShapedRun& run : layout.runs()) {
    const bool touches = (run.text_start < offset && offset <= run.text_end) ||
                         (run.text_start <= offset && offset < run.text_end);
    if (!touches) continue;
    if (rtl && *rtl != run.rtl()) return false;
    rtl = run.rtl();
  }
  return true;
}

struct Case {
  const char* name;
  std::string text;
  std::optional<float> width;
};

class CaretRoundTrip : public ::testing::TestWithParam<Case> {};

// For each grapheme boundary and both affinities: the caret's point hit-tests
// back to a position whose caret is at the same place, and to the very same
// offset wherever the text on both sides runs in one direction.
TEST_P(CaretRoundTrip, EveryGraphemeBoundary) {
  const Case& c = GetParam();
  Layout layout = build(c.text, c.width);
  for (std::size_t offset : base::grapheme_boundaries(c.text)) {
    for (Affinity affinity : {Affinity::Downstream, Affinity::Upstream}) {
      CaretPosition caret = layout.caret(offset, affinity);
      EXPECT_GT(caret.height, 0) << offset;
      HitTestResult hit = layout.hit_test(caret.x, caret.top + caret.height / 2);
      CaretPosition back = layout.caret(hit.offset, hit.affinity);
      EXPECT_NEAR(back.x, caret.x, 0.01f) << c.name << " offset " << offset << " hit " << hit.offset;
      EXPECT_EQ(back.line, caret.line) << c.name << " offset " << offset;
      if (same_direction_around(layout, offset)) {
        EXPECT_EQ(hit.offset, offset) << c.name << " affinity " << static_cast<int>(affinity);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CaretRoundTrip,
    ::testing::Values(Case{"latin", "Hello, wörld! e\u0301 ffi", std::nullopt},
                      Case{"wrapped", "The quick brown fox jumps over the lazy dog again and again", 120.0f},
                      Case{"cjk", "中文排版 and 日本語のテキスト", 100.0f},
                      Case{"emoji", "a👨‍👩‍👧b🇩🇪c👍🏽d", std::nullopt},
                      Case{"hebrew", "שלום עולם", std::nullopt},
                      Case{"mixed", "abc אבג def", std::nullopt},
                      Case{"arabic", "مرحبا بالعالم 123 abc", 150.0f},
                      Case{"hard breaks", "one\ntwo\n\nthree\n", std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST(Caret, WrapEdgesHaveTwoPositions) {
  Layout layout = build("hello world", 60.0f);
  ASSERT_EQ(layout.lines().size(), 2u);
  CaretPosition up = layout.caret(6, Affinity::Upstream);
  CaretPosition down = layout.caret(6, Affinity::Downstream);
  EXPECT_EQ(up.line, 0u);
  EXPECT_EQ(down.line, 1u);
  EXPECT_NEAR(down.x, 0, 0.01f);
  EXPECT_NEAR(up.x, layout.cluster_x(5) + layout.cluster_width(5), 0.01f);
  // Clicking past the end of the first line lands before the wrap, upstream.
  HitTestResult past = layout.hit_test(1000, up.top + 1);
  EXPECT_EQ(past.offset, 6u);
  EXPECT_EQ(past.affinity, Affinity::Upstream);
  EXPECT_FALSE(past.inside);
}

TEST(Caret, RightToLeftCaretsSitOnTheRightEdge) {
  Layout layout = build("שלום", std::nullopt);
  // The start of a right-to-left text is its right edge.
  EXPECT_NEAR(layout.caret(0, Affinity::Downstream).x, layout.width(), 0.01f);
  EXPECT_NEAR(layout.caret(8, Affinity::Upstream).x, 0, 0.01f);
}

TEST(Caret, HardBreaksAndEmptyLines) {
  Layout layout = build("ab\n", std::nullopt);
  ASSERT_EQ(layout.lines().size(), 2u);
  // Both affinities at the end sit at the start of the empty last line.
  for (Affinity a : {Affinity::Upstream, Affinity::Downstream}) {
    CaretPosition end = layout.caret(3, a);
    EXPECT_EQ(end.line, 1u);
    EXPECT_NEAR(end.x, 0, 0.01f);
  }
  // The caret before the newline sits at the end of "ab".
  EXPECT_NEAR(layout.caret(2, Affinity::Downstream).x, layout.cluster_x(2), 0.01f);
  // Clicking right of "ab" answers the offset before the newline.
  HitTestResult hit = layout.hit_test(500, 5);
  EXPECT_EQ(hit.offset, 2u);
  // The empty text has a caret on its only line.
  Layout empty = build("", std::nullopt);
  CaretPosition c = empty.caret(0, Affinity::Downstream);
  EXPECT_EQ(c.line, 0u);
  EXPECT_GT(c.height, 0);
  EXPECT_EQ(empty.hit_test(10, 10).offset, 0u);
}

TEST(Caret, OffsetsInsideAClusterSnapToItsStart) {
  const std::string text = "x👍🏽y";  // the emoji cluster spans bytes 1..9
  Layout layout = build(text, std::nullopt);
  EXPECT_FLOAT_EQ(layout.caret(3, Affinity::Downstream).x, layout.caret(1, Affinity::Downstream).x);
}

TEST(Caret, HitTestsBeforeAndAfterAnInlineBox) {
  Layout layout = build("ab cd", std::nullopt, {InlineBox{.id = 1, .index = 3, .width = 40, .height = 10}});
  CaretPosition before = layout.caret(3, Affinity::Upstream);
  CaretPosition after = layout.caret(3, Affinity::Downstream);
  EXPECT_NEAR(after.x - before.x, 40, 0.01f);
  HitTestResult left = layout.hit_test(before.x + 5, 5);
  HitTestResult right = layout.hit_test(after.x - 5, 5);
  EXPECT_EQ(left.offset, 3u);
  EXPECT_EQ(left.affinity, Affinity::Upstream);
  EXPECT_EQ(right.offset, 3u);
  EXPECT_EQ(right.affinity, Affinity::Downstream);
}

TEST(Accessibility, NodesPerLineAndRun) {
  Layout layout = build("abc אבג\ndef", std::nullopt);
  auto nodes = layout.accessibility_nodes();
  std::vector<std::string> lines;
  for (const AccessibilityNode& node : nodes) {
    if (node.role == AccessibilityRole::Line) {
      lines.push_back(node.text);
      EXPECT_FALSE(node.parent);
    } else {
      ASSERT_TRUE(node.parent);
      const AccessibilityNode& parent = nodes[*node.parent];
      EXPECT_GE(node.text_start, parent.text_start);
      EXPECT_LE(node.text_end, parent.text_end);
      EXPECT_GE(node.width, 0);
      EXPECT_FLOAT_EQ(node.y, parent.y);
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"abc אבג\n", "def"}));
  // The Hebrew run is marked right-to-left.
  bool rtl_run = false;
  for (const AccessibilityNode& node : nodes) rtl_run |= node.role == AccessibilityRole::TextRun && node.rtl;
  EXPECT_TRUE(rtl_run);
}

}  // namespace
}  // namespace platform::text
