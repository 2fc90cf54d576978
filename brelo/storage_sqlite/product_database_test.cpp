#include "brelo/storage_sqlite/product_database.h"

#include <atomic>
#include <thread>

#include "brelo/storage_sqlite/migrations.h"
#include "brelo/storage_sqlite/product_db_testing.h"
#include "platform/async/spawn.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;
using platform::sqlite::Connection;

using ProductDatabaseTest = ProductDbTest;

TEST_F(ProductDatabaseTest, NewFileGetsNineMigrationsSeenFromASecondConnection) {
  store();
  auto c = peek();
  EXPECT_EQ(*c.pragma_text("journal_mode"), "wal");
  auto stmt = c.prepare("SELECT version, name, applied_at_ms FROM schema_migrations ORDER BY version");
  ASSERT_TRUE(stmt);
  std::vector<std::string> names;
  while (*stmt->step() == platform::sqlite::StepResult::Row) {
    EXPECT_EQ(stmt->column_int64(0), static_cast<std::int64_t>(names.size() + 1));
    EXPECT_GT(stmt->column_int64(2), 1'600'000'000'000);  // SQLite's own clock, in ms
    names.emplace_back(stmt->column_text(1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"product_schema", "editor_schema", "sync_schema",
                                             "search_schema", "loro_snapshots", "cloud_sync_v2",
                                             "tag_timestamps", "cleanup_stale_outbox_envelopes",
                                             "workspace_icon"}));
  for (const char* table : {"accounts", "workspaces", "workspace_members", "knowledge_bases",
                            "knowledge_nodes", "documents", "editor_documents", "tags",
                            "document_tags", "outbox", "sync_device_state",
                            "metadata_aggregate_clocks", "knowledge_node_sync_order",
                            "search_documents", "loro_local_ops", "sync_inbox_v2"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name='") + table + "'"), 1)
        << table;
  }
}

TEST_F(ProductDatabaseTest, OpeningRefusesAMissingDirectory) {
  const auto missing = dir_.path() / "nope";
  auto db = ProductDatabase::open(missing / "brelo-product.sqlite3", options());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().display(),
            "database worker initialization failed: database directory does not exist: " +
                missing.string());
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(ProductDatabase::open("brelo-product.sqlite3", options()).error().display(),
            "database worker initialization failed: database path has no parent directory");
}

TEST_F(ProductDatabaseTest, MigrationRunnerEdgeCases) {
  // A file at version 7 gets 8 and 9 only; stale outbox rows go, current ones stay.
  {
    auto c = Connection::open(db_path());
    ASSERT_TRUE(c);
    ASSERT_TRUE(run_migrations(*c, product_migrations().first(7)));
    ASSERT_TRUE(c->exec(
        "INSERT INTO outbox(operation_id,aggregate_kind,aggregate_id,event_type,envelope_json,"
        "created_at_ms) VALUES (zeroblob(16),'knowledge_node',zeroblob(16),'x','{\"event\":1}',0),"
        "(randomblob(16),'knowledge_node',zeroblob(16),'x','{\"schema_version\":1}',0)"));
    ASSERT_TRUE(run_migrations(*c, product_migrations()));
    EXPECT_EQ(*c->pragma_integer("user_version"), 0);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM schema_migrations"), 9);

  // An extra version 10 is ignored; a renamed version stops the run.
  {
    auto c = Connection::open(db_path());
    ASSERT_TRUE(c->exec("INSERT INTO schema_migrations VALUES (10, 'future', 0)"));
  }
  EXPECT_TRUE(ProductDatabase::open(db_path(), options()));
  {
    // The dropped database's writer thread may still be closing the file.
    auto c = Connection::open(db_path());
    ASSERT_TRUE(c->set_busy_timeout(std::chrono::seconds(5)));
    ASSERT_TRUE(c->exec("UPDATE schema_migrations SET name='other' WHERE version=3"));
  }
  auto db = ProductDatabase::open(db_path(), options());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().display(),
            "database worker initialization failed: migration 3 name mismatch: expected "
            "sync_schema, found other");
}

