#include "platform/base/result.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::base {
namespace {

Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return std::unexpected(std::string("not a digit: ") + c);
  return c - '0';
}

Result<int, std::string> sum_two(char a, char b) {
  PLATFORM_TRY(int x, parse_digit(a));
  PLATFORM_TRY(int y, parse_digit(b));
  return x + y;
}

Status<std::string> check(char c) {
  PLATFORM_TRY_VOID(parse_digit(c));
  return {};
}

TEST(Result, TryPropagatesFirstError) {
  EXPECT_EQ(sum_two('3', '4').value(), 7);
  EXPECT_EQ(sum_two('x', '4').error(), "not a digit: x");
  EXPECT_EQ(sum_two('3', 'y').error(), "not a digit: y");
  EXPECT_TRUE(check('1').has_value());
  EXPECT_EQ(check('q').error(), "not a digit: q");
}

}  // namespace
}  // namespace platform::base
