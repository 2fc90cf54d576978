#include "tovrel/core/inline_span.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

InlineSpan S(std::string t, std::vector<InlineMark> m = {}) { return {std::move(t), std::move(m)}; }

TEST(RichTextSplice, KeepsMarksOfCutSpans) {
  const std::vector<InlineSpan> spans = {S("abc"), S("def", {InlineMark::bold()})};
  auto out = RichText::splice(spans, 2, 4, {S("X", {InlineMark::italic()})});
  EXPECT_EQ(out, (std::vector<InlineSpan>{S("ab"), S("X", {InlineMark::italic()}), S("ef", {InlineMark::bold()})}));
}

TEST(RichTextSplice, Table) {
  const std::vector<InlineSpan> abcdef = {S("abc"), S("def", {InlineMark::bold()})};
  const std::vector<InlineSpan> with_empty = {S("ab"), S(""), S("cd")};
  struct Case {
    const char* name;
    std::vector<InlineSpan> spans;
    std::uint64_t start, end;
    std::vector<InlineSpan> replacement;
    std::vector<InlineSpan> want;
  };
  const Case cases[] = {
      {"empty range at span edge", abcdef, 3, 3, {S("R")}, {S("abc"), S("R"), S("def", {InlineMark::bold()})}},
      {"all replaced by nothing", abcdef, 0, 6, {}, {}},
      {"all replaced by empty span", abcdef, 0, 6, {S("")}, {S("")}},
      {"insert before empty span at start", with_empty, 2, 2, {S("R")}, {S("ab"), S("R"), S(""), S("cd")}},
      {"empty span strictly inside disappears", with_empty, 1, 3, {S("R")}, {S("a"), S("R"), S("d")}},
      {"start beyond end of text appends", abcdef, 10, 10, {S("R")}, {S("abc"), S("def", {InlineMark::bold()}), S("R")}},
      {"one span cut on both sides", {S("abcdef")}, 2, 4, {S("R")}, {S("ab"), S("R"), S("ef")}},
      {"reversed range is an insertion", abcdef, 4, 2, {S("R")}, {S("abc"), S("def", {InlineMark::bold()}), S("R")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RichText::splice(c.spans, c.start, c.end, c.replacement), c.want) << c.name;
    EXPECT_EQ(RichText::splice(std::vector<InlineSpan>(c.spans), c.start, c.end, c.replacement), c.want) << c.name;
  }
}

TEST(RichTextMergeBlocks, KeepsTheMarksOfTheJoinedBlock) {
  auto merged = RichText::merge_blocks({S("ab"), S("")}, {S("c", {InlineMark::bold()}), S("d", {InlineMark::link("u")})});
  EXPECT_EQ(merged, (std::vector<InlineSpan>{S("ab"), S("c", {InlineMark::bold()}), S("d", {InlineMark::link("u")}), S("")}));
  EXPECT_EQ(rich_text_plain_text(merged), "abcd");
}

TEST(InlineSpanEquality, MarkOrderMatters) {
  EXPECT_NE(S("x", {InlineMark::bold(), InlineMark::italic()}), S("x", {InlineMark::italic(), InlineMark::bold()}));
  EXPECT_NE(InlineMark::link("a"), InlineMark::link("b"));
  EXPECT_NE(InlineMark::link("a"), InlineMark::document_link("a"));
}

using P = std::pair<std::uint64_t, std::uint64_t>;

TEST(GraphemeSnap, CombiningAccent) {
  const std::string text = "e\xCC\x81x";  // e + U+0301 + x: bytes 0..4
  EXPECT_EQ(grapheme_snap_range(text, 2, 2), P(0, 0));
  EXPECT_EQ(grapheme_snap_range(text, 1, 2), P(0, 3));
  EXPECT_EQ(grapheme_snap_range(text, 1, 4), P(0, 4));
  EXPECT_EQ(grapheme_snap_range(text, 10, 10), P(4, 4));
  EXPECT_EQ(grapheme_snap_range(text, 4, 1), P(4, 4));
}

TEST(InlineMarkerPair, Table) {
  struct Case {
    std::string text;
    const char* marker;
    std::optional<P> want;
  };
  const Case cases[] = {
      {"a **bold**", "**", P(4, 8)},
      {"a ***x**", "**", std::nullopt},
      {"****", "**", std::nullopt},
      {"*a*", "*", P(1, 2)},
      {"**a*", "*", std::nullopt},
      {"~~s~~", "~~", P(2, 3)},
      {"no marker", "**", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_inline_marker_pair(c.text, c.text.size(), c.marker), c.want) << c.text;
}

}  // namespace
}  // namespace tovrel::core
