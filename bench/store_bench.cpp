// Editor content store benchmarks on a 100,000-block document with 500
// resident payloads and a 100,000-row journal. Each operation is paired with
// a baseline that runs the same rows' statements raw on SQLite in this binary;
// p99 latencies are reported as counters (p99_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/journal.h"
#include "brelo/tovrel_adapter/storage_keys.h"
#include "platform/sqlite/transaction.h"
#include "tovrel/core/edit_transaction_json.h"

namespace {

namespace ta = brelo::tovrel_adapter;
using namespace ta::testing;
using platform::sqlite::Connection;
using platform::sqlite::StepResult;

constexpr std::uint64_t kDoc = 1;
constexpr std::size_t kBlocks = 100'000;
constexpr std::size_t kJournalRows = 100'000;
const ta::LayoutKey kKey = layout_key(3, 800, 2);

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "benchmark step failed: %s\n", text.c_str());
  std::abort();
}
std::string text_of(const ta::StorageError& e) { return ta::display(e); }
std::string text_of(const platform::sqlite::SqliteError& e) { return platform::sqlite::display(e); }

// The value of a result, or the benchmark stops with the error.
template <class T, class E>
T must(std::expected<T, E> v) {
  if (!v) fail(text_of(v.error()));
  if constexpr (!std::is_void_v<T>) return std::move(*v);
}

struct Fixture {
  TempDir dir;
  std::shared_ptr<ta::ContentStore> store;
  std::vector<ta::BlockIndexRecord> records;
  std::uint64_t next_tx = 1;
  std::uint64_t keystroke = 0;

  ta::DocumentSaveRequest save(std::vector<ta::BlockPayloadRecord> payloads, std::vector<ta::EditTransaction> txs) {
    ta::DocumentSaveRequest r;
    r.document_id = kDoc;
    r.structure_version = 1;
    r.layout_key = kKey;
    r.records = records;
    r.payloads = std::move(payloads);
    r.transactions = std::move(txs);
    return r;
  }

  Fixture() {
    store = open_store(dir.file());
    must(store->load_document(load_request(kDoc)));
    records.reserve(kBlocks);
    std::vector<ta::BlockPayloadRecord> payloads;
    for (std::uint64_t i = 1; i <= kBlocks; ++i) {
      records.push_back(make_record(i, 24.0 + static_cast<double>(i % 7)));
      payloads.push_back(make_payload(i, "paragraph text of block " + std::to_string(i)));
    }
    must(store->write_document_structure(save(std::move(payloads), {})));
    // A 100,000-row journal: materialised transactions with outbox rows.
    for (std::size_t done = 0; done < kJournalRows; done += 1000) {
      std::vector<ta::EditTransaction> txs;
      for (int i = 0; i < 1000; ++i) txs.push_back(make_transaction(next_tx++));
      must(store->append_journal(kDoc, txs));
      ta::DocumentSaveRequest r;
      r.document_id = kDoc;
      r.structure_version = 1;
      r.transactions = std::move(txs);
      must(store->write_document_structure(std::move(r)));
    }
    must(store->checkpoint_wal());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void report_p99(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.99))];
}

template <class F>
void timed(benchmark::State& state, F&& f) {
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report_p99(state, ms);
}

// A raw connection with the writer pool's pragmas.
Connection raw_connection() {
  auto c = must(Connection::open(fixture().dir.file()));
  must(c.exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; "
              "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -1024;"));
  return c;
}

// --- journal append: one transaction ---
void BM_JournalAppend(benchmark::State& state) {
  auto& f = fixture();
  timed(state, [&] {
    auto tx = make_transaction(f.next_tx++);
    benchmark::DoNotOptimize(must(f.store->append_journal(kDoc, std::span<const ta::EditTransaction>(&tx, 1))));
  });
}
BENCHMARK(BM_JournalAppend)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_JournalAppendRawSqlite(benchmark::State& state) {
  auto& f = fixture();
  auto c = raw_connection();
  const auto doc = ta::document_key(kDoc);
  timed(state, [&] {
    auto tx = make_transaction(f.next_tx++);
    auto text = ta::operation_envelope_text(tx);
    auto t = must(platform::sqlite::Transaction::begin(c));
    must(ta::find_journal_row(c, doc, tx.id));
    must(ta::insert_journal_row(c, doc, tx, text, 1));
    must(t.commit());
  });
}
BENCHMARK(BM_JournalAppendRawSqlite)->Iterations(300)->Unit(benchmark::kMillisecond);

