#include "tovrel/runtime/text_offsets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/debug_format.h"
#include "tovrel/core/inline_span.h"

namespace tovrel::runtime {
namespace {

using P = std::pair<std::uint64_t, std::uint64_t>;
using CB = TextOffsetTable::CharBoundary;
namespace toe = text_offset_error;

const std::string kAcute = "e\xCC\x81";                      // e + U+0301: one grapheme, bytes 0..3
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D"    // U+1F468 ZWJ
                            "\xF0\x9F\x91\xA9\xE2\x80\x8D"    // U+1F469 ZWJ
                            "\xF0\x9F\x91\xA7";               // U+1F467: 18 bytes, one grapheme

TEST(TextOffsetTable, BoundaryLists) {
  struct Case {
    std::string text;
    std::vector<CB> chars;
    std::vector<std::uint64_t> graphemes;
  };
  const std::vector<Case> cases = {
      {"", {{0, 0}}, {0}},
      {"ab", {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}},
      // U+00E9 (2 bytes), U+20AC (3 bytes), U+1F600 (4 bytes, a surrogate pair), x.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x",
       {{0, 0}, {2, 1}, {5, 2}, {9, 4}, {10, 5}},
       {0, 2, 5, 9, 10}},
      {kAcute + "x", {{0, 0}, {1, 1}, {3, 2}, {4, 3}}, {0, 3, 4}},
      {kFamily, {{0, 0}, {4, 2}, {7, 3}, {11, 5}, {14, 6}, {18, 8}}, {0, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = TextOffsetTable::build(c.text);
    EXPECT_EQ(t.char_boundaries(), c.chars);
    EXPECT_EQ(t.grapheme_boundaries(), c.graphemes);
    EXPECT_EQ(t.byte_len(), c.text.size());
    EXPECT_EQ(t.utf16_len(), c.chars.back().utf16);
  }
}

TEST(TextOffsetTable, SnapRange) {
  struct Case {
    std::string text;
    std::uint64_t start, end;
    P want;
  };
  const std::vector<Case> cases = {
      {"", 0, 0, {0, 0}},
      {"", 3, 7, {0, 0}},
      {"", 7, 3, {0, 0}},
      {"abc", 99, 99, {3, 3}},      // a caret past the end clamps to the length
      {"abc", 1, 99, {1, 3}},
      {"abcdef", 5, 2, {5, 5}},     // reversed: collapses onto the start, never swapped
      {kAcute, 1, 1, {0, 0}},       // a caret inside the cluster moves back
      {kAcute, 2, 2, {0, 0}},
      {kAcute + "x", 1, 2, {0, 3}}, // a range grows to whole clusters
      {kAcute + "x", 4, 1, {4, 4}},
      {kAcute + "x", 2, 1, {0, 3}}, // reversed inside a cluster: the end catches up with the start
      {"a" + kFamily, 5, 5, {1, 1}},
      {"a" + kFamily, 0, 7, {0, 19}},
      {"a" + kFamily, 3, 30, {1, 19}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
    EXPECT_EQ(TextOffsetTable::build(c.text).snap_range(c.start, c.end), c.want);
  }
}

// The table snaps exactly as the one-off snap that callers use.
TEST(TextOffsetTable, SnapAgreesWithOneOffSnap) {
  const std::vector<std::string> texts = {
      "", "ab", kAcute, kAcute + "x" + kAcute, "a" + kFamily + "b",
      "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9",  // a flag pair and a lone regional indicator
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\r\nx",
      "a\xFF\xCC\x81" "b\xE2\x82"};  // invalid bytes: each stands for U+FFFD
  for (const auto& text : texts) {
    const auto t = TextOffsetTable::build(text);
    for (std::uint64_t s = 0; s <= text.size() + 2; ++s)
      for (std::uint64_t e = 0; e <= text.size() + 2; ++e)
        ASSERT_EQ(t.snap_range(s, e), core::grapheme_snap_range(text, s, e)) << text << " " << s << ".." << e;
  }
}

TEST(TextOffsetTable, PreviousGraphemeRange) {
  using R = std::optional<P>;
  // .value() throws, failing the test, when the lookup answers an error.
  auto before = [](const std::string& text, std::uint64_t at) {
    return TextOffsetTable::build(text).previous_grapheme_range(InternalTextOffset{at}).value();
  };
  EXPECT_EQ(before("ab", 0), R());
  EXPECT_EQ(before("ab", 2), R(P(1, 2)));
  EXPECT_EQ(before("", 0), R());
  EXPECT_EQ(before(kAcute + "x", 3), R(P(0, 3)));
  EXPECT_EQ(before("a" + kFamily, 19), R(P(1, 19)));

  const auto inside = TextOffsetTable::build(kAcute).previous_grapheme_range(InternalTextOffset{1});
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error(), TextOffsetError(toe::NotGraphemeBoundary{InternalTextOffset{1}}));
  EXPECT_EQ(display(inside.error()), "NotGraphemeBoundary(InternalTextOffset(1))");

  const auto past = TextOffsetTable::build("ab").previous_grapheme_range(InternalTextOffset{3});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), TextOffsetError(toe::NotGraphemeBoundary{InternalTextOffset{3}}));
}

TEST(TextOffsetTable, Conversions) {
  // a, U+1F600 (a surrogate pair), U+00E9.
  const auto t = TextOffsetTable::build("a\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_EQ(t.to_utf16(InternalTextOffset{5}), PlatformUtf16Offset{3});
  EXPECT_EQ(t.to_utf16(InternalTextOffset{7}), PlatformUtf16Offset{4});
  EXPECT_EQ(t.to_internal(PlatformUtf16Offset{3}), InternalTextOffset{5});
  EXPECT_EQ(t.to_internal(PlatformUtf16Offset{0}), InternalTextOffset{0});

  struct Case {
    std::expected<void, TextOffsetError> got;
    TextOffsetError want;
    const char* text;
  };
  auto drop = [](auto r) -> std::expected<void, TextOffsetError> {
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const std::vector<Case> failures = {
      {drop(t.to_utf16(InternalTextOffset{3})), toe::InvalidInternalOffset{InternalTextOffset{3}},
       "InvalidInternalOffset(InternalTextOffset(3))"},
      {drop(t.to_utf16(InternalTextOffset{8})), toe::InvalidInternalOffset{InternalTextOffset{8}},
       "InvalidInternalOffset(InternalTextOffset(8))"},
      {drop(t.to_internal(PlatformUtf16Offset{2})), toe::InvalidUtf16Offset{PlatformUtf16Offset{2}},
       "InvalidUtf16Offset(PlatformUtf16Offset(2))"},
      {drop(t.to_internal(PlatformUtf16Offset{5})), toe::InvalidUtf16Offset{PlatformUtf16Offset{5}},
       "InvalidUtf16Offset(PlatformUtf16Offset(5))"},
  };
  for (const auto& c : failures) {
    ASSERT_FALSE(c.got) << c.text;
    EXPECT_EQ(c.got.error(), c.want);
    EXPECT_EQ(display(c.got.error()), c.text);
  }
}

TEST(TextOffsetTable, Checks) {
  const auto t = TextOffsetTable::build(kAcute + "x");  // boundaries 0, 3, 4
  EXPECT_TRUE(t.check_grapheme_boundary(InternalTextOffset{3}));
  EXPECT_TRUE(t.check_range(InternalTextOffset{0}, InternalTextOffset{4}));
  EXPECT_TRUE(t.check_range(InternalTextOffset{3}, InternalTextOffset{3}));

  struct Case {
    std::expected<void, TextOffsetError> got;
    const char* text;
  };
  const std::vector<Case> failures = {
      {t.check_grapheme_boundary(InternalTextOffset{1}), "NotGraphemeBoundary(InternalTextOffset(1))"},
      {t.check_grapheme_boundary(InternalTextOffset{5}), "InvalidInternalOffset(InternalTextOffset(5))"},
      {t.check_range(InternalTextOffset{4}, InternalTextOffset{2}),
       "InvalidInternalRange(InternalTextOffset(4)..InternalTextOffset(2))"},
      {t.check_range(InternalTextOffset{0}, InternalTextOffset{9}),
       "InvalidInternalRange(InternalTextOffset(0)..InternalTextOffset(9))"},
      {t.check_range(InternalTextOffset{2}, InternalTextOffset{3}), "NotGraphemeBoundary(InternalTextOffset(2))"},
      {t.check_range(InternalTextOffset{0}, InternalTextOffset{1}), "NotGraphemeBoundary(InternalTextOffset(1))"},
  };
  for (const auto& c : failures) {
    ASSERT_FALSE(c.got) << c.text;
    EXPECT_EQ(display(c.got.error()), c.text);
  }
}

TEST(TextOffsetError, DebugForms) {
  const TextOffsetError range = toe::InvalidInternalRange{InternalTextOffset{4}, InternalTextOffset{2}};
  EXPECT_EQ(debug_string(range), "InvalidInternalRange(InternalTextOffset(4)..InternalTextOffset(2))");
  EXPECT_EQ(platform::base::debug(PlatformUtf16Offset{7}), "PlatformUtf16Offset(7)");
  // The alternate form nests as tuple formatting does: each payload on its own
  // indented line with a trailing comma.
  EXPECT_EQ(debug_string(toe::NotGraphemeBoundary{InternalTextOffset{1}}, true),
            "NotGraphemeBoundary(\n"
            "    InternalTextOffset(\n"
            "        1,\n"
            "    ),\n"
            ")");
  EXPECT_EQ(debug_string(range, true),
            "InvalidInternalRange(\n"
            "    InternalTextOffset(\n"
            "        4,\n"
            "    )..InternalTextOffset(\n"
            "        2,\n"
            "    ),\n"
            ")");
}

}  // namespace
}  // namespace tovrel::runtime
