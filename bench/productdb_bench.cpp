// Product database benchmarks. Each operation runs through the writer thread
// and is paired with a baseline that runs the same statements raw on SQLite
// (one connection, same pragmas, same file layout) in this binary.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "brelo/storage_sqlite/migrations.h"
#include "brelo/storage_sqlite/node_rows.h"
#include "brelo/storage_sqlite/product_operations.h"
#include "brelo/storage_sqlite/product_store.h"
#include "brelo/storage_sqlite/snapshot_import.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"
#include "platform/sqlite/connection.h"
#include "platform/sqlite/transaction.h"

namespace {

namespace pa = platform::async;
namespace ss = brelo::storage_sqlite;
using brelo::core::KnowledgeNodeId;
using platform::sqlite::Connection;
using platform::sqlite::StepResult;

struct TempDir {
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("brelo-pdb-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;  // the writer thread may still be closing its files
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

template <class T>
T must(T value) {
  if (!value) {
    std::fprintf(stderr, "benchmark setup failed\n");
    std::abort();
  }
  return value;
}

// A bootstrapped database and its store.
struct Fixture {
  TempDir dir;
  std::unique_ptr<ss::ProductStore> store;
  std::filesystem::path file() const { return dir.path / "brelo-product.sqlite3"; }
  Fixture() {
    auto db = must(ss::ProductDatabase::open(file()));
    store = std::make_unique<ss::ProductStore>(std::move(*db));
    must(pa::block_on(ss::bootstrap_product_tree(*store, "Bench", std::nullopt)));
  }
};

Connection raw_connection(const std::filesystem::path& file) {
  auto c = must(Connection::open(file, platform::sqlite::OpenFlags::ReadWrite |
                                           platform::sqlite::OpenFlags::Create |
                                           platform::sqlite::OpenFlags::NoMutex));
  must(c->set_busy_timeout(std::chrono::milliseconds(5000)));
  must(c->set_pragma("foreign_keys", "ON"));
  must(c->set_pragma("journal_mode", "WAL"));
  must(c->set_pragma("synchronous", "NORMAL"));
  must(c->set_pragma("cache_size", -1024));
  return std::move(*c);
}

std::string key_text(unsigned __int128 v) { return brelo::core::OrderKey(v).text(); }

// Inserts `n` folders under `parent` (or at the root); ids from `first`.
void seed_nodes(Connection& c, std::optional<KnowledgeNodeId> parent, int n, unsigned __int128 first) {
  auto tx = must(platform::sqlite::Transaction::begin(c));
  auto keys = brelo::core::evenly_spaced_order_keys(static_cast<std::size_t>(n) + 2);
  for (int i = 0; i < n; ++i) {
    auto stmt = must(c.prepare_cached(
        "INSERT INTO knowledge_nodes(id,workspace_id,knowledge_base_id,parent_id,kind,name,order_key,"
        "created_by,version,created_at_ms,updated_at_ms) VALUES (?1,?2,?3,?4,'folder',?5,?6,?7,0,0,0)"));
    std::optional<KnowledgeNodeId::Bytes> p;
    if (parent) p = parent->bytes();
    must((*stmt)->bind_all(KnowledgeNodeId::from_u128(first + static_cast<unsigned>(i)).bytes(),
                           brelo::core::kFirstWorkspaceId.bytes(), brelo::core::kFirstKnowledgeBaseId.bytes(),
                           p, "node " + std::to_string(i), keys[static_cast<std::size_t>(i) + 1].text(),
                           brelo::core::kLocalAccountId.bytes()));
    must((*stmt)->execute());
  }
  must(tx->commit());
}

void step_all(Connection& c, std::string_view sql, const auto&... args) {
  auto stmt = must(c.prepare_cached(sql));
  must((*stmt)->bind_all(args...));
  while (*must((*stmt)->step()) == StepResult::Row) {
    for (int i = 0; i < (*stmt)->column_count(); ++i) benchmark::DoNotOptimize((*stmt)->column_blob(i).data());
  }
}

const auto kWs = brelo::core::kFirstWorkspaceId;
const auto kKb = brelo::core::kFirstKnowledgeBaseId;

// ---- creating a document in a knowledge base of 10,000 nodes -----------------

void BM_CreateDocument10k(benchmark::State& state) {
  Fixture f;
  {
    auto c = raw_connection(f.file());
    seed_nodes(c, std::nullopt, 10'000, 0x10000);
  }
  int i = 0;
  for (auto _ : state) {
    auto tree = pa::block_on(f.store->create_document(std::nullopt, "doc " + std::to_string(i++)));
    if (!tree) state.SkipWithError(tree.error().display().c_str());
  }
}
BENCHMARK(BM_CreateDocument10k)->Unit(benchmark::kMillisecond);

void BM_CreateDocument10k_RawSqlite(benchmark::State& state) {
  Fixture f;
  auto c = raw_connection(f.file());
  seed_nodes(c, std::nullopt, 10'000, 0x10000);
  unsigned __int128 next = 0x100000;
  unsigned __int128 last_key = brelo::core::evenly_spaced_order_keys(10'002)[10'000].value();
  for (auto _ : state) {
    auto tx = must(platform::sqlite::Transaction::begin(c));
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    const auto id = KnowledgeNodeId::from_u128(next++);
    const auto content = platform::base::Uuid::from_u128(next++);
    const auto op = platform::base::Uuid::from_u128(next++);
    last_key += static_cast<unsigned __int128>(1) << 64;
    const std::string key = key_text(last_key);
    step_all(c, "SELECT EXISTS(SELECT 1 FROM knowledge_nodes WHERE workspace_id=?1 AND knowledge_base_id=?2 AND parent_id IS NULL AND order_key=?3)",
             kWs.bytes(), kKb.bytes(), key);
    must(c.execute("INSERT INTO knowledge_nodes(id,workspace_id,knowledge_base_id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,deleted_at_ms,icon_json) VALUES (?1,?2,?3,NULL,'document','doc',?4,?5,0,1,1,NULL,NULL)",
                   id.bytes(), kWs.bytes(), kKb.bytes(), key, brelo::core::kLocalAccountId.bytes()));
    must(c.execute("INSERT INTO documents(node_id,content_id,content_version) VALUES (?1,?2,0)", id.bytes(), content.bytes()));
    must(c.execute("INSERT INTO editor_documents(content_id,schema_version,created_at_ms,updated_at_ms) VALUES (?1,1,1,1)", content.bytes()));
    step_all(c, "SELECT device_id FROM sync_device_state WHERE workspace_id=?1", kWs.bytes());
    must(c.execute("INSERT INTO metadata_aggregate_clocks(aggregate_id,aggregate_version,hlc_physical_ms,hlc_logical,hlc_device_id,operation_id) VALUES (?1,0,1,0,?2,?3) ON CONFLICT(aggregate_id) DO UPDATE SET operation_id=excluded.operation_id",
                   id.bytes(), op.bytes(), op.bytes()));
    must(c.execute("INSERT INTO knowledge_node_sync_order(node_id,declared_order_key,tie_breaker) VALUES (?1,?2,?3) ON CONFLICT(node_id) DO UPDATE SET declared_order_key=excluded.declared_order_key",
                   id.bytes(), key, op.bytes()));
    must(c.execute("INSERT INTO outbox(operation_id,workspace_id,aggregate_kind,aggregate_id,event_type,envelope_json,created_at_ms) VALUES (?1,?2,'knowledge_node',?3,'document_created','{\"schema_version\":1}',1)",
                   op.bytes(), kWs.bytes(), id.bytes()));
    must(tx->commit());
    step_all(c, "SELECT name, icon_json FROM workspaces WHERE id=?1 AND deleted_at_ms IS NULL", kWs.bytes());
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    step_all(c, "SELECT d.node_id,d.content_id FROM documents d JOIN knowledge_nodes n ON n.id=d.node_id WHERE n.workspace_id=?1 AND n.knowledge_base_id=?2 AND n.deleted_at_ms IS NULL",
             kWs.bytes(), kKb.bytes());
  }
}
BENCHMARK(BM_CreateDocument10k_RawSqlite)->Unit(benchmark::kMillisecond);

// ---- a job round trip through the writer thread, 64 in flight ----------------

constexpr int kStreams = 64;
constexpr int kJobsPerStream = 200;

pa::Task<int> job_stream(ss::ProductDatabase db) {
  int done = 0;
  for (int i = 0; i < kJobsPerStream; ++i) {
    auto r = co_await db.call<std::int64_t>([](ss::WriterContext& ctx) -> std::expected<std::int64_t, ss::DatabaseWorkerError> {
      PLATFORM_TRY(auto stmt, ctx.db.prepare_cached("SELECT 1"));
      PLATFORM_TRY_VOID(stmt->step());
      return stmt->column_int64(0);
    });
    if (r) ++done;
  }
  co_return done;
}

void BM_JobRoundTrip64InFlight(benchmark::State& state) {
  Fixture f;
  auto rt = must(pa::Runtime::create({.thread_name = "bench-io", .worker_threads = 2}));
  for (auto _ : state) {
    std::vector<pa::JoinHandle<int>> handles;
    for (int s = 0; s < kStreams; ++s) handles.push_back(pa::spawn(**rt, job_stream(f.store->database())));
    for (auto& h : handles) benchmark::DoNotOptimize(h.join_blocking());
  }
  state.SetItemsProcessed(state.iterations() * kStreams * kJobsPerStream);
}
BENCHMARK(BM_JobRoundTrip64InFlight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JobRoundTrip64InFlight_RawSqlite(benchmark::State& state) {
  Fixture f;
  auto c = raw_connection(f.file());
  for (auto _ : state) {
    for (int i = 0; i < kStreams * kJobsPerStream; ++i) {
      auto stmt = must(c.prepare_cached("SELECT 1"));
      must((*stmt)->step());
      benchmark::DoNotOptimize((*stmt)->column_int64(0));
    }
  }
  state.SetItemsProcessed(state.iterations() * kStreams * kJobsPerStream);
}
BENCHMARK(BM_JobRoundTrip64InFlight_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- moving in a folder of 10,000 children -----------------------------------

const KnowledgeNodeId kBigFolder = KnowledgeNodeId::from_u128(0xF0000);

void seed_folder(Connection& c, int children) {
  must(c.execute("INSERT INTO knowledge_nodes(id,workspace_id,knowledge_base_id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms) VALUES (?1,?2,?3,NULL,'folder','big','11111111111111111111111111111111',?4,0,0,0)",
                 kBigFolder.bytes(), kWs.bytes(), kKb.bytes(), brelo::core::kLocalAccountId.bytes()));
  seed_nodes(c, kBigFolder, children, 0x10000);
}

void BM_MoveIn10kFolder(benchmark::State& state) {
  Fixture f;
  {
    auto c = raw_connection(f.file());
    seed_folder(c, 10'000);
  }
  const auto first = KnowledgeNodeId::from_u128(0x10000);
  const auto last = KnowledgeNodeId::from_u128(0x10000 + 9'999);
  bool flip = false;
  for (auto _ : state) {
    auto r = pa::block_on(flip ? f.store->move_node(first, last, ss::NodeDropPlacement::After)
                               : f.store->move_node(last, first, ss::NodeDropPlacement::Before));
    flip = !flip;
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
}
BENCHMARK(BM_MoveIn10kFolder)->Unit(benchmark::kMillisecond);

void BM_MoveIn10kFolder_RawSqlite(benchmark::State& state) {
  Fixture f;
  auto c = raw_connection(f.file());
  seed_folder(c, 10'000);
  const int n = 10'000;
  auto keys = brelo::core::evenly_spaced_order_keys(n);
  int round = 0;
  for (auto _ : state) {
    auto tx = must(platform::sqlite::Transaction::begin(c));
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    step_all(c, "SELECT order_key FROM knowledge_nodes WHERE workspace_id=?1 AND knowledge_base_id=?2 AND parent_id=?3 AND deleted_at_ms IS NOT NULL",
             kWs.bytes(), kKb.bytes(), kBigFolder.bytes());
    const std::string prefix = "tmp-" + std::to_string(round++) + "-";
    for (int p = 0; p < n; ++p) {
      auto stmt = must(c.prepare_cached("UPDATE knowledge_nodes SET order_key=?1 WHERE id=?2"));
      must((*stmt)->bind_all(prefix + std::to_string(p), KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(p)).bytes()));
      must((*stmt)->execute());
    }
    for (int p = 0; p < n; ++p) {
      auto stmt = must(c.prepare_cached("UPDATE knowledge_nodes SET order_key=?1 WHERE id=?2"));
      must((*stmt)->bind_all(keys[static_cast<std::size_t>(p)].text(), KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(p)).bytes()));
      must((*stmt)->execute());
    }
    must(tx->commit());
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
  }
}
BENCHMARK(BM_MoveIn10kFolder_RawSqlite)->Unit(benchmark::kMillisecond);

// ---- trashing a 5,000-node subtree --------------------------------------------

void BM_TrashSubtree5k(benchmark::State& state) {
  Fixture f;
  {
    auto c = raw_connection(f.file());
    seed_folder(c, 5'000);
  }
  for (auto _ : state) {
    auto r = pa::block_on(f.store->trash_node(kBigFolder));
    if (!r) state.SkipWithError(r.error().display().c_str());
    state.PauseTiming();
    must(pa::block_on(f.store->restore_node(kBigFolder)));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TrashSubtree5k)->Unit(benchmark::kMillisecond);

void BM_TrashSubtree5k_RawSqlite(benchmark::State& state) {
  Fixture f;
  auto c = raw_connection(f.file());
  seed_folder(c, 5'000);
  std::int64_t now = 1;
  for (auto _ : state) {
    auto tx = must(platform::sqlite::Transaction::begin(c));
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    for (int p = -1; p < 5'000; ++p) {
      const auto id = p < 0 ? kBigFolder : KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(p));
      auto stmt = must(c.prepare_cached("UPDATE knowledge_nodes SET deleted_at_ms=?1,version=?2,updated_at_ms=?3 WHERE id=?4 AND workspace_id=?5 AND knowledge_base_id=?6"));
      must((*stmt)->bind_all(now, 1, now, id.bytes(), kWs.bytes(), kKb.bytes()));
      must((*stmt)->execute());
    }
    must(c.execute("INSERT INTO outbox(operation_id,workspace_id,aggregate_kind,aggregate_id,event_type,envelope_json,created_at_ms) VALUES (randomblob(16),?1,'knowledge_node',?2,'node_trashed','{\"schema_version\":1}',1)",
                   kWs.bytes(), kBigFolder.bytes()));
    must(tx->commit());
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    state.PauseTiming();
    must(c.exec("UPDATE knowledge_nodes SET deleted_at_ms=NULL"));
    ++now;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TrashSubtree5k_RawSqlite)->Unit(benchmark::kMillisecond);

// ---- applying a 10,000-node snapshot ------------------------------------------

// The snapshot of a knowledge base of n nodes: every tenth node a root folder,
// the nine after it documents inside it. `round` goes into every name and
// update time, so snapshots of two rounds differ in every row.
platform::json::Value make_snapshot(int n, int round) {
  platform::json::Value nodes = platform::json::Value::array();
  auto keys = brelo::core::evenly_spaced_order_keys(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    platform::json::Value node = platform::json::Value::object();
    node["id"] = KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i)).text();
    node["workspaceId"] = kWs.text();
    node["knowledgeBaseId"] = kKb.text();
    if (i % 10 == 0) node["parentId"] = nullptr;
    else node["parentId"] = KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i - i % 10)).text();
    node["kind"] = i % 10 == 0 ? "folder" : "document";
    node["name"] = "node " + std::to_string(i) + " r" + std::to_string(round);
    node["icon"] = nullptr;
    node["orderKey"] = keys[static_cast<std::size_t>(i)].text();
    node["createdBy"] = brelo::core::kLocalAccountId.text();
    node["version"] = 1 + round;
    node["createdAt"] = 1;
    node["updatedAt"] = 2 + round;
    node["deletedAt"] = nullptr;
    nodes.push_back(std::move(node));
  }
  platform::json::Value documents = platform::json::Value::array();
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 0) continue;
    platform::json::Value doc = platform::json::Value::object();
    doc["nodeId"] = KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i)).text();
    doc["contentId"] = platform::base::Uuid::from_u128(0x900000 + static_cast<unsigned>(i)).to_string();
    doc["cover"] = nullptr;
    doc["contentVersion"] = 3;
    documents.push_back(std::move(doc));
  }
  platform::json::Value workspace = platform::json::Value::object();
  workspace["id"] = kWs.text();
  workspace["name"] = "Bench";
  workspace["nodes"] = std::move(nodes);
  workspace["documents"] = std::move(documents);
  platform::json::Value root = platform::json::Value::object();
  root["workspace"] = std::move(workspace);
  return root;
}

constexpr int kSnapshotNodes = 10'000;

// Apply takes the snapshot by value (the job owns it on the writer thread);
// the copy is made outside the timed region, as a caller handing over its
// parsed document would move it in.
void apply_rounds(benchmark::State& state, bool change_every_row) {
  Fixture f;
  const platform::json::Value snapshots[2] = {make_snapshot(kSnapshotNodes, 0),
                                              make_snapshot(kSnapshotNodes, 1)};
  must(pa::block_on(ss::apply_workspace_tree_snapshot(*f.store, snapshots[0])));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (change_every_row) ++round;
    platform::json::Value snapshot = snapshots[round % 2];
    state.ResumeTiming();
    auto r = pa::block_on(ss::apply_workspace_tree_snapshot(*f.store, std::move(snapshot)));
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
}

// Same statements raw: read the stored rows, write what differs, commit, read
// the live tree and its bindings back.
void apply_rounds_raw(benchmark::State& state, bool change_every_row) {
  Fixture f;
  auto c = raw_connection(f.file());
  const int n = kSnapshotNodes;
  auto keys = brelo::core::evenly_spaced_order_keys(n);
  must(c.execute("DELETE FROM documents"));
  must(c.execute("DELETE FROM knowledge_nodes"));
  {
    auto tx = must(platform::sqlite::Transaction::begin(c));
    for (int i = 0; i < n; ++i) {
      std::optional<KnowledgeNodeId::Bytes> parent;
      if (i % 10 != 0) parent = KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i - i % 10)).bytes();
      must(c.execute("INSERT INTO knowledge_nodes (id, workspace_id, knowledge_base_id, parent_id, kind, name, icon_json, order_key, created_by, version, created_at_ms, updated_at_ms, deleted_at_ms) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
                     KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i)).bytes(), kWs.bytes(), kKb.bytes(), parent,
                     i % 10 == 0 ? "folder" : "document", "node " + std::to_string(i) + " r0", std::nullopt,
                     keys[static_cast<std::size_t>(i)].text(), brelo::core::kLocalAccountId.bytes(), 1, 1, 2, std::nullopt));
      if (i % 10 != 0) {
        must(c.execute("INSERT INTO documents (node_id, content_id, cover_asset_id, content_version) VALUES (?1,?2,NULL,3)",
                       KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i)).bytes(),
                       platform::base::Uuid::from_u128(0x900000 + static_cast<unsigned>(i)).bytes()));
      }
    }
    must(tx->commit());
  }
  int round = 0;
  for (auto _ : state) {
    if (change_every_row) ++round;
    auto tx = must(platform::sqlite::Transaction::begin(c));
    step_all(c, "SELECT n.id,n.parent_id,n.kind,n.name,n.icon_json,n.order_key,n.created_by,n.version,n.created_at_ms,n.updated_at_ms,n.deleted_at_ms,d.content_id,d.cover_asset_id,d.content_version FROM knowledge_nodes n LEFT JOIN documents d ON d.node_id=n.id WHERE n.workspace_id=?1 AND n.knowledge_base_id=?2",
             kWs.bytes(), kKb.bytes());
    if (change_every_row) {
      const int r = round % 2;
      for (int i = 0; i < n; ++i) {
        auto stmt = must(c.prepare_cached("UPDATE knowledge_nodes SET kind=?2, name=?3, icon_json=?4, created_by=?5, version=?6, created_at_ms=?7, updated_at_ms=?8, deleted_at_ms=?9 WHERE id=?1"));
        must((*stmt)->bind_all(KnowledgeNodeId::from_u128(0x10000 + static_cast<unsigned>(i)).bytes(), i % 10 == 0 ? "folder" : "document",
                               "node " + std::to_string(i) + " r" + std::to_string(r), std::nullopt, brelo::core::kLocalAccountId.bytes(),
                               1 + r, 1, 2 + r, std::nullopt));
        must((*stmt)->execute());
      }
    }
    must(tx->commit());
    step_all(c, "SELECT name, icon_json FROM workspaces WHERE id=?1 AND deleted_at_ms IS NULL", kWs.bytes());
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    step_all(c, "SELECT d.node_id,d.content_id FROM documents d JOIN knowledge_nodes n ON n.id=d.node_id WHERE n.workspace_id=?1 AND n.knowledge_base_id=?2 AND n.deleted_at_ms IS NULL",
             kWs.bytes(), kKb.bytes());
  }
}

