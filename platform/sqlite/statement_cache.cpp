#include "platform/sqlite/statement_cache.h"

#include <utility>

namespace platform::sqlite {

namespace detail {

std::optional<Statement> StatementCacheState::take(std::string_view sql) {
  auto found = index.find(sql);
  if (found == index.end()) return std::nullopt;
  auto entry = found->second;
  index.erase(found);
  Statement statement = std::move(entry->statement);
  entries.erase(entry);
  return statement;
}

void StatementCacheState::put(std::string sql, Statement statement) {
  if (capacity == 0) return;  // the statement is finalised as it goes out of scope
  entries.push_front(Entry{std::move(sql), std::move(statement)});
  index.emplace(std::string_view(entries.front().sql), entries.begin());
  trim(capacity);
}

void StatementCacheState::trim(std::size_t keep) {
  while (entries.size() > keep) {
    auto last = std::prev(entries.end());
    auto range = index.equal_range(std::string_view(last->sql));
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == last) {
        index.erase(it);
        break;
      }
    }
    entries.erase(last);
  }
}

}  // namespace detail

CachedStatement& CachedStatement::operator=(CachedStatement&& other) noexcept {
  if (this != &other) {
    give_back();
    cache_ = std::move(other.cache_);
    sql_ = std::move(other.sql_);
    statement_ = std::move(other.statement_);
  }
  return *this;
}

CachedStatement::~CachedStatement() { give_back(); }

void CachedStatement::discard() {
  statement_ = Statement();
  cache_.reset();
}

void CachedStatement::give_back() {
  if (!statement_.valid()) return;
  auto cache = cache_.lock();
  if (!cache) return;  // the connection is gone: just finalise
  statement_.reset();
  statement_.clear_bindings();
  cache->put(std::move(sql_), std::move(statement_));
}

}  // namespace platform::sqlite
