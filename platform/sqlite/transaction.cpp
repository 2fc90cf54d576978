#include "platform/sqlite/transaction.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

#include "platform/base/format.h"
#include "platform/sqlite/connection.h"

namespace platform::sqlite {

namespace {

std::string_view begin_sql(TransactionKind kind) {
  switch (kind) {
    case TransactionKind::Deferred: return "BEGIN DEFERRED";
    case TransactionKind::Immediate: return "BEGIN IMMEDIATE";
    case TransactionKind::Exclusive: return "BEGIN EXCLUSIVE";
  }
  return "BEGIN";
}

bool is_savepoint_name(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// Savepoint names only need to differ from the ones still open on the same
// connection; a process-wide counter is the simplest way to get that.
std::atomic<std::uint64_t> next_savepoint{1};

}  // namespace

Result<Transaction> Transaction::begin(Connection& db, TransactionKind kind) {
  PLATFORM_TRY_VOID(db.exec(begin_sql(kind)));
  return Transaction(db, std::string());
}

Result<Transaction> Transaction::savepoint(Connection& db) {
  return savepoint(db, fmt::format("savepoint_{}", next_savepoint.fetch_add(1, std::memory_order_relaxed)));
}

Result<Transaction> Transaction::savepoint(Connection& db, std::string_view name) {
  if (!is_savepoint_name(name)) {
    return std::unexpected(SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_MISUSE,
                                              fmt::format("invalid savepoint name: {}", name)));
  }
  PLATFORM_TRY_VOID(db.exec(fmt::format("SAVEPOINT {}", name)));
  return Transaction(db, std::string(name));
}

Transaction::Transaction(Transaction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), savepoint_(std::move(other.savepoint_)) {}

Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    rollback_quietly();
    db_ = std::exchange(other.db_, nullptr);
    savepoint_ = std::move(other.savepoint_);
  }
  return *this;
}

Transaction::~Transaction() { rollback_quietly(); }

Status Transaction::commit() {
  if (db_ == nullptr) {
    return std::unexpected(SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_MISUSE,
                                              "transaction already ended"));
  }
  Status status = savepoint_.empty() ? db_->exec("COMMIT") : db_->exec(fmt::format("RELEASE {}", savepoint_));
  if (!status) {
    // A failed COMMIT (e.g. SQLITE_BUSY, a deferred foreign-key violation)
    // leaves the transaction open; never leave it so.
    rollback_quietly();
    return status;
  }
  db_ = nullptr;
  return {};
}

Status Transaction::rollback() {
  if (db_ == nullptr) {
    return std::unexpected(SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_MISUSE,
                                              "transaction already ended"));
  }
  Connection* db = std::exchange(db_, nullptr);
  if (savepoint_.empty()) return db->exec("ROLLBACK");
  // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE ends it.
  PLATFORM_TRY_VOID(db->exec(fmt::format("ROLLBACK TO {}", savepoint_)));
  return db->exec(fmt::format("RELEASE {}", savepoint_));
}

void Transaction::rollback_quietly() {
  if (db_ == nullptr) return;
  Connection* db = db_;
  // SQLite rolls a transaction back by itself after some failures (SQLITE_FULL,
  // SQLITE_IOERR, an interrupt, ...); then there is nothing left to undo.
  // Whoever drops a transaction unfinished already has its own error to report;
  // a failing rollback leaves SQLite to discard the changes when it closes.
  if (db->is_open() && !db->is_autocommit()) (void)rollback();
  db_ = nullptr;
}

}  // namespace platform::sqlite
