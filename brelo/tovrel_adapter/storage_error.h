// brelo/tovrel_adapter/storage_error.h — the one error of the editor content store.
//
// Every store operation returns std::expected<T, StorageError>. The display
// texts are fixed:
//   display(StorageError::corrupt("depth is out of range: 70000"))
//     → "corrupt storage data: depth is out of range: 70000"
//   display(StorageError::busy(std::chrono::seconds(5)))
//     → "storage remained busy for 5.0 seconds"
// Lower-level failures come in through from_db_driver (SQLite), from_json,
// from_io and storage_error_with_context.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/json/error.h"
#include "platform/sqlite/error.h"

namespace brelo::tovrel_adapter {

enum class StorageBackendKind : std::uint8_t { Local, Remote, Custom };

// "local content store", "remote content store", "custom".
std::string_view backend_kind_name(StorageBackendKind kind);

struct StorageError {
  enum class Kind : std::uint8_t {
    InvalidConfiguration,
    Migration,
    NotFound,
    Corrupt,
    Serialization,
    VersionOutOfRange,
    Busy,
    CapacityExhausted,
    PermissionDenied,
    Timeout,
    Conflict,
    Io,
    Backend,
  };
  Kind kind = Kind::Backend;
  StorageBackendKind backend = StorageBackendKind::Local;  // Migration, Backend
  std::string message;     // the message; NotFound: the id; Timeout: the operation
  std::string what;        // NotFound: the kind of thing looked for
  std::uint64_t value = 0; // VersionOutOfRange
  std::chrono::nanoseconds duration{0};  // Busy, Timeout

  static StorageError make(Kind k, std::string m = {}, StorageBackendKind b = StorageBackendKind::Local) {
    StorageError e;
    e.kind = k;
    e.backend = b;
    e.message = std::move(m);
    return e;
  }
  static StorageError invalid_configuration(std::string m) { return make(Kind::InvalidConfiguration, std::move(m)); }
  static StorageError migration(std::string m, StorageBackendKind b = StorageBackendKind::Local) {
    return make(Kind::Migration, std::move(m), b);
  }
  static StorageError not_found(std::string what, std::string id) {
    StorageError e = make(Kind::NotFound, std::move(id));
    e.what = std::move(what);
    return e;
  }
  static StorageError corrupt(std::string m) { return make(Kind::Corrupt, std::move(m)); }
  static StorageError serialization(std::string m) { return make(Kind::Serialization, std::move(m)); }
  static StorageError version_out_of_range(std::uint64_t v) {
    StorageError e = make(Kind::VersionOutOfRange);
    e.value = v;
    return e;
  }
  static StorageError busy(std::chrono::nanoseconds waited) {
    StorageError e = make(Kind::Busy);
    e.duration = waited;
    return e;
  }
  static StorageError capacity_exhausted(std::string m) { return make(Kind::CapacityExhausted, std::move(m)); }
  static StorageError permission_denied(std::string m) { return make(Kind::PermissionDenied, std::move(m)); }
  static StorageError timeout(std::string operation, std::chrono::nanoseconds limit) {
    StorageError e = make(Kind::Timeout, std::move(operation));
    e.duration = limit;
    return e;
  }
  static StorageError conflict(std::string m) { return make(Kind::Conflict, std::move(m)); }
  static StorageError io(std::string m) { return make(Kind::Io, std::move(m)); }
  static StorageError backend_failed(std::string m, StorageBackendKind b = StorageBackendKind::Local) {
    return make(Kind::Backend, std::move(m), b);
  }

  // StorageError::from_db_driver: SQLite's codes and texts mapped to variants.
  static StorageError from_db_driver(const platform::sqlite::SqliteError& e);
  // The same when the driver reported the code as text (a code that is not
  // an unsigned 32-bit decimal counts as absent and the message is matched).
  static StorageError from_db_parts(std::string_view code, std::string message, std::string display_text);
  // StorageError::from_json: Serialization with the error's text and position.
  static StorageError from_json(const platform::json::Error& e);
  // StorageError::from_io: Backend(Local, the I/O error's text).
  static StorageError from_io(const std::error_code& e);
};

// The display text of each variant.
std::string display(const StorageError& e);

// storage_error_with_context: Corrupt("invalid persisted " + label + " JSON: " + error text).
StorageError storage_error_with_context(std::string_view label, const platform::json::Error& e);
// storage_corrupt_from_str: Corrupt holding a copy of a fixed text.
inline StorageError storage_corrupt_from_str(std::string_view text) { return StorageError::corrupt(std::string(text)); }

// Backend(Local, the driver's display text), not mapped: the journal's own rule.
StorageError backend_from_driver(const platform::sqlite::SqliteError& e);

template <class T>
using StorageResult = std::expected<T, StorageError>;
using StorageStatus = std::expected<void, StorageError>;

// Maps a driver result into the store's error (from_db_driver).
template <class T>
[[nodiscard]] StorageResult<T> db(platform::sqlite::Result<T> r) {
  if (!r) return std::unexpected(StorageError::from_db_driver(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}
// The same with the journal's Backend mapping.
template <class T>
[[nodiscard]] StorageResult<T> db_backend(platform::sqlite::Result<T> r) {
  if (!r) return std::unexpected(backend_from_driver(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

}  // namespace brelo::tovrel_adapter
