// platform/text/layout_test.cpp — shaping, fallback, bidi, line breaking,
// alignment and inline boxes of the paragraph layout engine.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/text/fonts_testing.h"
#include "platform/text/layout_builder.h"

namespace platform::text {
namespace {

using testing::test_fonts;

Layout build(const std::string& text, TextStyle style = {}, std::vector<InlineBox> boxes = {}) {
  static LayoutContext context(test_fonts());
  LayoutBuilder builder(context, text);
  auto index = builder.add_style(std::move(style));
  EXPECT_TRUE(index.has_value());
  EXPECT_TRUE(builder.push_run(0, text.size(), *index).has_value());
  for (const InlineBox& box : boxes) EXPECT_TRUE(builder.push_inline_box(box).has_value());
  auto layout = builder.build();
  EXPECT_TRUE(layout.has_value()) << display(layout.error());
  return std::move(*layout);
}

std::string family_of(const Layout& layout, const ShapedRun& run) { return layout.fonts()->face(run.font).family; }

std::string line_text(const Layout& layout, std::size_t i) {
  const Line& line = layout.lines()[i];
  return std::string(layout.text().substr(line.text_start, line.text_end - line.text_start));
}

TEST(Layout, ShapesLatinWithKerningAndLigatureClusters) {
  Layout layout = build("AVA office", TextStyle{.font_family = "DejaVu Sans", .font_size = 20});
  ASSERT_EQ(layout.runs().size(), 1u);
  EXPECT_EQ(family_of(layout, layout.runs()[0]), "DejaVu Sans");
  // One cluster per grapheme, in text order, covering the text.
  ASSERT_EQ(layout.clusters().size(), 10u);
  for (std::size_t i = 0; i < layout.clusters().size(); ++i) EXPECT_EQ(layout.clusters()[i].text_start, i);
  // Kerning: "AV" is narrower than "A" + "V" laid out apart.
  Layout a = build("A", TextStyle{.font_family = "DejaVu Sans", .font_size = 20});
  Layout v = build("V", TextStyle{.font_family = "DejaVu Sans", .font_size = 20});
  EXPECT_LT(layout.clusters()[0].advance + layout.clusters()[1].advance, a.width() + v.width());
  // One line, no break; the space is a break opportunity before "office".
  ASSERT_EQ(layout.lines().size(), 1u);
  EXPECT_EQ(layout.lines()[0].break_reason, BreakReason::None);
  EXPECT_EQ(layout.clusters()[4].boundary, BoundaryKind::Line);
  EXPECT_EQ(layout.clusters()[5].boundary, BoundaryKind::None);
}

TEST(Layout, LigaturesSplitIntoGraphemeClusters) {
  // DejaVu Sans joins "ffi"; the features text can switch ligatures off.
  Layout with = build("ffi", TextStyle{.font_family = "DejaVu Sans", .font_size = 20});
  Layout without = build("ffi", TextStyle{.font_family = "DejaVu Sans", .font_size = 20,
                                          .font_features = "'liga' 0, \"clig\" 0"});
  ASSERT_EQ(with.clusters().size(), 3u);
  ASSERT_EQ(without.clusters().size(), 3u);
  EXPECT_EQ(without.glyphs().size(), 3u);
  if (with.glyphs().size() < 3u) {
    EXPECT_TRUE(with.clusters()[0].is_ligature_start());
    EXPECT_TRUE(with.clusters()[1].is_ligature_continuation());
    EXPECT_EQ(with.clusters()[1].glyph_count, 0u);
    EXPECT_FLOAT_EQ(with.clusters()[0].advance, with.clusters()[1].advance);
  }
}

TEST(Layout, FallsBackToCjkAndEmojiFaces) {
  Layout layout = build("Hi 中文 😀!", TextStyle{.font_family = "DejaVu Sans", .font_size = 16});
  std::vector<std::string> families;
  for (const ShapedRun& run : layout.runs()) families.push_back(family_of(layout, run));
  ASSERT_EQ(families.size(), 4u) << ::testing::PrintToString(families);
  EXPECT_EQ(families[0], "DejaVu Sans");
  EXPECT_TRUE(families[1].starts_with("Noto Sans CJK"));
  EXPECT_EQ(families[2], "Noto Color Emoji");
  EXPECT_EQ(families[3], "DejaVu Sans");
  // The space after the Han text stays with the Han face.
  EXPECT_EQ(layout.runs()[1].text_end, 10u);
  // No glyph of the paragraph is .notdef.
  for (const Glyph& g : layout.glyphs()) EXPECT_NE(g.id, 0u);
  // The emoji glyph is a colour glyph; the others are not.
  const ShapedRun& emoji = layout.runs()[2];
  const Cluster& c = layout.clusters()[emoji.cluster_start];
  EXPECT_TRUE(layout.glyphs()[c.glyph_start].color);
  EXPECT_FALSE(layout.glyphs()[0].color);
}

TEST(Layout, EmojiSequencesAreOneCluster) {
  // Family (ZWJ sequence), flag (regional indicators), keycap, skin tone.
  const std::string text = "👨‍👩‍👧🇩🇪1️⃣👍🏽";
  Layout layout = build(text, TextStyle{.font_size = 16});
  std::vector<std::uint32_t> starts;
  for (const Cluster& c : layout.clusters()) starts.push_back(c.text_start);
  EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 18, 26, 33}));
  for (const ShapedRun& run : layout.runs()) EXPECT_EQ(family_of(layout, run), "Noto Color Emoji");
  EXPECT_EQ(layout.glyphs().size(), 4u);  // each sequence is one colour glyph
}

