#include "platform/base/debug_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform::base {
namespace test_types {

struct Inner {
  int a;
  std::string s;
};
struct Unit {};
struct Tup {
  int v;
};
struct Outer {
  Inner inner;
  std::vector<int> v;
  std::optional<Tup> o;
  std::vector<int> e;
  Unit u;
  std::tuple<int> t;
  DebugRange<int> r;
  std::map<std::string, int> m;
};

// Found by argument-dependent lookup from debug(), also inside containers.
void debug_fmt(std::string& out, const Inner& x, bool pretty, int indent) {
  DebugStruct(out, "Inner", pretty, indent).field("a", x.a).field("s", x.s).finish();
}
void debug_fmt(std::string& out, const Unit&, bool pretty, int indent) {
  DebugStruct(out, "Unit", pretty, indent).finish();
}
void debug_fmt(std::string& out, const Tup& x, bool pretty, int indent) {
  DebugTuple(out, "Tup", pretty, indent).field(x.v).finish();
}
void debug_fmt(std::string& out, const Outer& x, bool pretty, int indent) {
  DebugStruct(out, "Outer", pretty, indent)
      .field("inner", x.inner)
      .field("v", x.v)
      .field("o", x.o)
      .field("e", x.e)
      .field("u", x.u)
      .field("t", x.t)
      .field("r", x.r)
      .field("m", x.m)
      .finish();
}

Outer sample() {
  return Outer{
      .inner = {1, "a\n\"\t\\'\u0301\x7f\u200b\u00e9" + std::string(1, '\0') + "\ue000\u00a0"},
      .v = {1, 2},
      .o = Tup{3},
      .e = {},
      .u = {},
      .t = {5},
      .r = debug_range(1, 4),
      .m = {{"k", 1}},
  };
}

}  // namespace test_types

