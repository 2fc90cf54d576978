// Tests of the storage port: the content store's operations as tasks, and
// what a cancelled operation leaves behind.
#include "brelo/tovrel_adapter/storage_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/operation_cancel.h"
#include "platform/async/cancel.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"

namespace brelo::tovrel_adapter {
namespace {

namespace pa = platform::async;
using namespace testing;
using namespace std::chrono_literals;

std::int64_t journal_rows(ContentStore& s) {
  auto conn = s.writer_pool().acquire();
  auto st = (*conn)->prepare("SELECT COUNT(*) FROM operation_journal");
  EXPECT_TRUE(st->step().has_value());
  return st->column_int64(0);
}

// Everything a write can hold is free again: the writer lock can be taken at
// once and every writer-pool connection is idle, outside a transaction.
void expect_all_released(ContentStore& s) {
  auto lock = s.writer_lock();
  lock.timeout = 0ns;
  EXPECT_TRUE(acquire_writer_lock(lock).has_value()) << "writer lock still held";
  std::vector<PooledConnection> conns;
  for (std::uint32_t i = 0; i < s.config().max_connections; ++i) {
    auto c = s.writer_pool().acquire();
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE((*c)->is_autocommit()) << "connection returned inside a transaction";
    conns.push_back(std::move(*c));
  }
}

class StorageBackendTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::shared_ptr<ContentStore> store_ = open_store(dir_.file());
  std::unique_ptr<pa::Runtime> rt_ = *pa::Runtime::create({.thread_name = "store-test", .worker_threads = 2});
  StorageBackendPtr backend_ = make_content_store_backend(store_, rt_->blocking_pool());

