#include "platform/base/order_key.h"

#include <gtest/gtest.h>

#include "platform/base/debug_format.h"

namespace platform::base {
namespace {

TEST(OrderKey, ParseAcceptsExactly32HexDigitsInEitherCase) {
  auto middle = OrderKey::parse("80000000000000000000000000000000");
  ASSERT_TRUE(middle);
  EXPECT_EQ(*middle, OrderKey::middle());
  EXPECT_EQ(middle->value(), u128{1} << 127);
  EXPECT_EQ(OrderKey::parse("ABCDEF0123456789ABCDEF0123456789"),
            OrderKey::parse("abcdef0123456789abcdef0123456789"));
  EXPECT_EQ(OrderKey::parse("ffffffffffffffffffffffffffffffff"), OrderKey::max());
}

TEST(OrderKey, ParseRejects) {
  const char* bad[] = {
      "8000000000000000000000000000000",    // 31 digits
      "800000000000000000000000000000000",  // 33 digits
      "+8000000000000000000000000000000",   // sign
      "0x800000000000000000000000000000",   // prefix
      "g0000000000000000000000000000000",   // beyond f
      " 8000000000000000000000000000000",   // blank
      "8000000000000000000000000000000 ",
      "",
  };
  for (const char* text : bad) EXPECT_FALSE(OrderKey::parse(text)) << text;
}

TEST(OrderKey, FormatIsFixedWidthLowerCaseAndSortsLikeTheNumber) {
  EXPECT_EQ(OrderKey(0).to_string(), std::string(32, '0'));
  EXPECT_EQ(OrderKey::max().to_string(), std::string(32, 'f'));
  EXPECT_EQ(OrderKey(0xABCu).to_string(), "00000000000000000000000000000abc");
  const OrderKey a(0xff), b(0x100), c(u128{1} << 100);
  EXPECT_LT(a.to_string(), b.to_string());
  EXPECT_LT(b.to_string(), c.to_string());
  EXPECT_EQ(fmt::format("{}", OrderKey::middle()), "80000000000000000000000000000000");
  EXPECT_EQ(debug(OrderKey(5)), "OrderKey(5)");
}

TEST(OrderKey, EvenlySpaced) {
  auto text = [](std::size_t n) {
    std::vector<std::string> out;
    for (auto k : evenly_spaced_order_keys(n)) out.push_back(k.to_string());
    return out;
  };
  EXPECT_EQ(text(1), (std::vector<std::string>{"7fffffffffffffffffffffffffffffff"}));
  EXPECT_EQ(text(2), (std::vector<std::string>{"55555555555555555555555555555555",
                                               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}));
  EXPECT_EQ(text(3), (std::vector<std::string>{"3fffffffffffffffffffffffffffffff",
                                               "7ffffffffffffffffffffffffffffffe",
                                               "bffffffffffffffffffffffffffffffd"}));
  EXPECT_TRUE(evenly_spaced_order_keys(0).empty());
  auto many = evenly_spaced_order_keys(1000);
  for (std::size_t i = 1; i < many.size(); ++i) ASSERT_LT(many[i - 1], many[i]);
  EXPECT_GT(many.front(), OrderKey(0));
}

}  // namespace
}  // namespace platform::base
