// brelo/tovrel_adapter/pool.h — bounded SQLite connection pools of the content store.
//
// Two pools serve a store: the writer pool (every write, under the writer lock,
// and the reads the port runs on it) and the read-only reader pool. A pool
// opens connections on demand up to its size, runs its after-connect
// statements on each new one, hands them out in arrival order with a 30 s
// acquisition limit, closes idle (600 s) and old (1800 s) ones, and rolls back
// whatever transaction a returned connection still has open.
//
//   PLATFORM_TRY(auto pool, open_writer_pool(config));
//   PLATFORM_TRY(PooledConnection conn, pool->acquire());
//   PLATFORM_TRY(auto stmt, db(conn->prepare_cached("SELECT 1")));
//   // conn goes back to the pool when dropped
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brelo/tovrel_adapter/config.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

struct PoolOptions {
  std::filesystem::path path;
  bool create_if_missing = false;
  bool read_only = false;
  std::uint32_t size = 1;
  std::chrono::nanoseconds busy_timeout = std::chrono::seconds(5);
  bool synchronous_normal = false;
  std::vector<std::string> after_connect;  // statements run on every new connection
  std::chrono::nanoseconds acquire_timeout = std::chrono::seconds(30);
  std::chrono::nanoseconds idle_timeout = std::chrono::seconds(600);
  std::chrono::nanoseconds max_lifetime = std::chrono::seconds(1800);
};

class ConnectionPool;

// A connection borrowed from a pool; returns to it when dropped.
class PooledConnection {
 public:
  PooledConnection() = default;
  PooledConnection(PooledConnection&& o) noexcept = default;
  PooledConnection& operator=(PooledConnection&& o) noexcept;
  ~PooledConnection();

  platform::sqlite::Connection& operator*() { return conn_->db; }
  platform::sqlite::Connection* operator->() { return &conn_->db; }

  struct Slot {
    platform::sqlite::Connection db;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point last_used;
  };

 private:
  friend class ConnectionPool;
  PooledConnection(std::shared_ptr<ConnectionPool> pool, std::unique_ptr<Slot> conn)
      : pool_(std::move(pool)), conn_(std::move(conn)) {}
  void give_back();
  std::shared_ptr<ConnectionPool> pool_;
  std::unique_ptr<Slot> conn_;
};

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
 public:
  // Opens the pool and one first connection (which surfaces open errors and,
  // with create_if_missing, creates the file).
  [[nodiscard]] static StorageResult<std::shared_ptr<ConnectionPool>> open(PoolOptions options);
  ~ConnectionPool();

  [[nodiscard]] StorageResult<PooledConnection> acquire();
  // Marks the pool closed, waits for borrowed connections and closes them all.
  void close();
  const PoolOptions& options() const { return options_; }
  std::size_t open_connections() const;

  explicit ConnectionPool(PoolOptions options) : options_(std::move(options)) {}

 private:
  friend class PooledConnection;
  [[nodiscard]] StorageResult<std::unique_ptr<PooledConnection::Slot>> connect();
  void put_back(std::unique_ptr<PooledConnection::Slot> slot);

  PoolOptions options_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<PooledConnection::Slot>> idle_;
  std::deque<std::uint64_t> waiters_;
  std::uint64_t next_ticket_ = 0;
  std::size_t total_ = 0;  // idle + borrowed + being opened
  bool closed_ = false;
};

using PoolPtr = std::shared_ptr<ConnectionPool>;

// content_store_connect_options + the writer pool's after-connect statements.
PoolOptions writer_pool_options(const ContentStoreConfig& config);
PoolOptions reader_pool_options(const ContentStoreConfig& config);
[[nodiscard]] StorageResult<PoolPtr> open_writer_pool(const ContentStoreConfig& config);
[[nodiscard]] StorageResult<PoolPtr> open_reader_pool(const ContentStoreConfig& config);

}  // namespace brelo::tovrel_adapter
