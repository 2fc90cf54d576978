#include "platform/sqlite/connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/sqlite/database_testing.h"
#include "platform/sqlite/transaction.h"

namespace platform::sqlite {
namespace {

using namespace std::chrono_literals;

constexpr OpenFlags kCreate = OpenFlags::ReadWrite | OpenFlags::Create | OpenFlags::NoMutex;

class ConnectionTest : public ::testing::Test {
 protected:
  Connection open_db(OpenFlags flags = kCreate) {
    auto db = Connection::open(dir_.file("test.sqlite3"), flags);
    EXPECT_TRUE(db.has_value()) << (db ? "" : debug_string(db.error()));
    return std::move(db).value();
  }
  // Two connections on one WAL file with table t(x); the second waits up to `timeout` for locks.
  std::pair<Connection, Connection> two_connections(std::chrono::milliseconds timeout) {
    Connection a = open_db();
    EXPECT_TRUE(a.set_pragma("journal_mode", "WAL").has_value());
    EXPECT_TRUE(a.exec("CREATE TABLE t(x)").has_value());
    Connection b = open_db();
    EXPECT_TRUE(b.set_busy_timeout(timeout).has_value());
    return {std::move(a), std::move(b)};
  }
  testing::TempDir dir_;
};

TEST_F(ConnectionTest, CreatesTheFileAndReportsItsName) {
  auto path = dir_.file("test.sqlite3");
  ASSERT_FALSE(std::filesystem::exists(path));
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t(x)").has_value());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(db.file_name(), std::filesystem::canonical(path).string());
  EXPECT_EQ(db.file_name("temp"), "");
}

TEST_F(ConnectionTest, OpenFailuresCarrySqliteText) {
  struct Case {
    const char* label;
    std::filesystem::path path;
    OpenFlags flags;
  };
  const Case cases[] = {
      {"missing file, no Create", dir_.file("absent.sqlite3"), OpenFlags::ReadWrite},
      {"missing file, read-only", dir_.file("absent.sqlite3"), OpenFlags::ReadOnly},
      {"missing directory", dir_.file("no/such/dir/x.sqlite3"), kCreate},
  };
  for (const auto& c : cases) {
    auto db = Connection::open(c.path, c.flags);
    ASSERT_FALSE(db.has_value()) << c.label;
    EXPECT_EQ(db.error().kind, SqliteErrorKind::Sqlite) << c.label;
    EXPECT_EQ(db.error().code, SQLITE_CANTOPEN) << c.label;
    EXPECT_EQ(display(db.error()), "unable to open database file") << c.label;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.label;
  }
}

TEST_F(ConnectionTest, PathWithNulByteIsRefusedBeforeSqlite) {
  std::string name = dir_.file("a").string();
  name += '\0';
  name += "b";
  auto db = Connection::open(std::string_view(name), kCreate);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, SqliteErrorKind::InvalidArgument);
  EXPECT_EQ(display(db.error()), "database path contains a NUL byte");
}

TEST_F(ConnectionTest, ReadOnlyConnectionRefusesWrites) {
  {
    Connection db = open_db();
    ASSERT_TRUE(db.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);").has_value());
  }
  Connection ro = open_db(OpenFlags::ReadOnly | OpenFlags::NoMutex);
  auto write = ro.execute("INSERT INTO t VALUES (2)");
  ASSERT_FALSE(write.has_value());
  EXPECT_EQ(write.error().code, SQLITE_READONLY);
  EXPECT_EQ(display(write.error()), "attempt to write a readonly database");
  auto count = ro.prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.has_value());
  ASSERT_EQ(count->step(), StepResult::Row);
  EXPECT_EQ(count->column_int64(0), 1);
}

TEST_F(ConnectionTest, QueryOnlyPragmaRefusesWrites) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t(x)").has_value());
  ASSERT_TRUE(db.set_pragma("query_only", "ON").has_value());
  auto write = db.execute("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(write.has_value());
  EXPECT_EQ(write.error().code, SQLITE_READONLY);
}