namespace {

TEST(DebugFormat, FloatsDebugAndDisplay) {
  struct Case {
    double v;
    const char* debug;
    const char* display;
  };
  const Case cases[] = {
      {12.0, "12.0", "12"},
      {0.1, "0.1", "0.1"},
      {std::nan(""), "NaN", "NaN"},
      {INFINITY, "inf", "inf"},
      {-INFINITY, "-inf", "-inf"},
      {1e20, "1e20", "100000000000000000000"},
      {1e-7, "1e-7", "0.0000001"},
      {1e16, "1e16", "10000000000000000"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1e-5", "0.00001"},
      {2.5e-5, "2.5e-5", "0.000025"},
      {-0.0, "-0.0", "-0"},
      {0.0, "0.0", "0"},
      {123456.789, "123456.789", "123456.789"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
      {-2.5, "-2.5", "-2.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug(c.v), c.debug) << c.debug;
    EXPECT_EQ(display_float(c.v), c.display) << c.debug;
  }
  EXPECT_EQ(debug(std::numeric_limits<double>::max()), "1.7976931348623157e308");
  EXPECT_EQ(display_float(std::numeric_limits<double>::max()), "17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(display_float(5e-324), "0." + std::string(323, '0') + "5");
  // Single precision uses its own shortest digits.
  EXPECT_EQ(debug(0.1f), "0.1");
  EXPECT_EQ(debug(1.1f), "1.1");
  EXPECT_EQ(debug(16777216.0f), "16777216.0");
  EXPECT_EQ(display_float(1e16f), "10000000000000000");
}

TEST(DebugFormat, Scalars) {
  EXPECT_EQ(debug(true), "true");
  EXPECT_EQ(debug(-42), "-42");
  EXPECT_EQ(debug(std::uint64_t{18446744073709551615ULL}), "18446744073709551615");
  EXPECT_EQ(debug(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(debug(std::uint8_t{200}), "200");  // a byte is a number
  EXPECT_EQ(debug(~u128{0}), "340282366920938463463374607431768211455");
  EXPECT_EQ(debug('a'), "'a'");
  EXPECT_EQ(debug('\''), R"('\'')");
  EXPECT_EQ(debug('"'), R"('"')");
  EXPECT_EQ(debug(U'\u0301'), R"('\u{301}')");
  EXPECT_EQ(debug(std::monostate{}), "()");
}

TEST(DebugFormat, Strings) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\n", R"("a\n")"},
      {"q\"b\\s'", R"("q\"b\\s'")"},
      {"\t\r", R"("\t\r")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x01\x7f", R"("\u{1}\u{7f}")"},
      {"\u0080\u0085\u009f", R"("\u{80}\u{85}\u{9f}")"},  // C1 controls
      {"e\u0301", R"("e\u{301}")"},                 // combining mark escaped
      {"\u200b\u00a0\ue000", R"("\u{200b}\u{a0}\u{e000}")"},  // format, space separator, private use
      {"\u00e9\u4e2d\U0001F600", "\"\u00e9\u4e2d\U0001F600\""},  // printable stays as is
      {"\xff" "a", R"("\xffa")"},                  // invalid UTF-8 bytes
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug(c.in), c.out) << c.out;
  EXPECT_EQ(debug("lit"), R"("lit")");
  EXPECT_EQ(debug(std::string_view("v")), R"("v")");
}

TEST(DebugFormat, StandardContainers) {
  EXPECT_EQ(debug(std::optional<int>(3)), "Some(3)");
  EXPECT_EQ(debug(std::optional<int>()), "None");
  EXPECT_EQ(debug(std::vector<int>{1, 2}), "[1, 2]");
  EXPECT_EQ(debug(std::vector<int>{}), "[]");
  EXPECT_EQ(debug(std::set<int>{2, 1}), "{1, 2}");
  EXPECT_EQ(debug(std::map<int, std::string>{}), "{}");
  EXPECT_EQ(debug(std::make_pair(1, 2)), "(1, 2)");
  EXPECT_EQ(debug(std::tuple<int>(5)), "(5,)");
  EXPECT_EQ(debug(std::make_tuple()), "()");
  EXPECT_EQ(debug(std::optional<std::optional<std::vector<std::pair<int, std::string>>>>(
                std::vector<std::pair<int, std::string>>{{1, "x"}})),
            R"(Some(Some([(1, "x")])))");
  EXPECT_EQ(debug(debug_range(1, 4)), "1..4");
  EXPECT_EQ(debug(debug_range_inclusive(1, 3)), "1..=3");
  EXPECT_EQ(debug(debug_range(0.5, 1.0)), "0.5..1.0");
  EXPECT_EQ(debug(std::make_unique<int>(4)), "4");
  EXPECT_EQ(debug(std::shared_ptr<int>()), "None");
  EXPECT_EQ(debug(std::expected<void, std::string>()), "Ok(())");
  EXPECT_EQ(debug(std::expected<int, std::string>(std::unexpected("bad"))), R"(Err("bad"))");
  EXPECT_EQ(debug(std::array<int, 2>{7, 8}), "[7, 8]");
}

TEST(DebugFormat, PrettyForms) {
  EXPECT_EQ(debug_pretty(std::optional<int>(1)), "Some(\n    1,\n)");
  EXPECT_EQ(debug_pretty(std::vector<int>{1}), "[\n    1,\n]");
  EXPECT_EQ(debug_pretty(std::vector<int>{}), "[]");
  EXPECT_EQ(debug_pretty(std::tuple<int>(5)), "(\n    5,\n)");
  EXPECT_EQ(debug_pretty(std::optional<int>()), "None");
}

TEST(DebugFormat, StructsCompactAndPretty) {
  const auto o = test_types::sample();
  EXPECT_EQ(debug(o),
            R"(Outer { inner: Inner { a: 1, s: "a\n\"\t\\'\u{301}\u{7f}\u{200b}é\0\u{e000}\u{a0}" }, v: [1, 2], )"
            R"(o: Some(Tup(3)), e: [], u: Unit, t: (5,), r: 1..4, m: {"k": 1} })");
  EXPECT_EQ(debug_pretty(o), R"(Outer {
    inner: Inner {
        a: 1,
        s: "a\n\"\t\\'\u{301}\u{7f}\u{200b}é\0\u{e000}\u{a0}",
    },
    v: [
        1,
        2,
    ],
    o: Some(
        Tup(
            3,
        ),
    ),
    e: [],
    u: Unit,
    t: (
        5,
    ),
    r: 1..4,
    m: {
        "k": 1,
    },
})");
}

TEST(DebugFormat, StandaloneBuilders) {
  EXPECT_EQ(DebugStruct("Name").field("a", 1).field("other", 2).finish(), "Name { a: 1, other: 2 }");
  EXPECT_EQ(DebugStruct("Name", true).field("a", 1).finish(), "Name {\n    a: 1,\n}");
  EXPECT_EQ(DebugStruct("Unit").finish(), "Unit");
  EXPECT_EQ(DebugTuple("Id").field(7).finish(), "Id(7)");
  EXPECT_EQ(DebugTuple("").field(7).finish(), "(7,)");
  EXPECT_EQ(DebugTuple("").finish(), "()");
  EXPECT_EQ(DebugStruct("Key").field("id", 1).finish_non_exhaustive(), "Key { id: 1, .. }");
  EXPECT_EQ(DebugStruct("Key", true).field("id", 1).finish_non_exhaustive(), "Key {\n    id: 1,\n    ..\n}");
  EXPECT_EQ(DebugStruct("Key").finish_non_exhaustive(), "Key { .. }");
  EXPECT_EQ(DebugStruct("Kind").field("v", DebugRaw{"Paragraph"}).finish(), "Kind { v: Paragraph }");
  EXPECT_EQ(DebugStruct("W")
                .field_with("hex", [](std::string& out, bool, int) { out += "0xff"; })
                .finish(),
            "W { hex: 0xff }");
  EXPECT_EQ(DebugMap().entry(1, "a").entry(2, "b").finish(), R"({1: "a", 2: "b"})");
  EXPECT_EQ(DebugList(false, true).entry(1).finish(), "{1}");
}

}  // namespace
}  // namespace platform::base
