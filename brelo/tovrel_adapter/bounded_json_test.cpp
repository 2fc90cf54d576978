// Tests of the capped JSON reader over zstd streams.
#include "brelo/tovrel_adapter/bounded_json.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <vector>

namespace brelo::tovrel_adapter {
namespace {

struct Small {
  int a = 0;
};
constexpr auto json_schema(platform::json::Tag<Small>) {
  using namespace platform::json;
  return record("Small", field("a", &Small::a));
}

std::vector<std::byte> compress(std::string_view text) {
  std::vector<std::byte> out(ZSTD_compressBound(text.size()));
  const auto n = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
  EXPECT_FALSE(ZSTD_isError(n));
  out.resize(n);
  return out;
}

struct Outcome {
  bool ok = false;
  bool exceeded = false;
  std::string error;
};

template <class T = platform::json::Value>
Outcome read(std::string_view text, std::uint64_t cap) {
  auto bytes = compress(text);
  BoundedJsonReader reader(bytes, cap);
  auto v = read_bounded_json<T>(reader);
  return {v.has_value(), reader.exceeded(), v ? std::string() : v.error().to_string()};
}

TEST(BoundedJsonTest, TheCapCountsEveryDecodedByte) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t cap;
    bool ok;
    bool exceeded;
  };
  const Case cases[] = {
      {"exactly the cap", R"({"a":1})", 7, true, false},
      {"one trailing newline past the cap", "{\"a\":1}\n", 7, false, true},
      {"one trailing blank past the cap", "{\"a\":1} ", 7, false, true},
      {"trailing whitespace crossing the cap", "1     ", 3, false, true},
      {"cap 0, one blank", " ", 0, false, true},
      {"value cut by the cap", R"({"a":12345})", 6, false, true},
      {"syntax error inside the cap", R"({"a" 1, "padding": "xxxxxxxxxxxxxxxx"})", 10, false, false},
  };
  for (const auto& c : cases) {
    auto r = read(c.text, c.cap);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
    EXPECT_EQ(r.exceeded, c.exceeded) << c.name;
    if (c.exceeded) {
      EXPECT_EQ(r.error, "decoded JSON exceeds its safety limit") << c.name;
    }
  }
}

TEST(BoundedJsonTest, EmptyStreamWithCapZeroIsEndOfInput) {
  auto r = read("", 0);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.exceeded);
  EXPECT_EQ(r.error, "EOF while parsing a value at line 1 column 0");
}

TEST(BoundedJsonTest, SkippedUnknownKeysCountAgainstTheCap) {
  const std::string text = R"({"a":1,"unknown":"0123456789012345678901234567890123456789"})";
  EXPECT_TRUE(read<Small>(text, text.size()).ok);
  auto r = read<Small>(text, 20);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.exceeded);
}

TEST(BoundedJsonTest, LargeStreamsDecodeAcrossBuffers) {
  std::string text = "[";
  for (int i = 0; i < 50'000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  text += "]";
  EXPECT_TRUE(read(text, text.size()).ok);
  EXPECT_TRUE(read(text, text.size() - 1).exceeded);
}

TEST(BoundedJsonTest, CorruptOrTruncatedStreamsAreNotLimitErrors) {
  auto bytes = compress(R"({"a":1,"b":[1,2,3,4,5,6,7,8,9]})");
  std::vector<std::byte> truncated(bytes.begin(), bytes.end() - 4);
  std::vector<std::byte> garbage(32, std::byte{0x5a});
  for (auto* input : {&truncated, &garbage}) {
    BoundedJsonReader reader(*input, 1 << 20);
    auto v = read_bounded_json<platform::json::Value>(reader);
    EXPECT_FALSE(v.has_value());
    EXPECT_FALSE(reader.exceeded());
  }
}

TEST(BoundedJsonTest, DeepNestingFailsWithinTheCap) {
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  auto r = read(deep, 1 << 20);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.exceeded);
  EXPECT_NE(r.error.find("recursion limit exceeded"), std::string::npos) << r.error;
  EXPECT_TRUE(read(std::string(127, '[') + std::string(127, ']'), 1 << 20).ok);
}

}  // namespace
}  // namespace brelo::tovrel_adapter