TEST_F(ConnectionTest, PragmasReadAndSet) {
  Connection db = open_db();
  ASSERT_TRUE(db.set_pragma("journal_mode", "WAL").has_value());
  ASSERT_TRUE(db.set_pragma("foreign_keys", "ON").has_value());
  ASSERT_TRUE(db.set_pragma("cache_size", -1024).has_value());
  ASSERT_TRUE(db.set_pragma("main.user_version", 7).has_value());
  EXPECT_EQ(db.pragma_text("journal_mode").value(), "wal");
  EXPECT_EQ(db.pragma_integer("foreign_keys").value(), 1);
  EXPECT_EQ(db.pragma_integer("cache_size").value(), -1024);
  EXPECT_EQ(db.pragma_integer("main.user_version").value(), 7);
  EXPECT_EQ(db.pragma_text("user_version").value(), "7");

  // A text value is one SQL literal, whatever it holds.
  ASSERT_TRUE(db.set_pragma("journal_mode", "x'; DROP TABLE t; --").has_value());
  EXPECT_EQ(db.pragma_text("journal_mode").value(), "wal");

  for (std::string_view bad : {"user_version; DROP TABLE t", "", "1abc", "a.b.c", "a b"}) {
    auto r = db.set_pragma(bad, 1);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind, SqliteErrorKind::InvalidArgument) << bad;
    EXPECT_FALSE(db.pragma_integer(bad).has_value()) << bad;
  }
  auto none = db.pragma_integer("shrink_memory");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, SqliteErrorKind::NoRow);
}

TEST_F(ConnectionTest, WalModeIsSeenFromASecondConnectionAndReadersDoNotBlock) {
  Connection writer = open_db();
  ASSERT_TRUE(writer.set_pragma("journal_mode", "WAL").has_value());
  ASSERT_TRUE(writer.exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);").has_value());

  Connection reader = open_db();
  EXPECT_EQ(reader.pragma_text("journal_mode").value(), "wal");
  EXPECT_TRUE(std::filesystem::exists(dir_.file("test.sqlite3-wal")));

  // An open write transaction does not stop the reader, who sees the committed state.
  auto tx = Transaction::begin(writer, TransactionKind::Immediate);
  ASSERT_TRUE(tx.has_value());
  ASSERT_TRUE(writer.execute("INSERT INTO t VALUES (2)").has_value());
  auto count = reader.prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.has_value());
  ASSERT_EQ(count->step().value(), StepResult::Row);
  EXPECT_EQ(count->column_int64(0), 1);
  count->reset();
  ASSERT_TRUE(tx->commit().has_value());
  ASSERT_EQ(count->step().value(), StepResult::Row);
  EXPECT_EQ(count->column_int64(0), 2);
}

TEST_F(ConnectionTest, BusyTimeoutFailsWithBusyWhileAnotherWriterHoldsTheLock) {
  auto [a, b] = two_connections(100ms);

  auto held = Transaction::begin(a, TransactionKind::Immediate);
  ASSERT_TRUE(held.has_value());
  auto start = std::chrono::steady_clock::now();
  auto second = Transaction::begin(b, TransactionKind::Immediate);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code, SQLITE_BUSY);
  EXPECT_EQ(display(second.error()), "database is locked");
  EXPECT_GE(waited, 80ms);  // it waited for the lock before giving up
  EXPECT_TRUE(b.is_autocommit());
}

TEST_F(ConnectionTest, BusyTimeoutWaitsForALockThatIsReleased) {
  auto [a, b] = two_connections(10s);

  auto held = Transaction::begin(a, TransactionKind::Immediate);
  ASSERT_TRUE(held.has_value());
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(a.execute("INSERT INTO t VALUES (1)").has_value());
    ASSERT_TRUE(held->commit().has_value());
  });
  auto inserted = b.execute("INSERT INTO t VALUES (2)");
  releaser.join();
  ASSERT_TRUE(inserted.has_value()) << debug_string(inserted.error());
  EXPECT_EQ(*inserted, 1);
}

TEST_F(ConnectionTest, ExecRunsABatchInOrderAndStopsAtTheFirstFailure) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("-- a migration script\r\n"
                      "CREATE TABLE t(x INTEGER NOT NULL);\r\n"
                      "INSERT INTO t VALUES (1);\r\n"
                      "/* comment */ PRAGMA user_version;\r\n"
                      "INSERT INTO t VALUES (2);  -- trailing comment")
                  .has_value());
  auto failed = db.exec("INSERT INTO t VALUES (3); INSERT INTO t VALUES (NULL); INSERT INTO t VALUES (4);");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().extended_code, SQLITE_CONSTRAINT_NOTNULL);
  EXPECT_EQ(display(failed.error()), "NOT NULL constraint failed: t.x");
  auto sum = db.prepare("SELECT group_concat(x) FROM t");
  ASSERT_EQ(sum->step().value(), StepResult::Row);
  EXPECT_EQ(sum->column_text(0), "1,2,3");
  // SQLite would stop reading at a NUL byte and skip the rest; the layer refuses the script.
  auto nul = db.exec(std::string_view("INSERT INTO t VALUES (8);\0INSERT INTO t VALUES (9);", 51));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error().kind, SqliteErrorKind::InvalidArgument);
  EXPECT_EQ(display(nul.error()), "SQL text contains a NUL byte at byte 25");
  sum->reset();
  ASSERT_EQ(sum->step().value(), StepResult::Row);
  EXPECT_EQ(sum->column_text(0), "1,2,3");
  EXPECT_TRUE(db.exec("").has_value());
  EXPECT_TRUE(db.exec("  -- nothing\n").has_value());
}