// --- keystroke save: one payload changed, with its transaction (heights as they were) ---
void keystroke(benchmark::State& state, bool height_changes) {
  auto& f = fixture();
  timed(state, [&] {
    const std::uint64_t block = 1 + (f.keystroke * 7919) % kBlocks;
    ++f.keystroke;
    if (height_changes) f.records[block - 1].layout_meta.measured_height = 20.0 + static_cast<double>(f.keystroke % 9);
    auto tx = make_transaction(f.next_tx++);
    must(f.store->append_journal(kDoc, std::span<const ta::EditTransaction>(&tx, 1)));
    must(f.store->write_document_structure(
        f.save({make_payload(block, "typed " + std::to_string(f.keystroke), f.keystroke + 10)}, {tx})));
  });
}
void BM_KeystrokeSave(benchmark::State& state) { keystroke(state, false); }
BENCHMARK(BM_KeystrokeSave)->Iterations(200)->Unit(benchmark::kMillisecond);
// A keystroke that also re-measures its block: the index snapshot row, which
// holds every block's heights, is rewritten.
void BM_KeystrokeSaveWithHeightChange(benchmark::State& state) { keystroke(state, true); }
BENCHMARK(BM_KeystrokeSaveWithHeightChange)->Iterations(30)->Unit(benchmark::kMillisecond);

// The same rows written raw: the changed block and layout row, the payload,
// the journal row, the outbox row and the materialised transaction.
void BM_KeystrokeSaveRawSqlite(benchmark::State& state) {
  auto& f = fixture();
  auto c = raw_connection();
  const auto doc = ta::document_key(kDoc);
  timed(state, [&] {
    const std::uint64_t block = 1 + (f.keystroke++ * 7919) % kBlocks;
    auto tx = make_transaction(f.next_tx++);
    auto text = ta::operation_envelope_text(tx);
    auto t = must(platform::sqlite::Transaction::begin(c));
    must(c.execute("UPDATE blocks SET measured_height = ?, updated_at = ? WHERE document_id = ? AND id = ?", 21.0, 1,
                   doc, ta::block_key(block)));
    must(c.execute("UPDATE block_layout SET measured_height = ?, updated_at = ? WHERE document_id = ? AND block_id = ?",
                   21.0, 1, doc, ta::block_key(block)));
    must(c.execute("UPDATE block_payloads SET payload_json = ?, plain_text = ?, content_version = ?, updated_at = ? "
                   "WHERE document_id = ? AND block_id = ?",
                   std::string("{\"RichText\":{\"spans\":[{\"text\":\"typed\",\"marks\":[]}]}}"), "typed",
                   f.keystroke, 1, doc, ta::block_key(block)));
    auto id = must(ta::insert_journal_row(c, doc, tx, text, 1));
    must(c.execute("INSERT INTO sync_outbox (journal_id, document_id, updated_at) VALUES (?, ?, ?)", id, doc, 1));
    must(c.execute("INSERT OR REPLACE INTO edit_transactions VALUES (?, ?, ?, 1, 1)", doc, std::to_string(tx.id),
                   tovrel::core::edit_transaction_to_json(tx)));
    must(t.commit());
  });
}
BENCHMARK(BM_KeystrokeSaveRawSqlite)->Iterations(200)->Unit(benchmark::kMillisecond);

