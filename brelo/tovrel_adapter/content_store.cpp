// brelo/tovrel_adapter/content_store.cpp — opening the content store.
#include "brelo/tovrel_adapter/content_store.h"

#include "brelo/tovrel_adapter/migrations.h"

namespace brelo::tovrel_adapter {

ContentStore::ContentStore(SafeguardedOutcome migration, ContentStoreConfig config, WriterLock lock, PoolPtr writer,
                           PoolPtr reader)
    : migration_(std::move(migration)),
      config_(std::move(config)),
      writer_lock_(std::move(lock)),
      writer_(std::move(writer)),
      reader_(std::move(reader)) {}

ContentStore::~ContentStore() {
  if (reader_) reader_->close();
  if (writer_) writer_->close();
}

StorageResult<std::shared_ptr<ContentStore>> open_content_store(const ContentStoreConfig& config) {
  PLATFORM_TRY_VOID(config.validate());
  PLATFORM_TRY(auto key, writer_registry_key(config.path));
  WriterLock lock{shared_writer_mutex(key), config.busy_timeout};
  // No other store of this process writes the file while its schema changes.
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(lock));
  std::atomic<bool> never_cancelled{false};
  PLATFORM_TRY(auto outcome, run_safeguarded_migration(config, never_cancelled));
  PLATFORM_TRY(PoolPtr writer, open_writer_pool(config));
  {
    PLATFORM_TRY(auto conn, writer->acquire());
    PLATFORM_TRY_VOID(restamp_stale_checksum(*conn));
    if (auto r = run_migrations(*conn, embedded_migrations(), false); !r) {
      return std::unexpected(StorageError::migration(r.error()));
    }
  }
  PLATFORM_TRY(PoolPtr reader, open_reader_pool(config));
  guard.release();
  return std::make_shared<ContentStore>(std::move(outcome), config, std::move(lock), std::move(writer),
                                        std::move(reader));
}

}  // namespace brelo::tovrel_adapter
