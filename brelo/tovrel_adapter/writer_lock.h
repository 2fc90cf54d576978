// brelo/tovrel_adapter/writer_lock.h — the single-writer lock of a store file.
//
// One WriterLock per database file in the process: every store opened on the
// file shares the same mutex (through the WriterRegistry). Waiters are served
// in arrival order; a wait longer than the store's busy timeout fails with
// StorageError::Busy carrying that timeout.
//
//   PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(store.writer_lock()));
//   ... take a writer-pool connection, write, commit ...
//   // the guard releases the lock when dropped, after the connection went back
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>

#include "brelo/tovrel_adapter/storage_error.h"

namespace brelo::tovrel_adapter {

struct SaveCache;  // structure_save.h: what the last save of each document wrote

// The state shared by every store of one file: the writer mutex and, guarded
// by it, the save cache.
class WriterMutex {
 public:
  WriterMutex();
  ~WriterMutex();
  enum class LockResult : std::uint8_t { Acquired, TimedOut, Cancelled };
  // Waits until the lock is free and this caller is first in line, until
  // `deadline`, or until `stop` is requested.
  LockResult lock_until(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop = {});
  void unlock();
  // Only for the holder of the lock.
  SaveCache& save_cache() { return *save_cache_; }

 private:
  std::mutex m_;
  std::condition_variable_any cv_;
  bool held_ = false;
  std::uint64_t next_ticket_ = 0;
  std::deque<std::uint64_t> queue_;
  std::unique_ptr<SaveCache> save_cache_;
};

class WriterGuard {
 public:
  WriterGuard() = default;
  explicit WriterGuard(std::shared_ptr<WriterMutex> m) : mutex_(std::move(m)) {}
  WriterGuard(WriterGuard&& o) noexcept : mutex_(std::move(o.mutex_)) {}
  WriterGuard& operator=(WriterGuard&& o) noexcept;
  WriterGuard(const WriterGuard&) = delete;
  WriterGuard& operator=(const WriterGuard&) = delete;
  ~WriterGuard() { release(); }
  void release();
  bool held() const { return mutex_ != nullptr; }
  SaveCache& save_cache() { return mutex_->save_cache(); }

 private:
  std::shared_ptr<WriterMutex> mutex_;
};

struct WriterLock {
  std::shared_ptr<WriterMutex> mutex;
  std::chrono::nanoseconds timeout{std::chrono::seconds(5)};
};

// acquire_writer_lock: the guard, or Busy(timeout) when the deadline passes,
// or the cancelled error when the current port operation is cancelled while
// it waits (operation_cancel.h).
// A timeout too large for the clock waits at most 30 years.
[[nodiscard]] StorageResult<WriterGuard> acquire_writer_lock(const WriterLock& lock);

// The registry key of a store path: the canonical path when the file exists,
// else the canonical parent joined with the file name.
[[nodiscard]] StorageResult<std::filesystem::path> writer_registry_key(const std::filesystem::path& path);

// The WriterRegistry lookup: the live mutex of `key`, or a new one. Dead
// entries are dropped first.
std::shared_ptr<WriterMutex> shared_writer_mutex(const std::filesystem::path& key);
// Number of entries (for tests of the registry's clean-up).
std::size_t writer_registry_size();

}  // namespace brelo::tovrel_adapter
