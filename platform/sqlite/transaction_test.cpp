#include "platform/sqlite/transaction.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/database_testing.h"

namespace platform::sqlite {
namespace {

class TransactionTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_TRUE(db_->set_pragma("foreign_keys", "ON").has_value());
    ASSERT_TRUE(db_->exec("CREATE TABLE t(x INTEGER)").has_value());
  }
  void insert(int x) { ASSERT_TRUE(db_->execute("INSERT INTO t VALUES (?1)", x).has_value()); }
  // The values of t in order, read on a second connection (so only committed rows count).
  std::string committed() {
    auto other = Connection::open(dir_.file("test.sqlite3"), OpenFlags::ReadOnly);
    auto stmt = other->prepare("SELECT coalesce(group_concat(x), '') FROM (SELECT x FROM t ORDER BY x)");
    EXPECT_EQ(stmt->step().value(), StepResult::Row);
    return stmt->column_string(0);
  }
};

TEST_F(TransactionTest, CommitKeepsAndRollbackDiscards) {
  {
    auto tx = Transaction::begin(*db_);
    ASSERT_TRUE(tx.has_value());
    insert(1);
    EXPECT_EQ(committed(), "");
    ASSERT_TRUE(tx->commit().has_value());
    EXPECT_FALSE(tx->active());
  }
  EXPECT_EQ(committed(), "1");
  {
    auto tx = Transaction::begin(*db_, TransactionKind::Immediate);
    ASSERT_TRUE(tx.has_value());
    insert(2);
    ASSERT_TRUE(tx->rollback().has_value());
  }
  EXPECT_EQ(committed(), "1");
  EXPECT_TRUE(db_->is_autocommit());
}

TEST_F(TransactionTest, DestructionWithoutCommitRollsBack) {
  auto early_return = [&]() -> Status {
    PLATFORM_TRY(Transaction tx, Transaction::begin(*db_, TransactionKind::Exclusive));
    PLATFORM_TRY_VOID(db_->execute("INSERT INTO t VALUES (5)"));
    PLATFORM_TRY_VOID(db_->execute("INSERT INTO missing VALUES (6)"));  // fails: tx goes out of scope
    return tx.commit();
  };
  auto r = early_return();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display(r.error()), "no such table: missing");
  EXPECT_TRUE(db_->is_autocommit());
  EXPECT_EQ(committed(), "");
}

TEST_F(TransactionTest, NestedSavepoints) {
  auto tx = Transaction::begin(*db_);
  ASSERT_TRUE(tx.has_value());
  insert(1);
  {
    auto outer = Transaction::savepoint(*db_);
    ASSERT_TRUE(outer.has_value());
    EXPECT_TRUE(outer->is_savepoint());
    insert(2);
    {
      auto inner = Transaction::savepoint(*db_, "inner_sp");
      ASSERT_TRUE(inner.has_value());
      EXPECT_EQ(inner->name(), "inner_sp");
      insert(3);
      ASSERT_TRUE(inner->rollback().has_value());
    }
    {
      auto dropped = Transaction::savepoint(*db_);
      ASSERT_TRUE(dropped.has_value());
      insert(4);
    }  // destroyed without commit: 4 is undone, the transaction stays open
    EXPECT_FALSE(db_->is_autocommit());
    {
      auto kept = Transaction::savepoint(*db_);
      insert(5);
      ASSERT_TRUE(kept->commit().has_value());
    }
    ASSERT_TRUE(outer->commit().has_value());
  }
  EXPECT_EQ(committed(), "");
  ASSERT_TRUE(tx->commit().has_value());
  EXPECT_EQ(committed(), "1,2,5");
}

TEST_F(TransactionTest, SavepointOutsideATransactionStartsOne) {
  {
    auto sp = Transaction::savepoint(*db_);
    ASSERT_TRUE(sp.has_value());
    EXPECT_FALSE(db_->is_autocommit());
    insert(1);
  }
  EXPECT_TRUE(db_->is_autocommit());
  EXPECT_EQ(committed(), "");
  auto sp = Transaction::savepoint(*db_);
  insert(2);
  ASSERT_TRUE(sp->commit().has_value());
  EXPECT_TRUE(db_->is_autocommit());
  EXPECT_EQ(committed(), "2");
}

TEST_F(TransactionTest, RefusalsAndMisuse) {
  auto tx = Transaction::begin(*db_);
  ASSERT_TRUE(tx.has_value());
  auto nested = Transaction::begin(*db_);
  ASSERT_FALSE(nested.has_value());
  EXPECT_EQ(display(nested.error()), "cannot start a transaction within a transaction");
  for (std::string_view bad : {"", "1sp", "sp; DROP TABLE t", "sp-1"}) {
    auto sp = Transaction::savepoint(*db_, bad);
    ASSERT_FALSE(sp.has_value()) << bad;
    EXPECT_EQ(sp.error().kind, SqliteErrorKind::InvalidArgument) << bad;
  }
  ASSERT_TRUE(tx->commit().has_value());
  auto again = tx->commit();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, SQLITE_MISUSE);
  EXPECT_FALSE(tx->rollback().has_value());
}

TEST_F(TransactionTest, FailedCommitReportsAndLeavesNoTransactionOpen) {
  ASSERT_TRUE(db_->exec("CREATE TABLE p(id INTEGER PRIMARY KEY);"
                        "CREATE TABLE c(pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);")
                  .has_value());
  auto tx = Transaction::begin(*db_);
  ASSERT_TRUE(tx.has_value());
  insert(1);
  ASSERT_TRUE(db_->execute("INSERT INTO c VALUES (42)").has_value());  // checked at COMMIT
  auto r = tx->commit();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().extended_code, SQLITE_CONSTRAINT_FOREIGNKEY);
  EXPECT_EQ(display(r.error()), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(db_->is_autocommit());
  EXPECT_FALSE(tx->active());
  EXPECT_EQ(committed(), "");
}

TEST_F(TransactionTest, TransactionRolledBackBySqliteItselfEndsQuietly) {
  auto tx = Transaction::begin(*db_);
  ASSERT_TRUE(tx.has_value());
  insert(1);
  // An interrupted write inside an explicit transaction rolls the whole transaction back.
  db_->set_progress_handler(1000, [] { return true; });
  auto r = db_->execute("INSERT INTO t WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                        "SELECT n FROM c");
  db_->clear_progress_handler();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, SQLITE_INTERRUPT);
  EXPECT_TRUE(db_->is_autocommit());
  auto commit = tx->commit();
  ASSERT_FALSE(commit.has_value());
  EXPECT_EQ(display(commit.error()), "cannot commit - no transaction is active");
  EXPECT_EQ(committed(), "");
  // The connection goes on normally.
  insert(7);
  EXPECT_EQ(committed(), "7");
}

TEST_F(TransactionTest, MovedGuardKeepsResponsibility) {
  std::optional<Transaction> holder;
  {
    auto tx = Transaction::begin(*db_);
    ASSERT_TRUE(tx.has_value());
    holder.emplace(std::move(tx).value());
  }
  EXPECT_FALSE(db_->is_autocommit());  // the moved-from guard did not roll back
  insert(3);
  ASSERT_TRUE(holder->commit().has_value());
  EXPECT_EQ(committed(), "3");
}

}  // namespace
}  // namespace platform::sqlite