TEST_F(ConnectionTest, ErrorsCarrySqliteCodesAndText) {
  Connection db = open_db();
  ASSERT_TRUE(db.set_pragma("foreign_keys", "ON").has_value());
  ASSERT_TRUE(db.exec("CREATE TABLE p(id INTEGER PRIMARY KEY);"
                      "CREATE TABLE c(pid INTEGER REFERENCES p(id));"
                      "CREATE TABLE u(x UNIQUE);"
                      "CREATE TABLE s(n INTEGER) STRICT;"
                      "INSERT INTO p VALUES (1); INSERT INTO u VALUES (1);")
                  .has_value());
  struct Case {
    const char* sql;
    int code;
    int extended;
    const char* text;
  };
  const Case cases[] = {
      {"INSERT INTO u VALUES (1)", SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: u.x"},
      {"INSERT INTO p VALUES (1)", SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_PRIMARYKEY,
       "UNIQUE constraint failed: p.id"},
      {"INSERT INTO c VALUES (9)", SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed"},
      {"INSERT INTO s VALUES ('not a number')", SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_DATATYPE,
       "cannot store TEXT value in INTEGER column s.n"},
      {"SELEC 1", SQLITE_ERROR, SQLITE_ERROR, "near \"SELEC\": syntax error"},
      {"SELECT * FROM missing", SQLITE_ERROR, SQLITE_ERROR, "no such table: missing"},
      {"SELECT nope FROM u", SQLITE_ERROR, SQLITE_ERROR, "no such column: nope"},
  };
  for (const auto& c : cases) {
    auto r = db.execute(c.sql);
    ASSERT_FALSE(r.has_value()) << c.sql;
    EXPECT_EQ(r.error().kind, SqliteErrorKind::Sqlite) << c.sql;
    EXPECT_TRUE(r.error().is_database_error()) << c.sql;
    EXPECT_EQ(r.error().code, c.code) << c.sql;
    EXPECT_EQ(r.error().extended_code, c.extended) << c.sql;
    EXPECT_EQ(display(r.error()), c.text) << c.sql;
  }
  // The position of a syntax error is kept.
  auto syntax = db.prepare("SELECT 1 FROM u WHERE x = = 2");
  ASSERT_FALSE(syntax.has_value());
  ASSERT_TRUE(syntax.error().offset.has_value());
  EXPECT_EQ(*syntax.error().offset, 26u);
  EXPECT_EQ(debug_string(syntax.error()), "near \"=\": syntax error (code 1: SQL logic error, at byte 26)");
}

TEST_F(ConnectionTest, PrepareRefusesTextsTooBigForSqliteWithoutReadingThem) {
  Connection db = open_db();
  // An address range of INT_MAX bytes that is never touched (no memory behind it).
  void* huge = mmap(nullptr, static_cast<std::size_t>(INT_MAX), PROT_READ,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(huge, MAP_FAILED);
  std::string_view sql(static_cast<const char*>(huge), static_cast<std::size_t>(INT_MAX));
  auto r = db.prepare(sql);
  munmap(huge, static_cast<std::size_t>(INT_MAX));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, SQLITE_TOOBIG);
  EXPECT_EQ(display(r.error()), "string or blob too big");
}

TEST_F(ConnectionTest, EmptyStatementCannotBePrepared) {
  Connection db = open_db();
  for (std::string_view sql : {"", "   ", "-- only a comment", ";"}) {
    auto r = db.prepare(sql);
    ASSERT_FALSE(r.has_value()) << sql;
    EXPECT_EQ(r.error().code, SQLITE_MISUSE) << sql;
  }
}

TEST_F(ConnectionTest, TrailingSqlIsRefusedWhenAskedWithItsPosition) {
  Connection db = open_db();
  const PrepareOptions refuse{.trailing = TrailingSql::Refuse};
  struct Case {
    const char* sql;
    bool refused;
    std::size_t offset;
  };
  const Case cases[] = {
      {"SELECT 1", false, 0},
      {"SELECT 1;", false, 0},
      {"SELECT 1;  -- done\n", false, 0},
      {"SELECT 1; /* c */ ", false, 0},
      {"SELECT 1; SELECT 2", true, 10},
      {"SELECT 1;DROP TABLE x", true, 9},
      {"SELECT 1; garbage", true, 10},
  };
  auto nul = db.prepare(std::string_view("SELECT 1;\0DELETE FROM t", 23), refuse);
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(nul.error().kind, SqliteErrorKind::TrailingSql);
  for (const auto& c : cases) {
    auto r = db.prepare(c.sql, refuse);
    EXPECT_EQ(!r.has_value(), c.refused) << c.sql;
    if (!r.has_value()) {
      EXPECT_EQ(r.error().kind, SqliteErrorKind::TrailingSql) << c.sql;
      EXPECT_EQ(r.error().offset, c.offset) << c.sql;
    }
    // Without the option only the first statement is prepared and the tail is reported.
    auto first = db.prepare(c.sql);
    ASSERT_TRUE(first.has_value()) << c.sql;
    EXPECT_EQ(first->sql().substr(0, 8), "SELECT 1");
  }
  auto r = db.prepare("SELECT 1; SELECT 2", refuse);
  EXPECT_EQ(display(r.error()), "multiple statements: SQL after the first statement at byte 10: SELECT 2");
  EXPECT_EQ(db.prepare("SELECT 1; SELECT 2")->tail_offset(), 9u);
}

TEST_F(ConnectionTest, ReadonlyDetection) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t(x)").has_value());
  struct Case {
    const char* sql;
    bool readonly;
  };
  const Case cases[] = {
      {"SELECT * FROM t", true},
      {"select x from t where x > 1 order by x", true},
      {"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c LIMIT 5) SELECT n FROM c", true},
      {"INSERT INTO t VALUES (1)", false},
      {"UPDATE t SET x = 2", false},
      {"DELETE FROM t", false},
      {"WITH c AS (SELECT 1 AS v) INSERT INTO t SELECT v FROM c", false},
      {"WITH c AS (SELECT 1 AS v) DELETE FROM t WHERE x IN (SELECT v FROM c)", false},
      {"INSERT INTO t SELECT 1 RETURNING x", false},
      {"PRAGMA user_version = 5", false},
      {"PRAGMA journal_mode = DELETE", false},
      {"CREATE TABLE u(y)", false},
      {"DROP TABLE t", false},
      // Only the first statement of a text is looked at: callers who run text
      // from outside must refuse trailing SQL as well.
      {"SELECT 1; DELETE FROM t", true},
  };
  for (const auto& c : cases) {
    auto r = db.stmt_readonly(c.sql);
    ASSERT_TRUE(r.has_value()) << c.sql << ": " << display(r.error());
    EXPECT_EQ(*r, c.readonly) << c.sql;
  }
}

TEST_F(ConnectionTest, ChangesRowidAndAutocommit) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, x)").has_value());
  EXPECT_TRUE(db.is_autocommit());
  EXPECT_EQ(db.execute("INSERT INTO t(x) VALUES (1), (2), (3)").value(), 3);
  EXPECT_EQ(db.changes(), 3);
  EXPECT_EQ(db.last_insert_rowid(), 3);
  EXPECT_EQ(db.execute("UPDATE t SET x = x + 1 WHERE x >= ?1", 2).value(), 2);
  EXPECT_EQ(db.execute("UPDATE t SET x = 0 WHERE id = ?1", 99).value(), 0);  // a missing row
  EXPECT_EQ(db.total_changes(), 5);
  // Statements that change no rows report 0, not the count of an earlier statement.
  EXPECT_EQ(db.execute("CREATE TABLE u(y)").value(), 0);
  EXPECT_EQ(db.execute("SELECT * FROM t").value(), 0);
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    EXPECT_FALSE(db.is_autocommit());
  }
  EXPECT_TRUE(db.is_autocommit());
}

