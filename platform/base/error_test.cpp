#include "platform/base/error.h"

#include <gtest/gtest.h>

namespace platform::base {
namespace {

enum class StoreErrorKind { NotFound, InvalidFormat };

std::string_view display(StoreErrorKind k) {
  switch (k) {
    case StoreErrorKind::NotFound: return "document not found";
    case StoreErrorKind::InvalidFormat: return "unknown materialized checkpoint format";
  }
  return "";
}

using StoreError = ErrorWithDetail<StoreErrorKind>;

Result<int, StoreError> load(bool ok) {
  if (!ok) return std::unexpected(StoreError{StoreErrorKind::InvalidFormat, "v9"});
  return 7;
}

Result<int, ContextError> open_store(bool ok) {
  PLATFORM_TRY(int v, with_context(load(ok), "open content store"));
  return v;
}

Result<int, ContextError> start(bool ok) {
  PLATFORM_TRY(int v, with_context(open_store(ok), "start product database runtime"));
  return v + 1;
}

TEST(Error, DetailIsAppendedAfterColon) {
  EXPECT_EQ(with_detail("unknown format", "x"), "unknown format: x");
  EXPECT_EQ(with_detail("document not found", ""), "document not found");
  EXPECT_EQ((StoreError{StoreErrorKind::InvalidFormat, "v9"}.display()), "unknown materialized checkpoint format: v9");
  EXPECT_EQ((StoreError{StoreErrorKind::NotFound, ""}.display()), "document not found");
  EXPECT_EQ(display_with_detail(StoreErrorKind::InvalidFormat, "v2"), "unknown materialized checkpoint format: v2");
}

TEST(Error, ContextChainsOuterFirst) {
  EXPECT_EQ(start(true).value(), 8);
  auto r = start(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(),
            "start product database runtime: open content store: unknown materialized checkpoint format: v9");
  EXPECT_EQ(r.error().outermost(), "start product database runtime");
  EXPECT_EQ(r.error().root_cause(), "unknown materialized checkpoint format: v9");
  EXPECT_EQ(r.error().chain().size(), 3u);
}

TEST(Error, WrapTakesStringsAndVoidResults) {
  Result<void, std::string> failed = std::unexpected(std::string("disk full"));
  auto r = with_context(std::move(failed), "write checkpoint");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "write checkpoint: disk full");
  EXPECT_TRUE(with_context(Result<void, std::string>{}, "write checkpoint").has_value());
  const ContextError base("inner");
  EXPECT_EQ(base.context("outer").display(), "outer: inner");
  EXPECT_EQ(base.display(), "inner");  // the const overload copies
}

TEST(ErrorDeathTest, FatalWritesMessageAndStops) {
  EXPECT_DEATH(fatal("broken invariant: block index out of range"), "broken invariant: block index out of range");
}

}  // namespace
}  // namespace platform::base
