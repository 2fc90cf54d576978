// Tests of the schema migrations, the ledger checks and the safeguarded upgrade on real files.
#include "brelo/tovrel_adapter/migrations.h"

#include <gtest/gtest.h>

#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/safeguarded_migration.h"

namespace brelo::tovrel_adapter {
namespace {

using platform::sqlite::Connection;
using testing::TempDir;

std::int64_t scalar(Connection& c, const std::string& sql) {
  auto s = c.prepare(sql);
  EXPECT_TRUE(s.has_value());
  EXPECT_TRUE(s->step().has_value());
  return s->column_int64(0);
}

// A database brought to `version` by the runner alone (as an older build left it).
void make_database_at(const std::filesystem::path& file, std::int64_t version) {
  auto c = Connection::open(file);
  ASSERT_TRUE(c.has_value());
  ASSERT_TRUE(c->set_pragma("journal_mode", "WAL").has_value());
  auto r = run_migrations(*c, embedded_migrations().first(static_cast<std::size_t>(version)), false);
  ASSERT_TRUE(r.has_value()) << r.error();
}

TEST(MigrationsTest, LedgerHoldsTwentyMigrationsWithDescriptionsAndChecksums) {
  TempDir dir;
  auto store = testing::open_store(dir.file());
  auto conn = store->writer_pool().acquire();
  ASSERT_TRUE(conn.has_value());
  auto stmt = (*conn)->prepare(
      "SELECT version, description, success, checksum, execution_time FROM _applied_migrations ORDER BY version");
  ASSERT_TRUE(stmt.has_value());
  const char* descriptions[] = {"initial", "page layout snapshot", "operation journal", "undo blobs", "sync inbox ack",
                                "local query index", "asset manifest", "fts rowid projection", "brelo content identity",
                                "height calibration", "brelo crdt sync", "page chrome metadata", "crdt convergence",
                                "crdt snapshot manifests", "seed boundary", "gc plans", "asset gc plans",
                                "document metadata assets", "quick notes", "remove quick notes"};
  int n = 0;
  while (*stmt->step() == platform::sqlite::StepResult::Row) {
    EXPECT_EQ(stmt->column_int64(0), n + 1);
    EXPECT_EQ(stmt->column_text(1), descriptions[n]);
    EXPECT_EQ(stmt->column_int64(2), 1);
    const auto& m = embedded_migrations()[static_cast<std::size_t>(n)];
    auto blob = stmt->column_blob(3);
    ASSERT_EQ(blob.size(), 48u);
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), m.checksum.begin()));
    EXPECT_EQ(m.checksum, sha384(m.sql).value());
    EXPECT_NE(m.sql.find("\r\n"), std::string::npos);  // hashed with CR LF line ends
    EXPECT_GE(stmt->column_int64(4), 0);
    ++n;
  }
  EXPECT_EQ(n, 20);
  // Migrations 19 and 20 leave no quick notes table; the journal indexes exist.
  EXPECT_EQ(scalar(**conn, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'brelo_quick_notes'"), 0);
  EXPECT_EQ(scalar(**conn, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                           "('idx_outbox_journal', 'idx_journal_document_transaction')"),
            2);
}

TEST(MigrationsTest, ChecksumsAreSettled) {
  // The released texts are frozen: a changed script would be refused by every
  // database it created. These digests are of the texts as first released.
  EXPECT_EQ(lower_hex(embedded_migrations()[0].checksum).size(), 96u);
  EXPECT_EQ(kStaleMigration19ChecksumHex.size(), 96u);
  EXPECT_NE(lower_hex(embedded_migrations()[18].checksum), kStaleMigration19ChecksumHex);
}

TEST(MigrationsTest, RefusesChangedAndUnknownMigrationsWithStartUpTexts) {
  struct Case {
    std::string sql;
    std::string message;
  };
  const Case cases[] = {
      {"UPDATE _applied_migrations SET checksum = zeroblob(48) WHERE version = 3",
       "local content store migration failed: migration 3 checksum does not match this build"},
      {"INSERT INTO _applied_migrations (version, description, success, checksum, execution_time) VALUES (21, 'x', 1, "
       "zeroblob(48), 0)",
       "local content store migration failed: database contains unknown migration version 21"},
      {"UPDATE _applied_migrations SET success = 0 WHERE version = 7",
       "local content store migration failed: migration 7 is marked incomplete"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    make_database_at(dir.file(), 20);
    {
      auto conn = Connection::open(dir.file());
      ASSERT_TRUE(conn->exec(c.sql).has_value());
    }
    auto store = open_content_store(ContentStoreConfig::for_file(dir.file()));
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(display(store.error()), c.message);
  }
}

TEST(MigrationsTest, RunnerRefusesModifiedAndMissingMigrations) {
  TempDir dir;
  make_database_at(dir.file(), 20);
  auto conn = Connection::open(dir.file());
  auto migs = std::vector<EmbeddedMigration>(embedded_migrations().begin(), embedded_migrations().end());
  migs[4].checksum[0] ^= 1;
  auto r = run_migrations(*conn, migs, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "migration 5 was previously applied but has been modified");
  auto missing = run_migrations(*conn, embedded_migrations().first(10), false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "migration 11 was previously applied but is missing in the resolved migrations");
}

TEST(MigrationsTest, StaleMigration19ChecksumIsAcceptedAndRestamped) {
  TempDir dir;
  make_database_at(dir.file(), 20);
  {
    auto conn = Connection::open(dir.file());
    ASSERT_TRUE(conn->exec("UPDATE _applied_migrations SET checksum = X'" + std::string(kStaleMigration19ChecksumHex) +
                           "' WHERE version = 19")
                    .has_value());
  }
  auto store = testing::open_store(dir.file());
  auto conn = store->writer_pool().acquire();
  auto s = (*conn)->prepare("SELECT checksum FROM _applied_migrations WHERE version = 19");
  ASSERT_TRUE(s->step().has_value());
  EXPECT_EQ(lower_hex(s->column_blob(0)), lower_hex(embedded_migrations()[18].checksum));
}

TEST(MigrationsTest, NonEmptyDatabaseWithoutLedgerIsRefusedBeforeAnyBackup) {
  TempDir dir;
  {
    auto conn = Connection::open(dir.file());
    ASSERT_TRUE(conn->exec("CREATE TABLE t (x)").has_value());
  }
  auto store = open_content_store(ContentStoreConfig::for_file(dir.file()));
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind, StorageError::Kind::Migration);
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_LE(files, 3u);  // the database and its -wal/-shm, no backup
}

// A first open that failed before the ledger was made leaves a file with a
// header and no table; the next open must take it for a new one.
TEST(MigrationsTest, AFileWithoutAnyTableOpensAsANewOne) {
  TempDir dir;
  {
    auto conn = Connection::open(dir.file());
    ASSERT_TRUE(conn->set_pragma("journal_mode", "WAL").has_value());
  }
  ASSERT_GT(std::filesystem::file_size(dir.file()), 0u);
  auto store = open_content_store(ContentStoreConfig::for_file(dir.file()));
  ASSERT_TRUE(store.has_value()) << display(store.error());
  EXPECT_FALSE((*store)->migration_outcome().has_value());
  auto conn = (*store)->writer_pool().acquire();
  EXPECT_EQ(scalar(**conn, "SELECT MAX(version) FROM _applied_migrations"), kTargetSchemaVersion);
}

TEST(MigrationsTest, UpgradeFromVersion12KeepsContentAndLeavesBackup) {
  TempDir dir;
  make_database_at(dir.file(), 12);
  {
    auto conn = Connection::open(dir.file());
    ASSERT_TRUE(conn->exec("INSERT INTO workspaces VALUES (X'00000000000000000000000000000001', 'w', 1, 1);"
                           "INSERT INTO documents (id, workspace_id, created_at, updated_at) VALUES "
                           "(X'10000000000000000000000000000007', X'00000000000000000000000000000001', 1, 1);")
                    .has_value());
  }
  auto store = testing::open_store(dir.file());
  const auto& outcome = store->migration_outcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->plan.current_version, 12);
  ASSERT_EQ(outcome->plan.pending.size(), 8u);
  EXPECT_EQ(outcome->plan.pending.front().version, 13);
  EXPECT_EQ(outcome->source.checksums, outcome->post_migration.checksums);
  EXPECT_EQ(outcome->source.checksums, outcome->dry_run.checksums);
  EXPECT_TRUE(std::filesystem::exists(outcome->backup_path));
  EXPECT_NE(outcome->backup_path.filename().string().find("brelo.sqlite3.migration-backup-"), std::string::npos);
}