// Every row differs from the stored one (names, versions, update times).
void BM_ApplySnapshot10k(benchmark::State& state) { apply_rounds(state, true); }
BENCHMARK(BM_ApplySnapshot10k)->Unit(benchmark::kMillisecond);
void BM_ApplySnapshot10k_RawSqlite(benchmark::State& state) { apply_rounds_raw(state, true); }
BENCHMARK(BM_ApplySnapshot10k_RawSqlite)->Unit(benchmark::kMillisecond);

// The snapshot equals what is stored (a sync that brings nothing new).
void BM_ApplySnapshot10kUnchanged(benchmark::State& state) { apply_rounds(state, false); }
BENCHMARK(BM_ApplySnapshot10kUnchanged)->Unit(benchmark::kMillisecond);
void BM_ApplySnapshot10kUnchanged_RawSqlite(benchmark::State& state) { apply_rounds_raw(state, false); }
BENCHMARK(BM_ApplySnapshot10kUnchanged_RawSqlite)->Unit(benchmark::kMillisecond);

// ---- bootstrap of a fresh database ----------------------------------------------

void BM_BootstrapFresh(benchmark::State& state) {
  TempDir dir;
  int n = 0;
  for (auto _ : state) {
    {
      auto db = must(ss::ProductDatabase::open(dir.path / ("p" + std::to_string(n++) + ".sqlite3")));
      ss::ProductStore store(std::move(*db));
      must(pa::block_on(ss::bootstrap_product_tree(store, "Fresh", std::nullopt)));
    }
  }
}
BENCHMARK(BM_BootstrapFresh)->Unit(benchmark::kMillisecond);

