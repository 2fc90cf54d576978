// 100,000 inserts in one transaction: the platform::sqlite layer against the
// raw C interface, in the same binary, on the same kind of file with the same
// pragmas. Each iteration starts from a new database file; opening, the
// pragmas, the schema and removing the file are outside the timed part.
//
// Run: build-*/bench/sqlite_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/transaction.h"

namespace {

using platform::sqlite::Connection;
using platform::sqlite::OpenFlags;
using platform::sqlite::Statement;
using platform::sqlite::Transaction;

constexpr int kRows = 100'000;

constexpr const char* kSetup =
    "PRAGMA foreign_keys=ON;"
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA cache_size=-1024;"
    "CREATE TABLE items(id INTEGER PRIMARY KEY, uid BLOB NOT NULL, name TEXT NOT NULL, "
    "                   size INTEGER NOT NULL, score REAL) STRICT;";
constexpr const char* kInsert = "INSERT INTO items(id, uid, name, size, score) VALUES (?1, ?2, ?3, ?4, ?5)";

struct Row {
  std::int64_t id;
  std::array<std::uint8_t, 16> uid;
  std::string name;
  std::int64_t size;
  double score;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> data = [] {
    std::vector<Row> out;
    out.reserve(kRows);
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < kRows; ++i) {
      Row r;
      r.id = i + 1;
      for (auto& b : r.uid) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        b = static_cast<std::uint8_t>(x);
      }
      r.name = "document " + std::to_string(x % 1000000);
      r.size = static_cast<std::int64_t>(x % 100000);
      r.score = static_cast<double>(x % 1000) / 7.0;
      out.push_back(std::move(r));
    }
    return out;
  }();
  return data;
}

class BenchFile {
 public:
  BenchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brelo-sqlite-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~BenchFile() { std::filesystem::remove_all(dir_); }
  std::string path() const { return (dir_ / "bench.sqlite3").string(); }
  void remove() const {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path() + suffix);
  }

 private:
  std::filesystem::path dir_;
};

void BM_InsertRaw(benchmark::State& state) {
  const auto& data = rows();
  BenchFile file;
  for (auto _ : state) {
    state.PauseTiming();
    file.remove();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kSetup, nullptr, nullptr, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    state.ResumeTiming();

    sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, kInsert, -1, 0, &stmt, nullptr);
    for (const Row& r : data) {
      sqlite3_bind_int64(stmt, 1, r.id);
      sqlite3_bind_blob64(stmt, 2, r.uid.data(), r.uid.size(), SQLITE_TRANSIENT);
      sqlite3_bind_text64(stmt, 3, r.name.data(), r.name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      sqlite3_bind_int64(stmt, 4, r.size);
      sqlite3_bind_double(stmt, 5, r.score);
      if (sqlite3_step(stmt) != SQLITE_DONE) {
        state.SkipWithError(sqlite3_errmsg(db));
        break;
      }
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));

    state.PauseTiming();
    sqlite3_close_v2(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertLayer(benchmark::State& state) {
  const auto& data = rows();
  BenchFile file;
  for (auto _ : state) {
    state.PauseTiming();
    file.remove();
    auto db = Connection::open(file.path(), OpenFlags::ReadWrite | OpenFlags::Create | OpenFlags::NoMutex);
    if (!db || !db->exec(kSetup)) {
      state.SkipWithError("open or setup failed");
      break;
    }
    state.ResumeTiming();

    auto tx = Transaction::begin(*db);
    auto stmt = db->prepare(kInsert);
    if (!tx || !stmt) {
      state.SkipWithError("begin or prepare failed");
      break;
    }
    for (const Row& r : data) {
      auto bound = stmt->bind_all(r.id, r.uid, r.name, r.size, r.score);
      auto done = stmt->execute();
      if (!bound || !done) {
        state.SkipWithError("insert failed");
        break;
      }
    }
    if (!tx->commit()) state.SkipWithError("commit failed");

    state.PauseTiming();
    *stmt = Statement();
    (void)db->close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
