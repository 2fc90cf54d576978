// platform/sqlite/transaction.h — transaction and savepoint guards.
//
// A Transaction rolls back when destroyed unless commit() succeeded, so every
// early return (PLATFORM_TRY) leaves nothing half-written:
//
//   PLATFORM_TRY(Transaction tx, Transaction::begin(db, TransactionKind::Immediate));
//   PLATFORM_TRY(auto n, db.execute("UPDATE nodes SET version = version + 1 WHERE id = ?1", id));
//   {
//     PLATFORM_TRY(Transaction sp, Transaction::savepoint(db));   // nested: SAVEPOINT savepoint_1
//     if (!try_optional_step(db)) return sp.rollback();         // ROLLBACK TO + RELEASE
//     PLATFORM_TRY_VOID(sp.commit());                              // RELEASE
//   }
//   return tx.commit();                                         // COMMIT
//
// commit() reports the failure of COMMIT; when the connection is then still in
// a transaction it is rolled back, so a failed commit never leaves one open.
// Rolling back ignores errors (SQLite may have rolled back already, e.g. after
// SQLITE_FULL or an interrupt). Guards must end innermost first, on the thread
// that uses the connection; the Connection object must stay where it is (not
// moved, not destroyed) while a guard is active.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sqlite/error.h"

namespace platform::sqlite {

class Connection;

enum class TransactionKind : std::uint8_t {
  Deferred,   // "BEGIN DEFERRED": locks are taken by the first read/write
  Immediate,  // "BEGIN IMMEDIATE": the write lock is taken now (waits up to the busy timeout)
  Exclusive,  // "BEGIN EXCLUSIVE"
};

class Transaction {
 public:
  // BEGIN DEFERRED / IMMEDIATE / EXCLUSIVE. Fails (SQLite's "cannot start a
  // transaction within a transaction") when one is already open: nest with savepoint().
  [[nodiscard]] static Result<Transaction> begin(Connection& db, TransactionKind kind = TransactionKind::Deferred);
  // SAVEPOINT with a generated name (savepoint_<n>); works inside a transaction
  // (nesting) or outside one (then it starts a deferred transaction).
  [[nodiscard]] static Result<Transaction> savepoint(Connection& db);
  // SAVEPOINT with a given name (letters, digits, underscore; else InvalidArgument).
  [[nodiscard]] static Result<Transaction> savepoint(Connection& db, std::string_view name);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // COMMIT (or RELEASE for a savepoint). On failure the transaction is rolled
  // back if still open and the COMMIT error is returned. Calling it on a guard
  // that already ended fails with SQLITE_MISUSE.
  [[nodiscard]] Status commit();
  // ROLLBACK (or ROLLBACK TO + RELEASE for a savepoint); reports SQLite's error.
  [[nodiscard]] Status rollback();

  bool active() const { return db_ != nullptr; }
  bool is_savepoint() const { return !savepoint_.empty(); }
  // The savepoint's name; empty for a transaction.
  const std::string& name() const { return savepoint_; }

 private:
  Transaction(Connection& db, std::string savepoint) : db_(&db), savepoint_(std::move(savepoint)) {}
  void rollback_quietly();

  Connection* db_ = nullptr;
  std::string savepoint_;
};

}  // namespace platform::sqlite
