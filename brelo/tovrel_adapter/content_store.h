// brelo/tovrel_adapter/content_store.h — the editor content store.
//
// One SQLite file (brelo.sqlite3) holding every editor document as rows, the
// operation journal, undo blobs and checkpoints. Opened once and shared:
//
//   PLATFORM_TRY(std::shared_ptr<ContentStore> store,
//             open_content_store(ContentStoreConfig::for_file(data_dir / "brelo.sqlite3")));
//   PLATFORM_TRY(LoadedDocument doc, store->load_document({.document_id = 7, .initial_window_blocks = 64}));
//   PLATFORM_TRY(JournalAppendOutcome j, store->append_journal(7, transactions));
//   PLATFORM_TRY(DocumentSaveOutcome s, store->write_document_structure(std::move(request)));
//   if (j.last_journal_id) store->prune_journal(7, *j.last_journal_id);
//
// The operations here block the calling thread; the storage port
// (storage_backend.h) runs them as tasks off the caller's thread. Writes take
// the file's writer lock first, then a writer-pool connection; a failed or
// abandoned write rolls back, returns the connection, then releases the lock.
#pragma once

#include <memory>
#include <span>

#include "brelo/tovrel_adapter/config.h"
#include "brelo/tovrel_adapter/pool.h"
#include "brelo/tovrel_adapter/safeguarded_migration.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "brelo/tovrel_adapter/writer_lock.h"

namespace brelo::tovrel_adapter {

class ContentStore {
 public:
  ContentStore(SafeguardedOutcome migration, ContentStoreConfig config, WriterLock lock, PoolPtr writer,
               PoolPtr reader);
  ~ContentStore();

  const ContentStoreConfig& config() const { return config_; }
  const WriterLock& writer_lock() const { return writer_lock_; }
  ConnectionPool& writer_pool() { return *writer_; }
  ConnectionPool& reader_pool() { return *reader_; }
  const SafeguardedOutcome& migration_outcome() const { return migration_; }

  StorageBackendKind backend_kind() const { return StorageBackendKind::Local; }
  StorageCapabilities capabilities() const { return {}; }

  // --- loading (document_load.cpp, bootstrap.cpp) ---
  [[nodiscard]] StorageResult<LoadedDocument> load_document(const DocumentLoadRequest& request);
  [[nodiscard]] StorageResult<LoadedDocument> load_document_with_progress(const DocumentLoadRequest& request,
                                                                          LoadProgressObserver& observer);
  // The batched payload read (reader pool): found records in request order, and the missing ids.
  [[nodiscard]] StorageResult<PayloadLoad> load_block_payloads(std::uint64_t document_id,
                                                               std::span<const std::uint64_t> block_ids);
  // ensure_document: creates a missing document (or one without live blocks).
  [[nodiscard]] StorageStatus ensure_document(std::uint64_t document_id);

  // --- undo blobs (undo_blob.cpp) ---
  [[nodiscard]] StorageResult<UndoBlobHandle> save_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id,
                                                             std::uint64_t block_count,
                                                             const EditTransaction& transaction);
  [[nodiscard]] StorageResult<EditTransaction> load_undo_blob(std::uint64_t document_id, const UndoBlobHandle& handle);
  [[nodiscard]] StorageResult<bool> delete_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id);
  [[nodiscard]] StorageResult<std::uint64_t> trim_undo_blobs(std::uint64_t document_id, std::uint64_t keep);

  // --- journal (journal.cpp) ---
  [[nodiscard]] StorageResult<JournalAppendOutcome> append_journal(std::uint64_t document_id,
                                                                   std::span<const EditTransaction> transactions);
  [[nodiscard]] StorageResult<std::vector<PendingJournalEntry>> load_pending_journal(std::uint64_t document_id);
  [[nodiscard]] StorageResult<std::uint64_t> prune_journal(std::uint64_t document_id, std::uint64_t upper_journal_id);
  [[nodiscard]] StorageStatus checkpoint_wal();

  // --- checkpoints and recovery (checkpoint.cpp, recovery.cpp) ---
  [[nodiscard]] StorageResult<StoredMaterializedCheckpoint> write_checkpoint(std::uint64_t document_id);
  [[nodiscard]] StorageResult<std::optional<CheckpointRecovery>> recover_document(std::uint64_t document_id);

  // --- saving (structure_save.cpp) ---
  [[nodiscard]] StorageResult<DocumentSaveOutcome> write_document_structure(DocumentSaveRequest request);
  // Incremental saves (on by default) write only the block and layout rows
  // that differ from the last committed save; off, every save rewrites them.
  void set_incremental_saves(bool on) { incremental_saves_ = on; }

 private:
  SafeguardedOutcome migration_;
  ContentStoreConfig config_;
  WriterLock writer_lock_;
  PoolPtr writer_;
  PoolPtr reader_;
  bool incremental_saves_ = true;
};

// open_content_store: validates, migrates (safeguarded, then the runner over
// all 20 migrations) and opens both pools.
[[nodiscard]] StorageResult<std::shared_ptr<ContentStore>> open_content_store(const ContentStoreConfig& config);

}  // namespace brelo::tovrel_adapter
