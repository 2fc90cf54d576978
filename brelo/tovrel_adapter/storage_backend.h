// brelo/tovrel_adapter/storage_backend.h — the storage port of one editor document.
//
// The editor session holds a StorageBackend and never the store itself. Every
// operation but the two immediate answers is a lazy Task: nothing happens
// until it is awaited or spawned. The content store's implementation runs
// each operation on a blocking pool (SQLite blocks) and awaits it:
//
//   auto backend = make_content_store_backend(store, runtime->blocking_pool());
//   DocumentLoadRequest request{.document_id = 7, .initial_window_blocks = 64};
//   auto loading = backend->load_document(std::move(request));
//   auto loaded = co_await std::move(loading);
//
// Make the task in its own statement, then await it: GCC 12 destroys the
// by-value arguments (and capturing lambdas) built inside a co_await
// expression twice — seen here as heap corruption.
//
// Cancellation: when the awaiting task is cancelled, an operation that has
// not started yet does nothing, and one that is waiting for the writer lock
// or is about to commit gives up. Either way it ends with
// operation_cancelled_error() only after the store released everything, in
// this order: rollback, return of the connection, release of the writer lock.
// A write that already committed reports its result.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "brelo/tovrel_adapter/port_task.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/async/blocking_pool.h"
#include "platform/async/task.h"

namespace brelo::tovrel_adapter {

class ContentStore;

class StorageBackend {
 public:
  virtual ~StorageBackend() = default;

  // Immediate; never touch the database.
  virtual StorageBackendKind backend_kind() const = 0;
  virtual StorageCapabilities capabilities() const = 0;

  virtual StorageTask<LoadedDocument> load_document(DocumentLoadRequest request) = 0;
  // `observer` is borrowed: it must outlive the task. It is called from the
  // thread that runs the load.
  virtual StorageTask<LoadedDocument> load_document_with_progress(DocumentLoadRequest request,
                                                                  LoadProgressObserver& observer) = 0;
  // `block_ids` is borrowed: it must outlive the task.
  virtual StorageTask<PayloadLoad> load_block_payloads(std::uint64_t document_id,
                                                       std::span<const std::uint64_t> block_ids) = 0;

  virtual StorageTask<UndoBlobHandle> save_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id,
                                                     std::uint64_t block_count, EditTransaction transaction) = 0;
  virtual StorageTask<EditTransaction> load_undo_blob(std::uint64_t document_id, UndoBlobHandle handle) = 0;
  virtual StorageTask<bool> delete_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id) = 0;
  virtual StorageTask<std::uint64_t> trim_undo_blobs(std::uint64_t document_id, std::uint64_t keep) = 0;

  virtual StorageTask<JournalAppendOutcome> append_journal(std::uint64_t document_id,
                                                           std::vector<EditTransaction> transactions) = 0;
  virtual StorageTask<std::vector<PendingJournalEntry>> load_pending_journal(std::uint64_t document_id) = 0;
  virtual StorageTask<std::uint64_t> prune_journal(std::uint64_t document_id, std::uint64_t upper_journal_id) = 0;

  virtual StorageTask<StoredMaterializedCheckpoint> write_checkpoint(std::uint64_t document_id) = 0;
  virtual StorageTask<std::optional<CheckpointRecovery>> recover_document(std::uint64_t document_id) = 0;

  virtual StorageTask<DocumentSaveOutcome> write_document_structure(DocumentSaveRequest request) = 0;
  virtual StorageTask<std::monostate> checkpoint_wal() = 0;
};

using StorageBackendPtr = std::shared_ptr<StorageBackend>;

// The content store as a StorageBackend; its blocking work runs on `pool`,
// which must outlive the backend and every task it returned.
StorageBackendPtr make_content_store_backend(std::shared_ptr<ContentStore> store,
                                             platform::async::BlockingPool& pool);

}  // namespace brelo::tovrel_adapter