TEST_F(ProductDatabaseTest, FailingScriptRollsBackItsMigration) {
  auto c = Connection::open(db_path());
  ASSERT_TRUE(c);
  const ProductMigration list[] = {{1, "one", "CREATE TABLE a(x INTEGER);"},
                                   {2, "two", "CREATE TABLE b(x INTEGER); CREATE TABLE a(y);"}};
  auto r = run_migrations(*c, list);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "migration 2 (two) failed: table a already exists");
  auto stmt = c->prepare("SELECT COUNT(*) FROM sqlite_master WHERE name='b'");
  ASSERT_TRUE(stmt->step());
  EXPECT_EQ(stmt->column_int64(0), 0);
}

TEST_F(ProductDatabaseTest, SchemaConstraints) {
  bootstrap();
  auto c = peek();
  ASSERT_TRUE(c.set_pragma("foreign_keys", "ON"));
  struct Case {
    const char* sql;
    const char* error;
  };
  const std::string folder = "INSERT INTO knowledge_nodes VALUES (x'0000000000000000000000000000f001',"
                             " x'00000000000000000000000000000001', x'00000000000000000000000000000002',"
                             " NULL, 'folder', 'F', NULL, '11111111111111111111111111111111',"
                             " x'00000000000000000000000000000003', 0, 0, 0, NULL)";
  ASSERT_TRUE(c.exec(folder));
  const Case cases[] = {
      {"INSERT INTO documents(node_id,content_id) VALUES (x'0000000000000000000000000000f001', randomblob(16))",
       "document subtype requires a document knowledge node"},
      {"INSERT INTO documents(node_id,content_id) VALUES (randomblob(16), randomblob(16))",
       "document subtype requires a document knowledge node"},
      {"INSERT INTO knowledge_nodes VALUES (randomblob(16), x'00000000000000000000000000000001',"
       " x'00000000000000000000000000000002', NULL, 'folder', 'G', NULL,"
       " '55555555555555555555555555555555', x'00000000000000000000000000000003', 0, 0, 0, 1)",
       "UNIQUE constraint failed: knowledge_nodes.knowledge_base_id, knowledge_nodes.order_key"},
      {"INSERT INTO workspace_members VALUES (x'00000000000000000000000000000001', "
       "x'00000000000000000000000000000009', 'owner', 0)",
       "UNIQUE constraint failed: workspace_members.workspace_id"},
  };
  for (const Case& k : cases) {
    auto r = c.exec(k.sql);
    ASSERT_FALSE(r) << k.sql;
    EXPECT_EQ(platform::sqlite::display(r.error()), k.error);
  }
  // A document tag naming a node of another workspace crosses the boundary.
  ASSERT_TRUE(c.exec("INSERT INTO accounts VALUES (x'00000000000000000000000000000009','b@x','B',NULL,0,0,0);"
                     "INSERT INTO workspaces(id,name,owner_account_id,version,created_at_ms,updated_at_ms) "
                     "VALUES (x'000000000000000000000000000000aa','W2',x'00000000000000000000000000000009',0,0,0);"
                     "INSERT INTO tags(id,workspace_id,name,color,version) VALUES "
                     "(x'000000000000000000000000000000bb', x'000000000000000000000000000000aa','t',0,0)"));
  auto r = c.exec("INSERT INTO document_tags VALUES (x'000000000000000000000000000000aa',"
                  " x'00000000000000000000000000000001', x'000000000000000000000000000000bb', 0)");
  ASSERT_FALSE(r);
  EXPECT_EQ(platform::sqlite::display(r.error()), "document tag crosses workspace boundary");
}