  template <class T>
  T run(pa::Task<T> task) {
    auto r = pa::spawn(*rt_, std::move(task)).join_blocking();
    EXPECT_TRUE(r.has_value());
    return std::move(*r);
  }
};

// Each task is made in its own statement and then awaited: arguments built
// inside a co_await expression are destroyed twice by GCC 12.
pa::Task<StorageResult<std::uint64_t>> open_save_and_prune(StorageBackendPtr backend) {
  auto loading = backend->load_document(load_request(7));
  auto loaded = co_await std::move(loading);
  if (!loaded) co_return std::unexpected(loaded.error());
  std::vector<EditTransaction> txs = {make_transaction(loaded->next_transaction_id)};
  auto appending = backend->append_journal(7, txs);
  auto appended = co_await std::move(appending);
  if (!appended) co_return std::unexpected(appended.error());
  auto reading = backend->load_pending_journal(7);
  auto pending = co_await std::move(reading);
  if (!pending || pending->size() != 1) co_return std::unexpected(StorageError::corrupt("pending"));
  DocumentSaveRequest save;
  save.document_id = 7;
  save.structure_version = 2;
  save.records = loaded->records;
  save.payloads = loaded->payloads;
  save.transactions = txs;
  auto saving = backend->write_document_structure(std::move(save));
  auto saved = co_await std::move(saving);
  if (!saved) co_return std::unexpected(saved.error());
  auto pruning = backend->prune_journal(7, static_cast<std::uint64_t>(*appended->last_journal_id));
  auto pruned = co_await std::move(pruning);
  if (!pruned) co_return std::unexpected(pruned.error());
  auto flushing = backend->checkpoint_wal();
  auto flushed = co_await std::move(flushing);
  if (!flushed) co_return std::unexpected(flushed.error());
  auto trimming = backend->trim_undo_blobs(7, 100);
  auto trimmed = co_await std::move(trimming);
  if (!trimmed) co_return std::unexpected(trimmed.error());
  co_return *pruned;
}

TEST_F(StorageBackendTest, TheSessionsOpenSaveFlushSequenceRunsAsTasks) {
  EXPECT_EQ(backend_->backend_kind(), StorageBackendKind::Local);
  EXPECT_TRUE(backend_->capabilities().journal);
  auto r = run(open_save_and_prune(backend_));
  ASSERT_TRUE(r.has_value()) << display(r.error());
  EXPECT_EQ(*r, 0u);  // the sync outbox still refers to the journal row
  auto pending = run(backend_->load_pending_journal(7));
  ASSERT_TRUE(pending.has_value());
  EXPECT_TRUE(pending->empty());
}

TEST_F(StorageBackendTest, UndoBlobsAndCheckpointsThroughThePort) {
  ASSERT_TRUE(run(backend_->load_document(load_request(3))).has_value());  // bootstraps block 1
  auto handle = run(backend_->save_undo_blob(3, 11, 2, make_transaction(5)));
  ASSERT_TRUE(handle.has_value()) << display(handle.error());
  auto tx = run(backend_->load_undo_blob(3, *handle));
  ASSERT_TRUE(tx.has_value());
  EXPECT_EQ(tx->id, 5u);
  EXPECT_EQ(run(backend_->delete_undo_blob(3, 11)).value(), true);
  EXPECT_EQ(run(backend_->delete_undo_blob(3, 11)).value(), false);
  EXPECT_FALSE(run(backend_->recover_document(3)).value().has_value());
  ASSERT_TRUE(run(backend_->write_checkpoint(3)).has_value());
  EXPECT_TRUE(run(backend_->recover_document(3)).value().has_value());
  const std::vector<std::uint64_t> ids = {1, 999};
  auto payloads = run(backend_->load_block_payloads(3, ids));
  ASSERT_TRUE(payloads.has_value());
  EXPECT_EQ(payloads->found.size(), 1u);
  EXPECT_EQ(payloads->missing, std::vector<std::uint64_t>{999});
}

TEST_F(StorageBackendTest, ImmediateAnswersDoNotWaitForQueuedWrites) {
  auto held = acquire_writer_lock(store_->writer_lock());
  ASSERT_TRUE(held.has_value());
  auto queued = pa::spawn(*rt_, backend_->append_journal(1, {make_transaction(1)}));
  EXPECT_EQ(backend_->backend_kind(), StorageBackendKind::Local);
  EXPECT_TRUE(backend_->capabilities().journal);
  held->release();
  EXPECT_TRUE(queued.join_blocking()->has_value());
}

TEST_F(StorageBackendTest, CancelledBeforeStartingTouchesNothing) {
  pa::CancellationSource source;
  source.cancel();
  auto r = run(pa::with_cancellation(source.token(), backend_->append_journal(1, {make_transaction(1)})));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(is_operation_cancelled(r.error())) << display(r.error());
  EXPECT_EQ(journal_rows(*store_), 0);
  expect_all_released(*store_);
}

TEST_F(StorageBackendTest, CancelWhileWaitingForTheWriterLockReleasesEverything) {
  auto held = acquire_writer_lock(store_->writer_lock());  // busy timeout: 5 s
  ASSERT_TRUE(held.has_value());
  pa::CancellationSource source;
  auto h = pa::spawn(*rt_, pa::with_cancellation(source.token(), backend_->append_journal(1, {make_transaction(1)})));
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  source.cancel();
  auto r = h.join_blocking();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // not the busy timeout
  ASSERT_TRUE(r.has_value());
  ASSERT_FALSE(r->has_value());
  EXPECT_TRUE(is_operation_cancelled(r->error())) << display(r->error());
  held->release();
  EXPECT_EQ(journal_rows(*store_), 0);
  expect_all_released(*store_);
}

// Cancelling at random moments around the release of a contended lock: the
// write either commits and says so, or reports the cancellation with nothing
// written; either way the lock, the connections and the transaction are free.
TEST_F(StorageBackendTest, CancelAtRandomMomentsNeverLeavesHalfAWrite) {
  std::mt19937 rng(7);
  std::int64_t committed = 0;
  for (std::uint64_t round = 1; round <= 30; ++round) {
    auto held = acquire_writer_lock(store_->writer_lock());
    ASSERT_TRUE(held.has_value());
    pa::CancellationSource source;
    auto h = pa::spawn(*rt_, pa::with_cancellation(source.token(),
                                                   backend_->append_journal(1, {make_transaction(round)})));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
      source.cancel();
    });
    held->release();
    canceller.join();
    auto r = h.join_blocking();
    ASSERT_TRUE(r.has_value());
    if (r->has_value()) {
      ++committed;
    } else {
      EXPECT_TRUE(is_operation_cancelled(r->error())) << display(r->error());
    }
    EXPECT_EQ(journal_rows(*store_), committed);
    expect_all_released(*store_);
  }
}

TEST_F(StorageBackendTest, ConcurrentSavesOfOneDocumentDoNotInterleave) {
  auto first = pa::spawn(*rt_, backend_->append_journal(9, {make_transaction(1), make_transaction(2)}));
  auto second = pa::spawn(*rt_, backend_->append_journal(9, {make_transaction(2), make_transaction(3)}));
  auto a = first.join_blocking().value();
  auto b = second.join_blocking().value();
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(a->appended + b->appended, 3u);  // transaction 2 is written once
  EXPECT_EQ(journal_rows(*store_), 3);
}

}  // namespace
}  // namespace brelo::tovrel_adapter
