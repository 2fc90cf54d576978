#include "platform/base/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::base {
namespace {

using Offsets = std::vector<std::size_t>;

TEST(Graphemes, BoundariesOfHardClusters) {
  struct Case {
    const char* name;
    std::string text;
    Offsets boundaries;
  };
  const Case cases[] = {
      {"empty", "", {0}},
      {"ascii", "ab", {0, 1, 2}},
      {"combining acute", "e\u0301x", {0, 3, 4}},
      {"two combining marks", "a\u0308\u0301b", {0, 5, 6}},
      {"ZWJ family", "a\U0001F468\u200D\U0001F469\u200D\U0001F467b", {0, 1, 19, 20}},
      {"skin tone", "\U0001F44D\U0001F3FD!", {0, 8, 9}},
      {"flags pair up", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 8, 16}},
      {"Hangul syllable", "\uD55C\uAE00", {0, 3, 6}},
      {"Hangul jamo", "\u1112\u1161\u11ABx", {0, 9, 10}},
      {"CRLF", "a\r\nb", {0, 1, 3, 4}},
      {"CR LF apart", "\n\r", {0, 1, 2}},
      {"CJK", "\u4E2D\u6587", {0, 3, 6}},
      {"keycap", "1\uFE0F\u20E3", {0, 7}},
      {"invalid byte", "a\xff" "b", {0, 1, 2, 3}},
      {"prepend", "\u0600" "1" "\u0600", {0, 3, 5}},   // Arabic number sign binds the digit after it
      {"ZWJ then ASCII", "\u200D" "a", {0, 3, 4}},
      {"mark after ASCII", "a\u0300" "b", {0, 3, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grapheme_boundaries(c.text), c.boundaries) << c.name;
    for (std::size_t i = 0; i <= c.text.size(); ++i) {
      const bool expected = std::find(c.boundaries.begin(), c.boundaries.end(), i) != c.boundaries.end();
      EXPECT_EQ(is_grapheme_boundary(c.text, i), expected) << c.name << " at " << i;
    }
  }
  EXPECT_EQ(grapheme_count("a\U0001F468\u200D\U0001F469\u200D\U0001F467b"), 3u);
}

TEST(Graphemes, FloorCeilNextPrev) {
  const std::string t = "a\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301";  // 0 | 1 | 19 | 22
  struct Case {
    std::size_t at, floor, ceil, next, prev;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0},
      {1, 1, 1, 19, 0},
      {2, 1, 19, 19, 1},    // inside the emoji's first sequence
      {5, 1, 19, 19, 1},    // on the ZWJ
      {18, 1, 19, 19, 1},
      {19, 19, 19, 22, 1},
      {20, 19, 22, 22, 19}, // between e and its accent
      {21, 19, 22, 22, 19}, // inside the accent's sequence
      {22, 22, 22, 22, 19},
      {99, 22, 22, 22, 19}, // clamped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grapheme_floor(t, c.at), c.floor) << c.at;
    EXPECT_EQ(grapheme_ceil(t, c.at), c.ceil) << c.at;
    EXPECT_EQ(next_grapheme(t, c.at), c.next) << c.at;
    EXPECT_EQ(prev_grapheme(t, c.at), c.prev) << c.at;
  }
}

TEST(Graphemes, SnapRangeOnlyGrows) {
  const std::string t = "e\u0301x";  // e, combining acute (2 bytes), x: bytes 0..4
  struct Case {
    std::size_t start, end;
    ByteRange expected;
  };
  const Case cases[] = {
      {2, 2, {0, 0}},    // caret moves back
      {1, 2, {0, 3}},
      {1, 4, {0, 4}},
      {10, 10, {4, 4}},  // clamped caret
      {3, 1, {3, 3}},    // reversed range collapses onto its start
      {0, 4, {0, 4}},
      {3, 3, {3, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snap_range_to_graphemes(t, c.start, c.end), c.expected) << c.start << ".." << c.end;
  }
  EXPECT_EQ(snap_range_to_graphemes("", 3, 5), (ByteRange{0, 0}));
}

TEST(Graphemes, SnappingInALargeParagraphMatchesFullSegmentation) {
  // About 1 MB of mixed text: snapping near an offset must agree with the
  // boundaries found by segmenting the whole text.
  std::string unit = "word e\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467 \uD55C\u1112\u1161\u11AB \U0001F1E9\U0001F1EA\r\n";
  std::string text;
  while (text.size() < (1u << 20)) text += unit;
  const Offsets all = grapheme_boundaries(text);
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{500'000}, std::size_t{500'003},
                         std::size_t{777'777}, text.size() - 3, text.size()}) {
    auto it = std::upper_bound(all.begin(), all.end(), at);
    const std::size_t floor = *(it - 1);
    const std::size_t ceil = *std::lower_bound(all.begin(), all.end(), at);
    EXPECT_EQ(grapheme_floor(text, at), floor) << at;
    EXPECT_EQ(grapheme_ceil(text, at), ceil) << at;
  }
}

TEST(Words, SegmentsAndBoundaries) {
  const std::string t = "Hello, world! can't 42";
  EXPECT_EQ(word_boundaries(t), (Offsets{0, 5, 6, 7, 12, 13, 14, 19, 20, 22}));
  const auto w = words(t);
  ASSERT_EQ(w.size(), 9u);
  EXPECT_EQ(w[0], (WordSegment{0, 5, true}));
  EXPECT_EQ(w[1], (WordSegment{5, 6, false}));
  EXPECT_EQ(w[6], (WordSegment{14, 19, true}));  // "can't" is one word
  EXPECT_EQ(w[8], (WordSegment{20, 22, true}));
  EXPECT_EQ(word_floor(t, 9), 7u);
  EXPECT_EQ(word_ceil(t, 9), 12u);
  EXPECT_EQ(next_word_boundary(t, 7), 12u);
  EXPECT_EQ(prev_word_boundary(t, 12), 7u);
  EXPECT_TRUE(is_word_boundary(t, 12));
  EXPECT_FALSE(is_word_boundary(t, 9));
  EXPECT_EQ(word_at(t, 9), (WordSegment{7, 12, true}));
  EXPECT_EQ(word_at(t, 12), (WordSegment{12, 13, false}));
  EXPECT_EQ(word_at(t, 22), (WordSegment{20, 22, true}));
  EXPECT_EQ(word_at("", 0), std::nullopt);
  EXPECT_EQ(word_boundaries(""), (Offsets{0}));
}

TEST(WhiteSpace, PropertyAndTrim) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                     U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u180E', U'\0', U'_'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(trim_white_space("  x y\u3000"), "x y");
  EXPECT_EQ(trim_white_space("\u3000\t \u00A0"), "");
  EXPECT_EQ(trim_white_space("\u200Bx\u200B"), "\u200Bx\u200B");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("\xff "), "\xff");
}

}  // namespace
}  // namespace platform::base
