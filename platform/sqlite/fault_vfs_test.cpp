#include "platform/sqlite/fault_vfs_testing.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/database_testing.h"

namespace platform::sqlite::testing {
namespace {

// A rollback-journal file with synchronous=FULL: a commit writes the journal
// and the database and syncs both, and a fresh connection reads page 1.
Connection open_db(const std::filesystem::path& file) {
  auto db = Connection::open(file);
  EXPECT_TRUE(db.has_value());
  EXPECT_TRUE(db->set_pragma("synchronous", "FULL"));
  return std::move(*db);
}

std::int64_t row_count(const std::filesystem::path& file) {
  Connection db = open_db(file);
  auto stmt = db.prepare("SELECT COUNT(*) FROM t");
  EXPECT_TRUE(stmt.has_value());
  EXPECT_TRUE(stmt->step());
  return stmt->column_int64(0);
}

class FaultVfsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vfs_.watch(dir_.path());
    Connection db = open_db(file());
    ASSERT_TRUE(db.exec("CREATE TABLE t(x TEXT)"));
  }
  std::filesystem::path file() const { return dir_.file("t.sqlite3"); }

  TempDir dir_;
  FaultVfs vfs_;
};

TEST_F(FaultVfsTest, IsTheDefaultWhileItLivesAndCountsEachKindOfOperation) {
  EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, std::string(FaultVfs::kName).c_str());
  vfs_.reset_counts();
  {
    Connection db = open_db(file());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES ('a')"));
  }
  const FaultCounts counts = vfs_.counts();
  EXPECT_GT(counts.writes, 0u);
  EXPECT_GT(counts.syncs, 0u);
  EXPECT_GT(counts.reads, 0u);
  EXPECT_EQ(counts.of(FaultOp::Write), counts.writes);
  EXPECT_EQ(counts.of(FaultOp::Sync), counts.syncs);
  EXPECT_EQ(counts.of(FaultOp::Read), counts.reads);
  EXPECT_FALSE(vfs_.fired());
}

TEST_F(FaultVfsTest, FilesOutsideTheWatchedFolderAreNeitherCountedNorFailed) {
  TempDir other;
  vfs_.watch(other.path());
  vfs_.reset_counts();
  vfs_.arm(FaultKind::DiskFull, 1, /*sticky=*/true);
  Connection db = open_db(file());
  EXPECT_TRUE(db.exec("INSERT INTO t VALUES ('a')"));
  EXPECT_EQ(vfs_.counts().writes, 0u);
  EXPECT_FALSE(vfs_.fired());
}

struct FaultCase {
  FaultKind kind;
  int extended_code;  // what the statement reports
};

class FaultVfsKindTest : public FaultVfsTest, public ::testing::WithParamInterface<FaultCase> {};

// Each kind fails the first operation of its type with its code; the commit
// that hit it leaves the file as it was, and the next one goes through.
TEST_P(FaultVfsKindTest, FailsTheArmedOperationOnce) {
  const FaultCase c = GetParam();
  Connection db = open_db(file());
  if (fault_op(c.kind) == FaultOp::Read) {
    // A fresh connection reads page 1 (the schema) on its first statement.
    auto fresh = Connection::open(file());
    ASSERT_TRUE(fresh.has_value());
    vfs_.arm(c.kind, 1);
    auto stmt = fresh->prepare("SELECT COUNT(*) FROM t");
    ASSERT_FALSE(stmt.has_value());
    EXPECT_EQ(stmt.error().extended_code, c.extended_code) << debug_string(stmt.error());
  } else {
    vfs_.arm(c.kind, 1);
    auto r = db.exec("INSERT INTO t VALUES ('a')");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().extended_code, c.extended_code) << debug_string(r.error());
  }
  EXPECT_TRUE(vfs_.fired()) << fault_name(c.kind);
  EXPECT_TRUE(db.exec("INSERT INTO t VALUES ('b')"));
  vfs_.disarm();
  EXPECT_EQ(row_count(file()), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultVfsKindTest,
                         ::testing::Values(FaultCase{FaultKind::DiskFull, SQLITE_FULL},
                                           FaultCase{FaultKind::ShortWrite, SQLITE_IOERR_WRITE},
                                           FaultCase{FaultKind::FailedSync, SQLITE_IOERR_FSYNC},
                                           FaultCase{FaultKind::ReadError, SQLITE_IOERR_READ},
                                           // SQLite takes a short read of the database file for
                                           // its end: the half-zeroed page reads as malformed.
                                           FaultCase{FaultKind::ShortRead, SQLITE_CORRUPT}));