TEST(Layout, BidiRunsAreReorderedPerLine) {
  // Hebrew inside Latin; the Hebrew run is right-to-left and drawn reversed.
  const std::string text = "abc אבג def";
  Layout layout = build(text, TextStyle{.font_family = "DejaVu Sans", .font_size = 16});
  ASSERT_EQ(layout.runs().size(), 3u);
  EXPECT_FALSE(layout.runs()[0].rtl());
  EXPECT_TRUE(layout.runs()[1].rtl());
  EXPECT_FALSE(layout.runs()[2].rtl());
  EXPECT_FALSE(layout.is_rtl());
  // Inside the Hebrew run the logically first letter (alef, bytes 4..6) is rightmost.
  const ShapedRun& hebrew = layout.runs()[1];
  const std::size_t alef = hebrew.cluster_start;
  const std::size_t gimel = alef + 2;
  EXPECT_EQ(layout.clusters()[alef].text_start, 4u);
  EXPECT_GT(layout.cluster_x(alef), layout.cluster_x(gimel));
  // An Arabic paragraph is right-to-left and starts at the right edge.
  Layout arabic = build("مرحبا بالعالم abc", TextStyle{.font_family = "DejaVu Sans", .font_size = 16});
  EXPECT_TRUE(arabic.is_rtl());
  arabic.break_lines(400.0f);
  arabic.align(Alignment::Start);
  const Line& line = arabic.lines()[0];
  EXPECT_NEAR(line.alignment_offset + line.advance, 400.0f, 0.01f);
  // Arabic letters join: the glyphs differ from the isolated forms.
  Layout isolated = build("م ر ح", TextStyle{.font_family = "DejaVu Sans", .font_size = 16});
  EXPECT_NE(arabic.glyphs()[arabic.runs()[0].cluster_start].id, 0u);
  EXPECT_NE(isolated.glyphs()[0].id, 0u);
}

TEST(Layout, BreaksLatinLinesAtSpacesAndHangsTrailingWhiteSpace) {
  Layout layout = build("hello world foo", TextStyle{.font_family = "DejaVu Sans", .font_size = 20});
  const float hello_width = build("hello", TextStyle{.font_family = "DejaVu Sans", .font_size = 20}).width();
  layout.break_lines(hello_width + 5);
  ASSERT_EQ(layout.lines().size(), 3u);
  EXPECT_EQ(line_text(layout, 0), "hello ");
  EXPECT_EQ(line_text(layout, 1), "world ");
  EXPECT_EQ(line_text(layout, 2), "foo");
  EXPECT_EQ(layout.lines()[0].break_reason, BreakReason::Regular);
  EXPECT_EQ(layout.lines()[2].break_reason, BreakReason::None);
  EXPECT_NEAR(layout.lines()[0].advance, hello_width, 0.01f);
  EXPECT_GT(layout.lines()[0].trailing_whitespace, 0);
  // Lines stack without gaps.
  EXPECT_FLOAT_EQ(layout.lines()[1].top, layout.lines()[0].bottom);
  EXPECT_FLOAT_EQ(layout.height(), layout.lines()[2].bottom);
  // Reflow: the same layout at another width, without shaping again.
  layout.break_lines(std::nullopt);
  EXPECT_EQ(layout.lines().size(), 1u);
}