TEST_F(ConnectionTest, ExecuteChecksTheParameterCount) {
  Connection db = open_db();
  ASSERT_TRUE(db.exec("CREATE TABLE t(x, y)").has_value());
  auto r = db.execute("INSERT INTO t VALUES (?1, ?2)", 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, SqliteErrorKind::WrongParameterCount);
  EXPECT_FALSE(r.error().is_database_error());
  EXPECT_EQ(display(r.error()), "wrong number of parameters: 1 given, 2 needed");
  auto none = db.execute("SELECT * FROM t WHERE x = ?");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(display(none.error()), "wrong number of parameters: 0 given, 1 needed");
}

constexpr const char* kEndlessQuery =
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT max(n) FROM c";

TEST_F(ConnectionTest, ProgressHandlerInterruptsALongQuery) {
  Connection db = open_db();
  int calls = 0;
  db.set_progress_handler(1000, [&calls] { return ++calls >= 50; });
  auto stmt = db.prepare(kEndlessQuery);
  ASSERT_TRUE(stmt.has_value());
  auto r = stmt->step();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, SQLITE_INTERRUPT);
  EXPECT_EQ(display(r.error()), "interrupted");
  EXPECT_EQ(calls, 50);

  // A handler bounding the run time by a deadline.
  auto deadline = std::chrono::steady_clock::now() + 20ms;
  db.set_progress_handler(1000, [deadline] { return std::chrono::steady_clock::now() > deadline; });
  auto timed = db.execute(kEndlessQuery);
  ASSERT_FALSE(timed.has_value());
  EXPECT_EQ(timed.error().code, SQLITE_INTERRUPT);

  // Cleared, the connection runs statements to the end again and the old handler is not called.
  db.clear_progress_handler();
  calls = 0;
  auto fine = db.prepare("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c LIMIT 100000) "
                         "SELECT max(n) FROM c");
  ASSERT_EQ(fine->step().value(), StepResult::Row);
  EXPECT_EQ(fine->column_int64(0), 100000);
  EXPECT_EQ(calls, 0);
}

