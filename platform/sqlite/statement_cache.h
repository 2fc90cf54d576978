// platform/sqlite/statement_cache.h — prepared statements kept for reuse, keyed by SQL text.
//
// Each Connection owns one cache (Connection::prepare_cached). A lookup hands
// the statement out as a CachedStatement; while handed out it is not in the
// cache, so two lookups of the same SQL give two statements. Dropping the
// handle resets the statement, clears its bindings and puts it back as the
// most recently used; beyond the capacity the least recently used statement is
// finalised. Capacity 0 disables keeping (every handle finalises its statement).
//
//   PLATFORM_TRY(CachedStatement stmt, db.prepare_cached("SELECT payload FROM blobs WHERE id = ?1"));
//   PLATFORM_TRY_VOID(stmt->bind(1, id));
//   PLATFORM_TRY(StepResult s, stmt->step());
//
// The cache is not thread-safe: like its connection it is used by one thread at a time.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/sqlite/statement.h"

namespace platform::sqlite {

namespace detail {

// Idle statements in least-recently-used order (front = most recent).
struct StatementCacheState {
  struct Entry {
    std::string sql;
    Statement statement;
  };
  std::size_t capacity = 16;
  std::list<Entry> entries;
  std::unordered_multimap<std::string_view, std::list<Entry>::iterator> index;  // keys view Entry::sql

  // Takes an idle statement for `sql` out of the cache, if there is one.
  std::optional<Statement> take(std::string_view sql);
  // Puts a statement back as the most recently used; evicts beyond capacity.
  void put(std::string sql, Statement statement);
  void trim(std::size_t keep);
  void clear() { trim(0); }
};

}  // namespace detail

// A statement lent by a connection's cache. Movable; returns the statement on destruction.
class CachedStatement {
 public:
  CachedStatement(CachedStatement&&) noexcept = default;
  CachedStatement& operator=(CachedStatement&& other) noexcept;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  ~CachedStatement();

  Statement& operator*() { return statement_; }
  Statement* operator->() { return &statement_; }
  const Statement& operator*() const { return statement_; }
  const Statement* operator->() const { return &statement_; }

  // Finalises the statement instead of returning it to the cache (e.g. after
  // a schema change made it useless).
  void discard();

 private:
  friend class Connection;
  CachedStatement(std::weak_ptr<detail::StatementCacheState> cache, std::string sql,
                  Statement statement)
      : cache_(std::move(cache)), sql_(std::move(sql)), statement_(std::move(statement)) {}
  void give_back();

  std::weak_ptr<detail::StatementCacheState> cache_;
  std::string sql_;
  Statement statement_;
};

}  // namespace platform::sqlite