// --- loading with a valid snapshot and 500 resident payloads ---
void BM_LoadWithSnapshot(benchmark::State& state) {
  auto& f = fixture();
  timed(state, [&] {
    auto doc = must(f.store->load_document(
        load_request(kDoc, 500, 2, kKey)));
    if (!doc.from_snapshot) std::abort();
    benchmark::DoNotOptimize(doc);
  });
}
BENCHMARK(BM_LoadWithSnapshot)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LoadWithSnapshotRawSqlite(benchmark::State& state) {
  auto c = raw_connection();
  const auto doc = ta::document_key(kDoc);
  timed(state, [&] {
    std::size_t bytes = 0;
    auto s = must(c.prepare("SELECT snapshot_json FROM document_index_snapshot WHERE document_id = ?"));
    must(s.bind(1, doc));
    while (*s.step() == StepResult::Row) bytes += s.column_text(0).size();
    auto l = must(c.prepare("SELECT block_id, estimated_height, measured_height FROM block_layout WHERE document_id = ?"));
    must(l.bind(1, doc));
    while (*l.step() == StepResult::Row) bytes += 1;
    auto p = must(c.prepare("SELECT payload_json FROM block_payloads WHERE document_id = ? LIMIT 500"));
    must(p.bind(1, doc));
    while (*p.step() == StepResult::Row) bytes += p.column_text(0).size();
    benchmark::DoNotOptimize(bytes);
  });
}
BENCHMARK(BM_LoadWithSnapshotRawSqlite)->Iterations(20)->Unit(benchmark::kMillisecond);

// --- pruning with 100,000 outbox rows ---
void BM_PruneJournal(benchmark::State& state) {
  auto& f = fixture();
  timed(state, [&] { benchmark::DoNotOptimize(must(f.store->prune_journal(kDoc, f.next_tx + 1'000'000))); });
}
BENCHMARK(BM_PruneJournal)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_PruneJournalRawSqlite(benchmark::State& state) {
  auto c = raw_connection();
  timed(state, [&] {
    benchmark::DoNotOptimize(must(c.execute(
        "DELETE FROM operation_journal WHERE document_id = ? AND id <= ? AND NOT EXISTS (SELECT 1 FROM sync_outbox "
        "WHERE sync_outbox.journal_id = operation_journal.id)",
        ta::document_key(kDoc), std::int64_t{9'000'000'000})));
  });
}
BENCHMARK(BM_PruneJournalRawSqlite)->Iterations(50)->Unit(benchmark::kMillisecond);

// --- recovery replay: reading and decoding 1,000 pending transactions ---
constexpr std::uint64_t kRecoveryDoc = 2;
void ensure_pending() {
  static bool done = [] {
    auto& f = fixture();
    std::vector<ta::EditTransaction> txs;
    for (int i = 0; i < 1000; ++i) txs.push_back(make_transaction(50'000'000 + i));
    must(f.store->append_journal(kRecoveryDoc, txs));
    return true;
  }();
  (void)done;
}

void BM_RecoveryReplay1000(benchmark::State& state) {
  auto& f = fixture();
  ensure_pending();
  timed(state, [&] {
    auto pending = must(f.store->load_pending_journal(kRecoveryDoc));
    std::size_t n = 0;
    for (const auto& e : pending) n += tovrel::core::decode_stored_transaction(e.envelope).has_value();
    if (n != 1000) std::abort();
  });
}
BENCHMARK(BM_RecoveryReplay1000)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_RecoveryReplay1000RawSqlite(benchmark::State& state) {
  ensure_pending();
  auto c = raw_connection();
  timed(state, [&] {
    auto s = must(c.prepare(
        "SELECT journal.id, journal.transaction_id, journal.envelope_json FROM operation_journal AS journal LEFT JOIN "
        "edit_transactions AS materialized ON materialized.document_id = journal.document_id AND "
        "materialized.transaction_id = CAST(journal.transaction_id AS TEXT) WHERE journal.document_id = ? AND "
        "materialized.transaction_id IS NULL ORDER BY journal.id ASC"));
    must(s.bind(1, ta::document_key(kRecoveryDoc)));
    std::size_t bytes = 0;
    while (*s.step() == StepResult::Row) bytes += s.column_text(2).size();
    benchmark::DoNotOptimize(bytes);
  });
}
BENCHMARK(BM_RecoveryReplay1000RawSqlite)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
