#include "platform/sqlite/clock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "platform/sqlite/connection.h"

namespace platform::sqlite {
namespace {

std::int64_t system_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Connection memory_db() { return Connection::open(std::string_view(":memory:"), OpenFlags::ReadWrite).value(); }

TEST(ClockTest, MatchesTheSystemClock) {
  Connection db = memory_db();
  for (int i = 0; i < 20; ++i) {
    std::int64_t before = system_ms();
    auto now = unix_millis_now(db);
    std::int64_t after = system_ms();
    ASSERT_TRUE(now.has_value()) << display(now.error());
    // SQLite reads the same clock with millisecond resolution; rounding may add 1 ms.
    EXPECT_GE(*now, before - 1);
    EXPECT_LE(*now, after + 1);
  }
}

// The expression with 'now' replaced by fixed instants gives their exact milliseconds.
TEST(ClockTest, ExpressionIsExactOnKnownInstants) {
  Connection db = memory_db();
  std::string expr(kUnixMillisNowSql);
  std::string templ = "SELECT " + expr.replace(expr.find("'now'"), 5, "?1");
  struct Case {
    const char* instant;
    std::int64_t ms;
  };
  const Case cases[] = {
      {"1970-01-01 00:00:00.000", 0},
      {"1970-01-01 00:00:00.001", 1},
      {"2024-01-01 00:00:00.123", 1704067200123},
      {"2024-02-29 23:59:59.999", 1709251199999},
      {"2038-01-19 03:14:08.500", 2147483648500},
      {"1969-12-31 23:59:59.999", -1},
  };
  for (const auto& c : cases) {
    auto stmt = db.prepare(templ);
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE(stmt->bind(1, c.instant).has_value());
    ASSERT_EQ(stmt->step().value(), StepResult::Row);
    EXPECT_EQ(stmt->get_int64(0).value(), c.ms) << c.instant;
  }
}

// Why the expression exists: before 3.42 unixepoch('subsec') is NULL, not an error.
TEST(ClockTest, SubsecModifierNeedsSqlite342) {
  Connection db = memory_db();
  auto stmt = db.prepare("SELECT unixepoch('subsec')");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ(stmt->step().value(), StepResult::Row);
  if (sqlite3_libversion_number() < 3042000) {
    EXPECT_TRUE(stmt->is_null(0));
  } else {
    EXPECT_FALSE(stmt->is_null(0));
  }
}

}  // namespace
}  // namespace platform::sqlite