TEST_F(ProductDatabaseTest, JobsRunInOrderAndSeeEarlierCommits) {
  bootstrap();
  const ProductDatabase& db = store().database();
  auto insert = db.call<std::int64_t>([](WriterContext& ctx) {
    return ctx.db.execute("INSERT INTO app_meta VALUES ('k','v')");
  });
  auto read = db.call<std::int64_t>([](WriterContext& ctx) -> std::expected<std::int64_t, DatabaseWorkerError> {
    PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT COUNT(*) FROM app_meta"));
    PLATFORM_TRY_VOID(stmt.step());
    return stmt.column_int64(0);
  });
  EXPECT_EQ(*run(std::move(insert)), 1);
  EXPECT_EQ(*run(std::move(read)), 1);
}

TEST_F(ProductDatabaseTest, FailedJobLeavesNoPartialRows) {
  bootstrap();
  auto r = run(store().database().call<int>([](WriterContext& ctx) -> std::expected<int, DatabaseWorkerError> {
    PLATFORM_TRY(auto tx, platform::sqlite::Transaction::begin(ctx.db));
    PLATFORM_TRY_VOID(ctx.db.execute("INSERT INTO app_meta VALUES ('a','1')"));
    return refuse("half-way");
  }));
  EXPECT_EQ(r.error().display(), "database worker initialization failed: half-way");
  EXPECT_EQ(count("SELECT COUNT(*) FROM app_meta"), 0);
  EXPECT_TRUE(run(store().load_workspace_tree()));
}

TEST_F(ProductDatabaseTest, FullQueueMakesCallersWaitNotFail) {
  bootstrap();
  const ProductDatabase& db = store().database();
  std::atomic<bool> release{false};
  auto rt = pa::Runtime::create({.thread_name = "pdb-test", .worker_threads = 2});
  ASSERT_TRUE(rt);
  // The first job holds the writer; 64 more fill the queue; the 66th waits.
  std::vector<pa::JoinHandle<std::expected<int, DatabaseWorkerError>>> handles;
  for (int i = 0; i < 66; ++i) {
    handles.push_back(pa::spawn(**rt, db.call<int>([&release, i](WriterContext&) -> std::expected<int, DatabaseWorkerError> {
      while (i == 0 && !release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return i;
    })));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  for (int i = 0; i < 66; ++i) EXPECT_EQ(**handles[i].join_blocking(), i);
}

TEST_F(ProductDatabaseTest, AbandonedOperationRunsNothing) {
  bootstrap();
  const ProductDatabase& db = store().database();
  std::atomic<bool> release{false};
  std::atomic<bool> ran{false};
  auto rt = pa::Runtime::create({.thread_name = "pdb-test", .worker_threads = 1});
  auto blocker = pa::spawn(**rt, db.call<int>([&](WriterContext&) -> std::expected<int, DatabaseWorkerError> {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }));
  auto abandoned = pa::spawn(**rt, db.call<int>([&](WriterContext&) -> std::expected<int, DatabaseWorkerError> {
    ran = true;
    return 1;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  abandoned.abort();
  EXPECT_FALSE(abandoned.join_blocking());
  release = true;
  EXPECT_TRUE(blocker.join_blocking());
  EXPECT_TRUE(run(db.call<int>([](WriterContext&) -> std::expected<int, DatabaseWorkerError> { return 2; })));
  EXPECT_FALSE(ran.load());
}

TEST_F(ProductDatabaseTest, StoppedWriterAnswersWorkerStopped) {
  bootstrap();
  auto broken = run(store().database().call<int>(
      [](WriterContext&) -> std::expected<int, DatabaseWorkerError> { throw std::logic_error("broken"); }));
  EXPECT_EQ(broken.error().display(), "database worker stopped unexpectedly");
  EXPECT_EQ(error_text(run(store().load_workspace_tree())),
            "storage failure: database worker stopped unexpectedly");
}

}  // namespace
}  // namespace brelo::storage_sqlite