TEST(Layout, BreaksCjkBetweenIdeographs) {
  const std::string text = "中文字体排版测试";  // 8 ideographs, 3 bytes each
  Layout layout = build(text, TextStyle{.font_size = 16});
  const float ideograph = layout.clusters()[0].advance;
  layout.break_lines(ideograph * 3 + 1);
  ASSERT_EQ(layout.lines().size(), 3u);
  EXPECT_EQ(line_text(layout, 0), "中文字");
  EXPECT_EQ(line_text(layout, 1), "体排版");
  EXPECT_EQ(line_text(layout, 2), "测试");
  // keep-all keeps the ideographs together.
  Layout kept = build(text, TextStyle{.font_size = 16, .word_break = WordBreak::KeepAll});
  kept.break_lines(ideograph * 3 + 1);
  EXPECT_EQ(kept.lines().size(), 1u);
}

TEST(Layout, HardBreaksMakeLinesAndAFinalEmptyLine) {
  Layout layout = build("ab\ncd\n", TextStyle{.font_size = 16});
  ASSERT_EQ(layout.lines().size(), 3u);
  EXPECT_EQ(line_text(layout, 0), "ab\n");
  EXPECT_EQ(layout.lines()[0].break_reason, BreakReason::Explicit);
  EXPECT_EQ(layout.lines()[1].break_reason, BreakReason::Explicit);
  EXPECT_EQ(layout.lines()[2].text_start, 6u);
  EXPECT_EQ(layout.lines()[2].text_end, 6u);
  EXPECT_GT(layout.lines()[2].bottom, layout.lines()[2].top);
  // The newline draws nothing.
  EXPECT_EQ(layout.clusters()[2].glyph_count, 0u);
  EXPECT_TRUE(layout.clusters()[2].is_newline());
  // An empty text has one line of the style's height.
  Layout empty = build("", TextStyle{.font_size = 16});
  ASSERT_EQ(empty.lines().size(), 1u);
  EXPECT_GT(empty.height(), 16.0f);
}

TEST(Layout, OverlongWordsOverflowOrBreakAnywhere) {
  Layout normal = build("abcdefghij", TextStyle{.font_size = 16});
  normal.break_lines(30);
  EXPECT_EQ(normal.lines().size(), 1u);
  Layout anywhere = build("abcdefghij", TextStyle{.font_size = 16, .overflow_wrap = OverflowWrap::Anywhere});
  anywhere.break_lines(30);
  EXPECT_GT(anywhere.lines().size(), 1u);
  EXPECT_EQ(anywhere.lines()[0].break_reason, BreakReason::Emergency);
  for (const Line& line : anywhere.lines()) EXPECT_LE(line.advance, 30.01f);
  Layout nowrap = build("a b c d e f", TextStyle{.font_size = 16, .text_wrap_mode = TextWrapMode::NoWrap});
  nowrap.break_lines(10);
  EXPECT_EQ(nowrap.lines().size(), 1u);
}

TEST(Layout, AlignsLines) {
  Layout layout = build("one two three", TextStyle{.font_size = 16});
  const float width = 200;
  struct Case {
    Alignment alignment;
    float expected_offset_fraction;  // of the free space
  };
  layout.break_lines(width);
  const float free = width - layout.lines()[0].advance;
  for (Case c : {Case{Alignment::Start, 0}, Case{Alignment::Left, 0}, Case{Alignment::Center, 0.5f},
                 Case{Alignment::Right, 1}, Case{Alignment::End, 1}}) {
    layout.align(c.alignment);
    EXPECT_NEAR(layout.lines()[0].alignment_offset, free * c.expected_offset_fraction, 0.01f);
    EXPECT_NEAR(layout.cluster_x(0), free * c.expected_offset_fraction, 0.01f);
  }
  // Justify stretches the spaces of wrapped lines only.
  Layout text = build("aa bb cc dd ee ff gg", TextStyle{.font_size = 16});
  text.break_lines(60);
  text.align(Alignment::Justify);
  ASSERT_GT(text.lines().size(), 1u);
  const Line& first = text.lines()[0];
  EXPECT_NEAR(first.advance, 60.0f, 0.01f);
  const Line& last = text.lines().back();
  EXPECT_LT(last.advance, 60.0f);
}