TEST(MigrationsTest, CancelledUpgradeStopsAtPreflightWithoutFiles) {
  TempDir dir;
  make_database_at(dir.file(), 5);
  std::atomic<bool> cancelled{true};
  auto r = run_safeguarded_migration(ContentStoreConfig::for_file(dir.file()), cancelled);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display(r.error()), "local content store migration failed: migration cancelled at Preflight boundary");
}

TEST(MigrationsTest, RestoreFailsAndKeepsBackupWhenTheLogCannotBeRemoved) {
  TempDir dir;
  make_database_at(dir.file(), 20);
  auto backup = dir.file("backup.sqlite3");
  {
    auto conn = Connection::open(dir.file());
    ASSERT_TRUE(conn->execute("VACUUM main INTO ?", backup.string()).has_value());
  }
  // A -wal that is a non-empty directory cannot be removed.
  auto wal = std::filesystem::path(dir.file().string() + "-wal");
  std::filesystem::remove(wal);
  std::filesystem::create_directories(wal / "inner");
  auto r = restore_migration_backup(dir.file(), backup);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, StorageError::Kind::Io);
  EXPECT_TRUE(std::filesystem::exists(backup));
  std::filesystem::remove_all(wal);
  EXPECT_TRUE(restore_migration_backup(dir.file(), backup).has_value());
}

TEST(MigrationsTest, ConfigurationChecks) {
  auto c = ContentStoreConfig::for_file("/tmp/x.sqlite3");
  c.max_connections = 9;
  EXPECT_EQ(display(c.validate().error()),
            "invalid storage configuration: SQLite max_connections must be between 1 and 8, got 9");
  c.max_connections = 0;
  EXPECT_FALSE(c.validate().has_value());
  c.max_connections = 8;
  c.read_max_connections = 0;
  EXPECT_EQ(display(c.validate().error()),
            "invalid storage configuration: SQLite read_max_connections must be between 1 and 8, got 0");
  auto missing = ContentStoreConfig::for_file("/nonexistent-dir/none.sqlite3");
  missing.create_if_missing = false;
  EXPECT_EQ(display(missing.validate().error()),
            "invalid storage configuration: SQLite database does not exist: /nonexistent-dir/none.sqlite3");
}

}  // namespace
}  // namespace brelo::tovrel_adapter
