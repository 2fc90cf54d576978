#include "platform/sqlite/statement_cache.h"

#include <gtest/gtest.h>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/database_testing.h"

namespace platform::sqlite {
namespace {

class StatementCacheTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_TRUE(db_->exec("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);").has_value());
  }
};

TEST_F(StatementCacheTest, ReturnedStatementIsReusedResetAndUnbound) {
  sqlite3_stmt* first_raw = nullptr;
  {
    auto stmt = db_->prepare_cached("SELECT x FROM t WHERE x >= ?1 ORDER BY x");
    ASSERT_TRUE(stmt.has_value());
    first_raw = (*stmt)->raw();
    ASSERT_TRUE((*stmt)->bind(1, 2).has_value());
    ASSERT_EQ((*stmt)->step().value(), StepResult::Row);  // left half-way
    EXPECT_EQ(db_->cached_statement_count(), 0u);       // lent out, not idle
  }
  EXPECT_EQ(db_->cached_statement_count(), 1u);
  auto again = db_->prepare_cached("SELECT x FROM t WHERE x >= ?1 ORDER BY x");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->raw(), first_raw);
  EXPECT_FALSE((*again)->busy());
  // The binding was cleared: x >= NULL matches nothing.
  EXPECT_EQ((*again)->step().value(), StepResult::Done);
}

TEST_F(StatementCacheTest, SameSqlLentTwiceGivesTwoStatements) {
  auto a = db_->prepare_cached("SELECT x FROM t ORDER BY x");
  auto b = db_->prepare_cached("SELECT x FROM t ORDER BY x");
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NE((*a)->raw(), (*b)->raw());
  ASSERT_EQ((*a)->step().value(), StepResult::Row);
  ASSERT_EQ((*a)->step().value(), StepResult::Row);
  ASSERT_EQ((*b)->step().value(), StepResult::Row);
  EXPECT_EQ((*a)->column_int64(0), 2);
  EXPECT_EQ((*b)->column_int64(0), 1);
  a = std::move(b);  // the old statement of `a` goes back, `b`'s moves over
  EXPECT_EQ(db_->cached_statement_count(), 1u);
}

TEST_F(StatementCacheTest, LeastRecentlyUsedIsEvictedBeyondCapacity) {
  db_->set_statement_cache_capacity(2);
  auto use = [&](const char* sql) -> sqlite3_stmt* {
    auto stmt = db_->prepare_cached(sql);
    EXPECT_TRUE(stmt.has_value());
    return (*stmt)->raw();
  };
  sqlite3_stmt* one = use("SELECT 1");
  use("SELECT 2");
  EXPECT_EQ(use("SELECT 1"), one);  // hit; now "SELECT 2" is the least recently used
  use("SELECT 3");                  // evicts "SELECT 2"
  EXPECT_EQ(db_->cached_statement_count(), 2u);
  EXPECT_EQ(use("SELECT 1"), one);
  db_->set_statement_cache_capacity(1);
  EXPECT_EQ(db_->cached_statement_count(), 1u);
  db_->flush_statement_cache();
  EXPECT_EQ(db_->cached_statement_count(), 0u);
  db_->set_statement_cache_capacity(0);
  use("SELECT 1");
  EXPECT_EQ(db_->cached_statement_count(), 0u);
}

TEST_F(StatementCacheTest, DiscardedStatementIsNotKept) {
  {
    auto stmt = db_->prepare_cached("SELECT 1");
    stmt->discard();
  }
  EXPECT_EQ(db_->cached_statement_count(), 0u);
}

TEST_F(StatementCacheTest, PreparationErrorsComeBack) {
  auto bad = db_->prepare_cached("SELECT * FROM nowhere");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(display(bad.error()), "no such table: nowhere");
  EXPECT_EQ(db_->cached_statement_count(), 0u);
}

TEST_F(StatementCacheTest, HandleMayOutliveTheConnection) {
  auto stmt = db_->prepare_cached("SELECT 1");
  ASSERT_TRUE(stmt.has_value());
  db_.reset();  // the cache goes with the connection; the handle finalises its statement alone
  SUCCEED();
}

TEST_F(StatementCacheTest, CacheFollowsAMovedConnection) {
  { auto stmt = db_->prepare_cached("SELECT 1"); }
  Connection moved = std::move(*db_);
  EXPECT_EQ(moved.cached_statement_count(), 1u);
  auto stmt = moved.prepare_cached("SELECT 1");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_EQ((*stmt)->step().value(), StepResult::Row);
}

}  // namespace
}  // namespace platform::sqlite