TEST_F(FaultVfsTest, TheNthOperationFailsAndStickyKeepsFailing) {
  vfs_.reset_counts();
  {
    Connection db = open_db(file());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES ('a')"));
  }
  const std::uint64_t writes = vfs_.counts().writes;
  ASSERT_GE(writes, 2u);

  // One past the last write of the statement: nothing fails.
  vfs_.arm(FaultKind::DiskFull, writes + 1);
  {
    Connection db = open_db(file());
    EXPECT_TRUE(db.exec("INSERT INTO t VALUES ('b')"));
  }
  EXPECT_FALSE(vfs_.fired());

  // The last write fails.
  vfs_.arm(FaultKind::DiskFull, writes);
  {
    Connection db = open_db(file());
    EXPECT_FALSE(db.exec("INSERT INTO t VALUES ('c')"));
  }
  EXPECT_TRUE(vfs_.fired());

  // Sticky: the disk stays full until disarmed.
  vfs_.arm(FaultKind::DiskFull, 1, /*sticky=*/true);
  Connection db = open_db(file());
  EXPECT_FALSE(db.exec("INSERT INTO t VALUES ('d')"));
  EXPECT_FALSE(db.exec("INSERT INTO t VALUES ('e')"));
  vfs_.disarm();
  EXPECT_TRUE(db.exec("INSERT INTO t VALUES ('f')"));
  EXPECT_EQ(row_count(file()), 3);
}

TEST_F(FaultVfsTest, PinsSqlitesClock) {
  Connection db = open_db(file());
  vfs_.pin_clock(1'700'000'000'123);
  auto stmt = db.prepare("SELECT unixepoch('now'), CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_TRUE(stmt->step());
  EXPECT_EQ(stmt->column_int64(0), 1'700'000'000);
  EXPECT_NEAR(static_cast<double>(stmt->column_int64(1)), 1'700'000'000'123.0, 1.0);
  vfs_.pin_clock(std::nullopt);
  stmt->reset();
  ASSERT_TRUE(stmt->step());
  EXPECT_GT(stmt->column_int64(0), 1'700'000'000);
}

TEST(FaultVfsLifetimeTest, TheWrappedVfsIsTheDefaultAgainOnceTheShimGoes) {
  sqlite3_vfs* before = sqlite3_vfs_find(nullptr);
  {
    FaultVfs vfs;
    EXPECT_EQ(sqlite3_vfs_find(nullptr), sqlite3_vfs_find(std::string(FaultVfs::kName).c_str()));
  }
  EXPECT_EQ(sqlite3_vfs_find(nullptr), before);
  EXPECT_NE(sqlite3_vfs_find(std::string(FaultVfs::kName).c_str()), nullptr);  // still there for old connections
}

TEST(FaultPointsTest, EveryOperationUpToTheCapThenASpreadWithTheFirstAndTheLast) {
  const FaultCounts counts{.writes = 40, .syncs = 1, .reads = 3};
  const FaultMode modes[] = {{FaultKind::DiskFull, true}, {FaultKind::FailedSync}, {FaultKind::ReadError}};
  std::vector<std::string> seen;
  for (const FaultPoint& p : fault_points(counts, modes, 5)) seen.push_back(describe(p));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "disk full from operation 1 of 40 on", "disk full from operation 10 of 40 on",
                      "disk full from operation 20 of 40 on", "disk full from operation 30 of 40 on",
                      "disk full from operation 40 of 40 on", "failed fsync at operation 1 of 1",
                      "read error at operation 1 of 3", "read error at operation 2 of 3",
                      "read error at operation 3 of 3"}));
}

// The product database writes on its own thread while the test arms and reads counts.
TEST_F(FaultVfsTest, CountsOperationsOfOtherThreads) {
  vfs_.reset_counts();
  std::thread writer([&] {
    Connection db = open_db(file());
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(db.exec("INSERT INTO t VALUES ('x')"));
  });
  for (int i = 0; i < 100; ++i) (void)vfs_.counts();
  writer.join();
  EXPECT_GE(vfs_.counts().syncs, 20u);
}

}  // namespace
}  // namespace platform::sqlite::testing
