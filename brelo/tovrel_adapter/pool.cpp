// brelo/tovrel_adapter/pool.cpp — the connection pools.
#include "brelo/tovrel_adapter/pool.h"

#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/log.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::OpenFlags;

PooledConnection& PooledConnection::operator=(PooledConnection&& o) noexcept {
  if (this != &o) {
    give_back();
    pool_ = std::move(o.pool_);
    conn_ = std::move(o.conn_);
  }
  return *this;
}

PooledConnection::~PooledConnection() { give_back(); }

void PooledConnection::give_back() {
  if (!conn_) return;
  // A connection never goes back with a transaction open: roll it back first.
  if (!conn_->db.is_autocommit()) (void)conn_->db.exec("ROLLBACK");
  conn_->last_used = std::chrono::steady_clock::now();
  if (pool_) pool_->put_back(std::move(conn_));
  conn_.reset();
  pool_.reset();
}

StorageResult<std::shared_ptr<ConnectionPool>> ConnectionPool::open(PoolOptions options) {
  auto pool = std::make_shared<ConnectionPool>(std::move(options));
  PLATFORM_TRY(auto first, pool->connect());
  {
    std::lock_guard lock(pool->m_);
    pool->idle_.push_back(std::move(first));
    pool->total_ = 1;
  }
  return pool;
}

ConnectionPool::~ConnectionPool() { close(); }

StorageResult<std::unique_ptr<PooledConnection::Slot>> ConnectionPool::connect() {
  OpenFlags flags = options_.read_only ? OpenFlags::ReadOnly : OpenFlags::ReadWrite;
  if (!options_.read_only && options_.create_if_missing) flags = flags | OpenFlags::Create;
  flags = flags | OpenFlags::NoMutex;
  PLATFORM_TRY(Connection c, db(Connection::open(options_.path, flags)));
  PLATFORM_TRY_VOID(db(c.set_busy_timeout(std::chrono::duration_cast<std::chrono::milliseconds>(options_.busy_timeout))));
  if (!options_.read_only) PLATFORM_TRY_VOID(db(c.set_pragma("journal_mode", "WAL")));
  PLATFORM_TRY_VOID(db(c.set_pragma("foreign_keys", "ON")));
  PLATFORM_TRY_VOID(db(c.set_pragma("synchronous", options_.synchronous_normal ? "NORMAL" : "FULL")));
  c.set_statement_cache_capacity(256);
  for (const auto& sql : options_.after_connect) PLATFORM_TRY_VOID(db(c.exec(sql)));
  auto now = std::chrono::steady_clock::now();
  return std::make_unique<PooledConnection::Slot>(PooledConnection::Slot{std::move(c), now, now});
}

StorageResult<PooledConnection> ConnectionPool::acquire() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto deadline = start + std::chrono::duration_cast<clock::duration>(options_.acquire_timeout);
  std::unique_lock lock(m_);
  const std::uint64_t ticket = next_ticket_++;
  waiters_.push_back(ticket);
  auto leave_queue = [&] {
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), ticket));
    cv_.notify_all();
  };
  for (;;) {
    if (closed_) {
      leave_queue();
      return std::unexpected(StorageError::backend_failed("attempted to acquire a connection on a closed pool"));
    }
    if (waiters_.front() == ticket) {
      const auto now = clock::now();
      // Retire idle connections past their idle or lifetime limit.
      std::erase_if(idle_, [&](const auto& s) {
        bool retire = now - s->last_used > options_.idle_timeout || now - s->created > options_.max_lifetime;
        if (retire) --total_;
        return retire;
      });
      if (!idle_.empty()) {
        auto slot = std::move(idle_.back());
        idle_.pop_back();
        leave_queue();
        lock.unlock();
        if (clock::now() - start > std::chrono::seconds(2)) {
          static auto& lg = platform::base::log::logger("brelo_tovrel_adapter");
          lg.warn("[content_store::pool] connection acquisition took longer than 2 seconds");
        }
        return PooledConnection(shared_from_this(), std::move(slot));
      }
      if (total_ < options_.size) {
        ++total_;
        leave_queue();
        lock.unlock();
        auto slot = connect();
        if (!slot) {
          std::lock_guard relock(m_);
          --total_;
          cv_.notify_all();
          return std::unexpected(slot.error());
        }
        return PooledConnection(shared_from_this(), std::move(*slot));
      }
    }
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && clock::now() >= deadline) {
      leave_queue();
      return std::unexpected(StorageError::backend_failed("pool timed out while waiting for an open connection"));
    }
  }
}

void ConnectionPool::put_back(std::unique_ptr<PooledConnection::Slot> slot) {
  std::lock_guard lock(m_);
  if (closed_) {
    --total_;
  } else {
    idle_.push_back(std::move(slot));
  }
  cv_.notify_all();
}

void ConnectionPool::close() {
  std::unique_lock lock(m_);
  closed_ = true;
  total_ -= idle_.size();
  idle_.clear();
  cv_.notify_all();
  cv_.wait(lock, [&] { return total_ == 0; });
}

std::size_t ConnectionPool::open_connections() const {
  std::lock_guard lock(m_);
  return total_;
}

PoolOptions writer_pool_options(const ContentStoreConfig& config) {
  PoolOptions o;
  o.path = config.path;
  o.create_if_missing = config.create_if_missing;
  o.size = config.max_connections;
  o.busy_timeout = config.busy_timeout;
  o.synchronous_normal = config.synchronous_normal;
  o.after_connect = {"PRAGMA foreign_keys = ON", "PRAGMA temp_store = MEMORY", "PRAGMA cache_size = -1024",
                     "PRAGMA wal_autocheckpoint = 1000"};
  return o;
}

PoolOptions reader_pool_options(const ContentStoreConfig& config) {
  PoolOptions o;
  o.path = config.path;
  o.read_only = true;
  o.size = config.read_max_connections;
  o.busy_timeout = config.busy_timeout;
  o.synchronous_normal = config.synchronous_normal;
  o.after_connect = {"PRAGMA temp_store = MEMORY", fmt::format("PRAGMA mmap_size = {}", config.read_mmap_size),
                     fmt::format("PRAGMA cache_size = -{}", config.read_cache_size_kib), "PRAGMA query_only = ON"};
  return o;
}

StorageResult<PoolPtr> open_writer_pool(const ContentStoreConfig& config) {
  return ConnectionPool::open(writer_pool_options(config));
}
StorageResult<PoolPtr> open_reader_pool(const ContentStoreConfig& config) {
  return ConnectionPool::open(reader_pool_options(config));
}

}  // namespace brelo::tovrel_adapter