void BM_BootstrapFresh_RawSqlite(benchmark::State& state) {
  TempDir dir;
  int file = 0;
  for (auto _ : state) {
    auto c = raw_connection(dir.path / ("r" + std::to_string(file++) + ".sqlite3"));
    must(ss::run_product_migrations(c));
    auto tx = must(platform::sqlite::Transaction::begin(c));
    must(c.execute("INSERT OR IGNORE INTO accounts(id,email,display_name,version,created_at_ms,updated_at_ms) VALUES (?1,'local@brelo.invalid','Local user',0,0,0)", brelo::core::kLocalAccountId.bytes()));
    must(c.execute("INSERT OR IGNORE INTO workspaces(id,name,owner_account_id,version,created_at_ms,updated_at_ms,icon_json) VALUES (?1,'Fresh',?2,0,0,0,NULL)", kWs.bytes(), brelo::core::kLocalAccountId.bytes()));
    must(c.execute("INSERT OR IGNORE INTO workspace_members(workspace_id,account_id,role,joined_at_ms) VALUES (?1,?2,'owner',0)", kWs.bytes(), brelo::core::kLocalAccountId.bytes()));
    must(c.execute("INSERT OR IGNORE INTO knowledge_bases(id,workspace_id,name,order_key,visibility,version,created_at_ms,updated_at_ms) VALUES (?1,?2,'Notes','80000000000000000000000000000000','workspace',0,0,0)", kKb.bytes(), kWs.bytes()));
    for (int n = 1; n <= 2; ++n) {
      const auto id = KnowledgeNodeId::from_u128(static_cast<unsigned>(n));
      const auto content = platform::base::Uuid::from_u128(100 + static_cast<unsigned>(n));
      must(c.execute("INSERT INTO knowledge_nodes(id,workspace_id,knowledge_base_id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,deleted_at_ms,icon_json) VALUES (?1,?2,?3,NULL,'document','starter',?4,?5,0,0,0,NULL,NULL)",
                     id.bytes(), kWs.bytes(), kKb.bytes(), n == 1 ? "55555555555555555555555555555555" : "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", brelo::core::kLocalAccountId.bytes()));
      must(c.execute("INSERT INTO documents(node_id,content_id,content_version) VALUES (?1,?2,0)", id.bytes(), content.bytes()));
      must(c.execute("INSERT INTO editor_documents(content_id,schema_version,created_at_ms,updated_at_ms) VALUES (?1,1,0,0)", content.bytes()));
    }
    must(tx->commit());
    step_all(c, ss::kLiveNodesSql, kWs.bytes(), kKb.bytes());
    must(c.close());
  }
}
BENCHMARK(BM_BootstrapFresh_RawSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