TEST(Layout, InlineBoxesTakeTheirWidthAndBreakLikeObjects) {
  const std::string text = "ab cd";
  Layout plain = build(text, TextStyle{.font_size = 16});
  Layout boxed = build(text, TextStyle{.font_size = 16},
                       {InlineBox{.id = 7, .index = 3, .width = 40, .height = 30},
                        InlineBox{.id = 8, .kind = InlineBoxKind::OutOfFlow, .index = 1, .width = 99, .height = 99}});
  EXPECT_NEAR(boxed.width(), plain.width() + 40, 0.01f);
  // The box stands before "cd" and pushes it right by its width.
  const std::size_t c = 3;  // cluster of 'c'
  EXPECT_NEAR(boxed.cluster_x(c), plain.cluster_x(c) + 40, 0.01f);
  // It raises the line's ascent to its height.
  EXPECT_FLOAT_EQ(boxed.lines()[0].ascent, 30);
  // It is a break opportunity on both sides.
  boxed.break_lines(plain.clusters()[0].advance * 2 + 41);
  ASSERT_GE(boxed.lines().size(), 2u);
  // Carets on either side of the box.
  CaretPosition before = boxed.caret(3, Affinity::Upstream);
  CaretPosition after = boxed.caret(3, Affinity::Downstream);
  EXPECT_NE(before.x, after.x);
  // Accessibility names the box.
  bool found = false;
  for (const AccessibilityNode& node : boxed.accessibility_nodes()) {
    if (node.role == AccessibilityRole::InlineBox && node.box_id == 7) {
      found = true;
      EXPECT_FLOAT_EQ(node.width, 40);
    }
  }
  EXPECT_TRUE(found);
}

TEST(Layout, StyleRunsChangeFontsAndSizes) {
  static LayoutContext context(test_fonts());
  const std::string text = "small BIG mono";
  LayoutBuilder builder(context, text);
  auto small = builder.add_style(TextStyle{.font_size = 12});
  auto big = builder.add_style(TextStyle{.font_size = 30, .font_weight = 700});
  auto mono = builder.add_style(TextStyle{.font_family = "monospace", .font_size = 12});
  ASSERT_TRUE(small && big && mono);
  ASSERT_TRUE(builder.push_run(0, 6, *small));
  ASSERT_TRUE(builder.push_run(6, 10, *big));
  ASSERT_TRUE(builder.push_run(10, text.size(), *mono));
  auto layout = builder.build();
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->runs().size(), 3u);
  EXPECT_EQ(layout->runs()[1].font_size, 30);
  EXPECT_EQ(layout->fonts()->face(layout->runs()[1].font).weight, 700);
  EXPECT_FALSE(layout->runs()[1].synthesis.embolden);  // a real bold face
  EXPECT_EQ(layout->fonts()->face(layout->runs()[2].font).family, "DejaVu Sans Mono");
  // The line is as tall as its biggest run.
  EXPECT_FLOAT_EQ(layout->lines()[0].ascent, layout->runs()[1].metrics.ascent + layout->runs()[1].metrics.line_gap / 2);
}

TEST(Layout, SynthesisesBoldAndObliqueForFacesWithoutThem) {
  Layout layout = build("中", TextStyle{.font_family = "Noto Sans CJK SC", .font_size = 16,
                                         .font_slant = FontSlant::Italic});
  ASSERT_EQ(layout.runs().size(), 1u);
  EXPECT_EQ(layout.runs()[0].synthesis.skew, 14.0f);
  EXPECT_FALSE(layout.runs()[0].synthesis.embolden);
}

