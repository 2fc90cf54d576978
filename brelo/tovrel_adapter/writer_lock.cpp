// brelo/tovrel_adapter/writer_lock.cpp — the FIFO writer mutex and the per-file registry.
#include "brelo/tovrel_adapter/writer_lock.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "brelo/tovrel_adapter/operation_cancel.h"
#include "brelo/tovrel_adapter/save_cache.h"

namespace brelo::tovrel_adapter {

WriterMutex::WriterMutex() : save_cache_(std::make_unique<SaveCache>()) {}
WriterMutex::~WriterMutex() = default;

WriterMutex::LockResult WriterMutex::lock_until(std::chrono::steady_clock::time_point deadline,
                                                const std::stop_token& stop) {
  std::unique_lock lock(m_);
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  auto leave_queue = [&] {
    queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
    cv_.notify_all();  // the next in line may now be first
  };
  for (;;) {
    if (!held_ && queue_.front() == ticket) {
      queue_.pop_front();
      held_ = true;
      return LockResult::Acquired;
    }
    if (stop.stop_requested()) {
      leave_queue();
      return LockResult::Cancelled;
    }
    // The stop-token overload wakes this wait when the operation is cancelled.
    const bool woken = cv_.wait_until(lock, stop, deadline, [&] {
      return (!held_ && queue_.front() == ticket);
    });
    if (!woken && !stop.stop_requested() && std::chrono::steady_clock::now() >= deadline) {
      if (!held_ && queue_.front() == ticket) continue;  // became ours at the last moment
      leave_queue();
      return LockResult::TimedOut;
    }
  }
}

void WriterMutex::unlock() {
  {
    std::lock_guard lock(m_);
    held_ = false;
  }
  cv_.notify_all();
}

WriterGuard& WriterGuard::operator=(WriterGuard&& o) noexcept {
  if (this != &o) {
    release();
    mutex_ = std::move(o.mutex_);
  }
  return *this;
}

void WriterGuard::release() {
  if (mutex_) {
    mutex_->unlock();
    mutex_.reset();
  }
}

StorageResult<WriterGuard> acquire_writer_lock(const WriterLock& lock) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  const auto max_wait = duration_cast<nanoseconds>(hours(24 * 365 * 30));
  const auto wait = lock.timeout > max_wait || lock.timeout < nanoseconds(0) ? max_wait : lock.timeout;
  const auto deadline = now + duration_cast<steady_clock::duration>(wait);
  switch (lock.mutex->lock_until(deadline, current_operation_token())) {
    case WriterMutex::LockResult::Acquired: return WriterGuard(lock.mutex);
    case WriterMutex::LockResult::Cancelled: return std::unexpected(operation_cancelled_error());
    case WriterMutex::LockResult::TimedOut: break;
  }
  return std::unexpected(StorageError::busy(lock.timeout));
}

namespace {
struct Registry {
  std::mutex m;
  std::map<std::filesystem::path, std::weak_ptr<WriterMutex>> entries;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

StorageResult<std::filesystem::path> writer_registry_key(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    auto c = std::filesystem::canonical(path, ec);
    if (ec) return std::unexpected(StorageError::io(ec.message()));
    return c;
  }
  auto name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(StorageError::invalid_configuration("SQLite path has no file name"));
  }
  auto parent = path.parent_path();
  if (parent.empty()) parent = ".";
  auto c = std::filesystem::canonical(parent, ec);
  if (ec) return std::unexpected(StorageError::io(ec.message()));
  return c / name;
}

std::shared_ptr<WriterMutex> shared_writer_mutex(const std::filesystem::path& key) {
  auto& r = registry();
  std::lock_guard lock(r.m);
  std::erase_if(r.entries, [](const auto& e) { return e.second.expired(); });
  if (auto it = r.entries.find(key); it != r.entries.end()) {
    if (auto m = it->second.lock()) return m;
  }
  auto m = std::make_shared<WriterMutex>();
  r.entries[key] = m;
  return m;
}

std::size_t writer_registry_size() {
  auto& r = registry();
  std::lock_guard lock(r.m);
  std::erase_if(r.entries, [](const auto& e) { return e.second.expired(); });
  return r.entries.size();
}

}  // namespace brelo::tovrel_adapter
