// brelo/storage_sqlite/database_error.h — the two error types of the product database.
//
// DatabaseWorkerError is the service's own failure; jobs return it. A store
// operation turns it into ProductStoreError::Storage with its display text:
//   display(to_store_error(DatabaseWorkerError::initialization("tag not found")))
//     == "storage failure: database worker initialization failed: tag not found"
//
// Inside a job, SQLite errors, DomainError and ValueError convert implicitly,
// so PLATFORM_TRY works on all of them (the last two become Initialization with
// their display text).
#pragma once

#include <cstdint>
#include <string>

#include "brelo/core/domain_error.h"
#include "brelo/core/value_error.h"
#include "platform/sqlite/error.h"

namespace brelo::storage_sqlite {

struct DatabaseWorkerError {
  enum class Kind : std::uint8_t { Sqlite, WorkerStopped, Initialization, Migration };

  Kind kind = Kind::WorkerStopped;
  platform::sqlite::SqliteError sqlite;  // Sqlite, Migration
  std::string message;                   // Initialization; the name for Migration
  std::uint32_t version = 0;             // Migration

  DatabaseWorkerError() = default;
  DatabaseWorkerError(platform::sqlite::SqliteError error)  // NOLINT: implicit on purpose
      : kind(Kind::Sqlite), sqlite(std::move(error)) {}
  DatabaseWorkerError(const core::DomainError& error)  // NOLINT
      : kind(Kind::Initialization), message(core::display(error)) {}
  DatabaseWorkerError(const core::ValueError& error)  // NOLINT
      : kind(Kind::Initialization), message(core::display(error)) {}

  static DatabaseWorkerError worker_stopped() { return {}; }
  static DatabaseWorkerError initialization(std::string message) {
    DatabaseWorkerError e;
    e.kind = Kind::Initialization;
    e.message = std::move(message);
    return e;
  }
  static DatabaseWorkerError migration(std::uint32_t version, std::string name,
                                       platform::sqlite::SqliteError source) {
    DatabaseWorkerError e;
    e.kind = Kind::Migration;
    e.version = version;
    e.message = std::move(name);
    e.sqlite = std::move(source);
    return e;
  }

  // "SQLite failure: …", "database worker stopped unexpectedly",
  // "database worker initialization failed: …", "migration V (name) failed: …".
  std::string display() const;
};

// A job refusal with a message (Initialization).
inline std::unexpected<DatabaseWorkerError> refuse(std::string message) {
  return std::unexpected(DatabaseWorkerError::initialization(std::move(message)));
}

struct ProductStoreError {
  enum class Kind : std::uint8_t { Domain, NotFound, PermissionDenied, Storage, EventPublication };

  Kind kind = Kind::Storage;
  core::DomainError domain;  // Domain
  std::string text;          // Storage, EventPublication

  static ProductStoreError storage(std::string text) {
    ProductStoreError e;
    e.text = std::move(text);
    return e;
  }

  // The DomainError's text, "resource not found", "permission denied",
  // "storage failure: …", "event publication failure: …".
  std::string display() const;
};

inline ProductStoreError to_store_error(const DatabaseWorkerError& error) {
  return ProductStoreError::storage(error.display());
}

}  // namespace brelo::storage_sqlite
