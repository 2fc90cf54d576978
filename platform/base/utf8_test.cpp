#include "platform/base/utf8.h"

#include <gtest/gtest.h>

namespace platform::base {
namespace {

TEST(Utf8, LossyReplacementUsesMaximalSubparts) {
  struct Case {
    std::string in;
    std::string out;
    std::size_t scalars;
  };
  const std::string r = "\uFFFD";
  const Case cases[] = {
      {"plain \u00e9\u4e2d\U0001F600", "plain \u00e9\u4e2d\U0001F600", 9},
      {"\xF0\x80\x80", r + r + r, 3},              // overlong lead: each byte alone
      {"\xF1\x80\x80", r, 1},                      // truncated 4-byte sequence
      {"\xE0\xA0", r, 1},                          // truncated at the end
      {"\xED\xA0\x80", r + r + r, 3},              // surrogate
      {"\xC0\x80", r + r, 2},
      {"\xF4\x90\x80\x80", r + r + r + r, 4},      // above U+10FFFF
      {"a\xE2\x82" "b", "a" + r + "b", 3},
      {"\xF5", r, 1},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF" "A", r + r + r + r + "A", 5},
      {"\x80\xBF", r + r, 2},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out);
    EXPECT_EQ(scalar_count(c.in), c.scalars);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
  std::string three_byte;
  for (int i = 0; i < 255; ++i) three_byte += "\u4e2d";
  EXPECT_EQ(scalar_count(three_byte), 255u);
}

TEST(Utf8, DecodeAndBoundaries) {
  std::size_t len = 0;
  EXPECT_EQ(decode_utf8("\U0001F600", 0, &len), U'\U0001F600');
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(decode_utf8("\xE2\x82", 0, &len), std::nullopt);
  EXPECT_EQ(len, 2u);
  EXPECT_TRUE(is_char_boundary("\u00e9", 0));
  EXPECT_FALSE(is_char_boundary("\u00e9", 1));
  EXPECT_TRUE(is_char_boundary("\u00e9", 2));
  EXPECT_EQ(char_floor("a\U0001F600", 4), 1u);
  std::string s;
  append_utf8(s, U'\U0001F600');
  append_utf8(s, 0xD800);  // a surrogate is not a scalar
  EXPECT_EQ(s, "\U0001F600\uFFFD");
}

TEST(Utf16, OffsetsAndConversion) {
  const std::string t = "a\U0001F600\u00e9";  // UTF-8 offsets 0 1 5 7; UTF-16 0 1 3 4
  struct Case {
    std::size_t utf8, utf16;
  };
  for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{5, 3}, Case{7, 4}}) {
    EXPECT_EQ(utf8_to_utf16_offset(t, c.utf8), c.utf16);
    EXPECT_EQ(utf16_to_utf8_offset(t, c.utf16), c.utf8);
  }
  EXPECT_EQ(utf8_to_utf16_offset(t, 3), 1u);   // inside the emoji: its start
  EXPECT_EQ(utf16_to_utf8_offset(t, 2), 1u);   // inside the surrogate pair: its start
  EXPECT_EQ(utf8_to_utf16_offset(t, 99), 4u);
  EXPECT_EQ(utf16_to_utf8_offset(t, 99), 7u);
  EXPECT_EQ(utf16_length(t), 4u);
  EXPECT_EQ(to_utf16(t), u"a\U0001F600\u00e9");
  EXPECT_EQ(from_utf16(to_utf16(t)), t);
  EXPECT_EQ(from_utf16(std::u16string(1, char16_t{0xD800}) + u"x"), "\uFFFDx");
  EXPECT_EQ(to_utf16("a\xff"), u"a\uFFFD");
}

}  // namespace
}  // namespace platform::base