TEST_F(ConnectionTest, ProgressHandlerFollowsAMovedConnection) {
  Connection original = open_db();
  bool called = false;
  original.set_progress_handler(100, [&called] { return called = true; });
  Connection moved = std::move(original);
  auto r = moved.execute(kEndlessQuery);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(called);
}

TEST_F(ConnectionTest, InterruptFromAnotherThread) {
  Connection db = open_db();
  std::atomic<bool> finished{false};
  // sqlite3_interrupt only affects statements already running, so keep asking until the query ends.
  std::thread interrupter([&] {
    while (!finished.load()) {
      db.interrupt();
      std::this_thread::sleep_for(2ms);
    }
  });
  auto r = db.execute(kEndlessQuery);
  finished = true;
  interrupter.join();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, SQLITE_INTERRUPT);
}

TEST_F(ConnectionTest, CloseIsIdempotentAndMoveLeavesTheSourceClosed) {
  Connection db = open_db();
  Connection other = std::move(db);
  EXPECT_FALSE(db.is_open());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_TRUE(other.is_open());
  EXPECT_TRUE(other.close().has_value());
  EXPECT_TRUE(other.close().has_value());
  EXPECT_FALSE(other.is_open());
}

TEST_F(ConnectionTest, StatementMayOutliveItsConnectionObject) {
  std::optional<Statement> stmt;
  {
    Connection db = open_db();
    auto prepared = db.prepare("SELECT 42");
    ASSERT_TRUE(prepared.has_value());
    stmt = std::move(prepared).value();
  }
  // The connection is closed once the last statement is finalised; no crash, no leak.
  stmt.reset();
  SUCCEED();
}

TEST(OpenFlagsTest, CombineAndTest) {
  OpenFlags flags = OpenFlags::ReadWrite | OpenFlags::Create | OpenFlags::Uri;
  EXPECT_EQ(static_cast<int>(flags), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI);
  EXPECT_TRUE(has_flag(flags, OpenFlags::Create));
  EXPECT_FALSE(has_flag(flags, OpenFlags::ReadOnly));
  EXPECT_EQ(static_cast<int>(OpenFlags::NoMutex), SQLITE_OPEN_NOMUTEX);
  EXPECT_EQ(static_cast<int>(OpenFlags::FullMutex), SQLITE_OPEN_FULLMUTEX);
  EXPECT_EQ(static_cast<int>(OpenFlags::ReadOnly), SQLITE_OPEN_READONLY);
}

TEST_F(ConnectionTest, UriNameWithQueryParameters) {
  {
    Connection db = open_db();
    ASSERT_TRUE(db.exec("CREATE TABLE t(x)").has_value());
  }
  std::string uri = "file:" + dir_.file("test.sqlite3").string() + "?mode=ro";
  auto ro = Connection::open(std::string_view(uri), OpenFlags::ReadWrite | OpenFlags::Uri);
  ASSERT_TRUE(ro.has_value()) << display(ro.error());
  auto write = ro->execute("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(write.has_value());
  EXPECT_EQ(write.error().code, SQLITE_READONLY);
}

}  // namespace
}  // namespace platform::sqlite
