// Tests of the writer: number texts, escaping, pretty layout, measuring.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/json/json.h"

namespace platform::json {
namespace {

TEST(JsonWriter, DoublesShortestWithDotZeroAndExponentOutsidePlainRange) {
  struct {
    double v;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {12.0, "12.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e20, "1e20"},
      {1.5e-7, "1.5e-7"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {123456.789, "123456.789"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {0.30000000000000004, "0.30000000000000004"},
      {1.2345678901234568e22, "1.2345678901234568e22"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json(c.v), c.text) << c.text;
  EXPECT_EQ(to_json(std::nan("")), "null");
  EXPECT_EQ(to_json(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, FloatsUseSinglePrecisionDigitsAndRange) {
  struct {
    float v;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},       {1e15f, "1e15"},        {1e12f, "1000000000000.0"}, {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},     {16777217.0f, "16777216.0"}, {3.4028235e38f, "3.4028235e38"}, {-0.0f, "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json(c.v), c.text) << c.text;
}

TEST(JsonWriter, IntegersAreExact) {
  EXPECT_EQ(to_json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(to_json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(to_json(std::uint8_t{255}), "255");
  EXPECT_EQ(to_json(std::int16_t{-7}), "-7");
}

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  std::string all;
  for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
  EXPECT_EQ(to_json(all),
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
            "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
            "\\u001e\\u001f\"");
  EXPECT_EQ(to_json(std::string("a\"b\\c/d\x7f" "é😀")), "\"a\\\"b\\\\c/d\x7f" "é😀\"");
  for (const std::string& s : {std::string(), all, std::string("\"\\/\x7f日本")})
    EXPECT_EQ(*from_json<std::string>(to_json(s)), s);
}

TEST(JsonWriter, PrettyLayout) {
  auto v = parse(R"({"a":[1,{"b":[]}],"c":{},"d":"x"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->to_json_pretty(),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": []\n    }\n  ],\n  \"c\": {},\n  \"d\": \"x\"\n}");
  EXPECT_EQ(Value::array().to_json_pretty(), "[]");
  EXPECT_EQ(Value(5).to_json_pretty(), "5");
}

TEST(JsonWriter, LowLevelCalls) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key("id");
  w.u64(7);
  w.key("tags");
  w.begin_array();
  w.string("a");
  w.null();
  w.boolean(false);
  w.raw("{\"x\" : 1}");
  w.end_array();
  w.member("n", std::optional<int>());
  w.end_object();
  EXPECT_EQ(out, R"({"id":7,"tags":["a",null,false,{"x" : 1}],"n":null})");
}

TEST(JsonWriter, MeasuringCountsExactlyWithoutWriting) {
  auto v = parse(R"({"a":[1,-2,3.5,"x\n\u0001y",null,true],"é":{"k":[]}})");
  ASSERT_TRUE(v);
  for (auto style : {Writer::Style::Compact, Writer::Style::Pretty}) {
    std::string out;
    Writer w(out, style);
    w.value(*v);
    Writer m = Writer::measuring(style);
    m.value(*v);
    EXPECT_EQ(m.measured(), out.size());
  }
}

}  // namespace
namespace {

// Short decimals take a fast path on both sides; they must give exactly what
// the general shortest-digits writer and a correctly rounding reader give.
TEST(JsonNumbers, ShortDecimalsMatchTheGeneralPathBothWays) {
  std::mt19937_64 rng(20261217);
  for (int i = 0; i < 200000; ++i) {
    const int k = static_cast<int>(rng() % 10);
    const std::uint64_t digits = rng() % 1000000000000000ULL >> (rng() % 50);
    const std::string text = std::to_string(digits / static_cast<std::uint64_t>(std::pow(10, k))) + "." +
                             [&] {
                               std::string f = std::to_string(digits % static_cast<std::uint64_t>(std::pow(10, k)));
                               return std::string(static_cast<std::size_t>(k) - std::min<std::size_t>(k, f.size()), '0') + f;
                             }();
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    auto read = from_json<double>(text);
    ASSERT_TRUE(read) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
    // The written form reads back to the value and has as many significant
    // digits as the shortest general form.
    const std::string written = to_json(expected);
    double back = 0;
    std::from_chars(written.data(), written.data() + written.size(), back);
    ASSERT_EQ(back, expected) << written;
    char general[64];
    auto r = std::to_chars(general, general + sizeof general, expected, std::chars_format::scientific);
    std::string_view g(general, static_cast<std::size_t>(r.ptr - general));
    const auto mantissa_digits = [](std::string_view s) {
      s = s.substr(0, s.find('e'));
      std::string d;
      for (char c : s) if (c >= '0' && c <= '9') d += c;
      const auto first = d.find_first_not_of('0');
      if (first == std::string::npos) return std::string("0");
      d = d.substr(first);
      d.erase(d.find_last_not_of('0') + 1);
      return d;
    };
    ASSERT_EQ(mantissa_digits(written), mantissa_digits(g)) << written << " vs " << g;
  }
}

}  // namespace
}  // namespace platform::json