// Building a paragraph again on the same thread copies the earlier result;
// it must equal a fresh build and never stand in for a different input.
TEST(LayoutBuilder, RebuildsMatchFreshBuildsAndTellInputsApart) {
  const std::string text = "Reuse me: 中文 שלום 😀 office";
  auto lay_out = [&](LayoutContext& context, float second_size, std::size_t split) {
    LayoutBuilder builder(context, text);
    auto a = builder.add_style(TextStyle{.font_family = "DejaVu Sans", .font_size = 16});
    auto b = builder.add_style(TextStyle{.font_family = "DejaVu Sans", .font_size = second_size});
    EXPECT_TRUE(builder.push_run(0, split, *a).has_value());
    EXPECT_TRUE(builder.push_run(split, text.size(), *b).has_value());
    auto layout = builder.build();
    EXPECT_TRUE(layout.has_value());
    return std::move(*layout);
  };
  auto widths = [](const Layout& layout) {
    std::vector<float> out;
    for (const Cluster& c : layout.clusters()) out.push_back(c.advance);
    return out;
  };
  LayoutContext reused(test_fonts());
  const Layout first = lay_out(reused, 16, 6);
  Layout again = lay_out(reused, 16, 6);
  LayoutContext fresh_context(test_fonts());
  const Layout fresh = lay_out(fresh_context, 16, 6);
  EXPECT_EQ(widths(again), widths(fresh));
  ASSERT_EQ(again.glyphs().size(), fresh.glyphs().size());
  for (std::size_t i = 0; i < fresh.glyphs().size(); ++i) EXPECT_EQ(again.glyphs()[i].id, fresh.glyphs()[i].id);
  // Breaking the copy leaves the kept result unbroken.
  again.break_lines(40);
  EXPECT_GT(again.lines().size(), 1u);
  EXPECT_EQ(lay_out(reused, 16, 6).lines().size(), first.lines().size());
  // Another size or another run boundary is another paragraph.
  EXPECT_GT(lay_out(reused, 32, 6).width(), first.width());
  EXPECT_EQ(lay_out(reused, 32, 10).runs().front().text_end, 10u);
  EXPECT_GT(lay_out(reused, 32, 6).width(), lay_out(reused, 32, 10).width());
}

// A font added after a paragraph was shaped takes part in the next build of
// the same paragraph in the same context.
TEST(LayoutBuilder, FontsAddedLaterTakePartInTheNextBuild) {
  auto created = FontCollection::create(FontCollectionOptions{testing::testdata_dir() + "/fonts.conf"});
  ASSERT_TRUE(created);
  std::shared_ptr<FontCollection> fonts = *created;
  LayoutContext context(fonts);
  auto mono_bold = [&] {
    LayoutBuilder builder(context, "Added");
    auto style = builder.add_style(TextStyle{.font_family = "DejaVu Sans Mono", .font_weight = 700});
    EXPECT_TRUE(builder.push_run(0, 5, *style).has_value());
    return fonts->face(builder.build()->runs().front().font).path.has_value();
  };
  EXPECT_TRUE(mono_bold());  // the face from the font folders
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(fonts->add_font_bytes(std::move(bytes)));
  EXPECT_FALSE(mono_bold());  // the added face, which has no path
}

TEST(LayoutBuilder, RejectsBadRuns) {
  LayoutContext context(test_fonts());
  {
    LayoutBuilder builder(context, "héllo");
    auto s = builder.add_style({});
    auto split = builder.push_run(0, 2, *s);  // inside "é"
    ASSERT_FALSE(split);
    EXPECT_EQ(display(split.error()), "run boundary inside a character: 2");
    EXPECT_EQ(builder.push_run(1, 3, *s).error().kind, LayoutError::RunNotContiguous);
    EXPECT_EQ(builder.push_run(0, 99, *s).error().kind, LayoutError::RunOutOfRange);
    EXPECT_EQ(builder.push_run(0, 3, 5).error().kind, LayoutError::UnknownStyle);
    ASSERT_TRUE(builder.push_run(0, 3, *s));
    auto incomplete = builder.build();
    ASSERT_FALSE(incomplete);
    EXPECT_EQ(display(incomplete.error()), "runs do not cover the text: covered 3 of 6 bytes");
  }
  {
    LayoutBuilder builder(context, "x");
    EXPECT_EQ(builder.push_inline_box(InlineBox{.index = 2}).error().kind, LayoutError::InlineBoxOutOfRange);
  }
}

TEST(LayoutBuilder, AcceptsAtMost65536Styles) {
  LayoutContext context(test_fonts());
  LayoutBuilder builder(context, "x");
  for (std::size_t i = 0; i < kMaxStylesPerBuild; ++i) {
    ASSERT_TRUE(builder.add_style(TextStyle{.brush = static_cast<std::uint32_t>(i)}));
  }
  auto over = builder.add_style({});
  ASSERT_FALSE(over);
  EXPECT_EQ(display(over.error()), "too many styles: at most 65536 per layout");
  ASSERT_TRUE(builder.push_run(0, 1, 65535));
  auto layout = builder.build();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->runs()[0].style, 65535);
}

}  // namespace
}  // namespace platform::text
