#include "platform/base/utf8.h"

#include <gtest/gtest.h>

namespace platform::base {
namespace {

// Every ill-formed shape, through decode, validation, counting and the lossy
// copy: one U+FFFD per maximal subpart (the Unicode and WHATWG practice).
TEST(Utf8, InvalidFormsUseMaximalSubparts) {
  struct Case {
    std::string in;
    std::string out;        // the lossy copy
    std::size_t scalars;
    std::size_t first_len;  // what decode_utf8 consumes at offset 0
  };
  const std::string r = "\uFFFD";
  const Case cases[] = {
      {"plain \u00e9\u4e2d\U0001F600", "plain \u00e9\u4e2d\U0001F600", 9, 1},
      {"\u00e9", "\u00e9", 1, 2},
      {"\u4e2d", "\u4e2d", 1, 3},
      {"\U0001F600", "\U0001F600", 1, 4},
      {"\U0010FFFF\uD7FF\uE000", "\U0010FFFF\uD7FF\uE000", 3, 4},   // the edges next to the holes
      {"\xC0\x80", r + r, 2, 1},                  // overlong NUL
      {"\xC1\xBF", r + r, 2, 1},
      {"\xE0\x80\x80", r + r + r, 3, 1},          // overlong three-byte form
      {"\xF0\x80\x80\x80", r + r + r + r, 4, 1},   // overlong four-byte form
      {"\xF0\x80\x80", r + r + r, 3, 1},
      {"\xED\xA0\x80", r + r + r, 3, 1},          // surrogates
      {"\xED\xBF\xBF", r + r + r, 3, 1},
      {"\xF4\x90\x80\x80", r + r + r + r, 4, 1},   // above U+10FFFF
      {"\xF5", r, 1, 1},
      {"\xFF", r, 1, 1},
      {"\xFE\xFF", r + r, 2, 1},
      {"\x80", r, 1, 1},                          // stray continuation bytes
      {"\x80\xBF", r + r, 2, 1},
      {"\xE0\xA0", r, 1, 2},                      // truncated at the end
      {"\xF1\x80\x80", r, 1, 3},
      {"\xC3", r, 1, 1},
      {"a\xE2\x82" "b", "a" + r + "b", 3, 1},      // truncated before ASCII
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF" "A", r + r + r + r + "A", 5, 2},
      {"x\xFFy\u00e9\xED\xA0\x80z", "x" + r + "y\u00e9" + r + r + r + "z", 8, 1},
      {"", "", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(scalar_count(c.in), c.scalars) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
    std::size_t len = 0;
    const auto first = decode_utf8(c.in, 0, &len);
    EXPECT_EQ(first.has_value(), !c.in.empty() && c.out.substr(0, 3) != r) << c.in;
    EXPECT_EQ(len, c.first_len) << c.in;
    // A long ASCII run before the fault goes through the validator's wide path.
    const std::string padded = std::string(40, 'p') + c.in;
    EXPECT_EQ(is_valid_utf8(padded), c.in == c.out) << c.in;
    EXPECT_EQ(to_valid_utf8(padded), std::string(40, 'p') + c.out) << c.in;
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
