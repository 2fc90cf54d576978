// brelo/tovrel_adapter/storage_backend.cpp — the content store behind the storage port.
#include "brelo/tovrel_adapter/storage_backend.h"

#include <utility>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/port_task.h"

namespace brelo::tovrel_adapter {
namespace {

namespace pa = platform::async;

class ContentStoreBackend final : public StorageBackend {
 public:
  ContentStoreBackend(std::shared_ptr<ContentStore> store, pa::BlockingPool& pool)
      : store_(std::move(store)), pool_(&pool) {}

  StorageBackendKind backend_kind() const override { return store_->backend_kind(); }
  StorageCapabilities capabilities() const override { return store_->capabilities(); }

  StorageTask<LoadedDocument> load_document(DocumentLoadRequest request) override {
    return run_blocking<LoadedDocument>(*pool_, [s = store_, request = std::move(request)] {
      return s->load_document(request);
    });
  }
  StorageTask<LoadedDocument> load_document_with_progress(DocumentLoadRequest request,
                                                          LoadProgressObserver& observer) override {
    return run_blocking<LoadedDocument>(*pool_, [s = store_, request = std::move(request), o = &observer] {
      return s->load_document_with_progress(request, *o);
    });
  }
  StorageTask<PayloadLoad> load_block_payloads(std::uint64_t document_id,
                                               std::span<const std::uint64_t> block_ids) override {
    return run_blocking<PayloadLoad>(*pool_, [s = store_, document_id, block_ids] {
      return s->load_block_payloads(document_id, block_ids);
    });
  }

  StorageTask<UndoBlobHandle> save_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id,
                                             std::uint64_t block_count, EditTransaction transaction) override {
    return run_blocking<UndoBlobHandle>(
        *pool_, [s = store_, document_id, snapshot_id, block_count, t = std::move(transaction)] {
          return s->save_undo_blob(document_id, snapshot_id, block_count, t);
        });
  }
  StorageTask<EditTransaction> load_undo_blob(std::uint64_t document_id, UndoBlobHandle handle) override {
    return run_blocking<EditTransaction>(*pool_, [s = store_, document_id, h = std::move(handle)] {
      return s->load_undo_blob(document_id, h);
    });
  }
  StorageTask<bool> delete_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id) override {
    return run_blocking<bool>(*pool_,
                              [s = store_, document_id, snapshot_id] { return s->delete_undo_blob(document_id, snapshot_id); });
  }
  StorageTask<std::uint64_t> trim_undo_blobs(std::uint64_t document_id, std::uint64_t keep) override {
    return run_blocking<std::uint64_t>(*pool_,
                                       [s = store_, document_id, keep] { return s->trim_undo_blobs(document_id, keep); });
  }

  StorageTask<JournalAppendOutcome> append_journal(std::uint64_t document_id,
                                                   std::vector<EditTransaction> transactions) override {
    return run_blocking<JournalAppendOutcome>(*pool_, [s = store_, document_id, t = std::move(transactions)] {
      return s->append_journal(document_id, t);
    });
  }
  StorageTask<std::vector<PendingJournalEntry>> load_pending_journal(std::uint64_t document_id) override {
    return run_blocking<std::vector<PendingJournalEntry>>(
        *pool_, [s = store_, document_id] { return s->load_pending_journal(document_id); });
  }
  StorageTask<std::uint64_t> prune_journal(std::uint64_t document_id, std::uint64_t upper_journal_id) override {
    return run_blocking<std::uint64_t>(
        *pool_, [s = store_, document_id, upper_journal_id] { return s->prune_journal(document_id, upper_journal_id); });
  }

  StorageTask<StoredMaterializedCheckpoint> write_checkpoint(std::uint64_t document_id) override {
    return run_blocking<StoredMaterializedCheckpoint>(*pool_,
                                                      [s = store_, document_id] { return s->write_checkpoint(document_id); });
  }
  StorageTask<std::optional<CheckpointRecovery>> recover_document(std::uint64_t document_id) override {
    return run_blocking<std::optional<CheckpointRecovery>>(
        *pool_, [s = store_, document_id] { return s->recover_document(document_id); });
  }

  StorageTask<DocumentSaveOutcome> write_document_structure(DocumentSaveRequest request) override {
    return run_blocking<DocumentSaveOutcome>(*pool_, [s = store_, r = std::move(request)]() mutable {
      return s->write_document_structure(std::move(r));
    });
  }
  StorageTask<std::monostate> checkpoint_wal() override {
    return run_blocking<std::monostate>(*pool_, [s = store_]() -> StorageResult<std::monostate> {
      PLATFORM_TRY_VOID(s->checkpoint_wal());
      return std::monostate{};
    });
  }

 private:
  std::shared_ptr<ContentStore> store_;
  pa::BlockingPool* pool_;
};

}  // namespace

StorageBackendPtr make_content_store_backend(std::shared_ptr<ContentStore> store, pa::BlockingPool& pool) {
  return std::make_shared<ContentStoreBackend>(std::move(store), pool);
}

}  // namespace brelo::tovrel_adapter
