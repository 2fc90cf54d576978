// brelo/tovrel_adapter/storage_error.cpp — display texts and conversions of StorageError.
#include "brelo/tovrel_adapter/storage_error.h"

#include <charconv>
#include <optional>

#include "platform/base/format.h"

namespace brelo::tovrel_adapter {
namespace {

// Whole seconds plus the fraction, with exactly one decimal: 5s → "5.0".
std::string seconds_text(std::chrono::nanoseconds d) {
  auto ns = d.count() < 0 ? 0 : d.count();
  double secs = static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
  return fmt::format("{:.1f}", secs);
}

// An unsigned decimal that fits 32 bits, with one optional leading '+'.
std::optional<std::uint32_t> parse_code(std::string_view code) {
  if (!code.empty() && code.front() == '+') code.remove_prefix(1);
  if (code.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), v);
  if (ec != std::errc() || ptr != code.data() + code.size()) return std::nullopt;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return v;
}

std::string driver_display(const platform::sqlite::SqliteError& e) {
  if (!e.is_database_error()) return platform::sqlite::display(e);
  return fmt::format("error returned from database: ({}) {}", e.extended_code, e.message);
}

}  // namespace

std::string_view backend_kind_name(StorageBackendKind kind) {
  switch (kind) {
    case StorageBackendKind::Local: return "local content store";
    case StorageBackendKind::Remote: return "remote content store";
    case StorageBackendKind::Custom: return "custom";
  }
  return "custom";
}

std::string display(const StorageError& e) {
  using K = StorageError::Kind;
  switch (e.kind) {
    case K::InvalidConfiguration: return fmt::format("invalid storage configuration: {}", e.message);
    case K::Migration: return fmt::format("{} migration failed: {}", backend_kind_name(e.backend), e.message);
    case K::NotFound: return fmt::format("{} not found: {}", e.what, e.message);
    case K::Corrupt: return fmt::format("corrupt storage data: {}", e.message);
    case K::Serialization: return fmt::format("serialization failed: {}", e.message);
    case K::VersionOutOfRange: return fmt::format("version {} exceeds backend range", e.value);
    case K::Busy: return fmt::format("storage remained busy for {} seconds", seconds_text(e.duration));
    case K::CapacityExhausted: return fmt::format("storage capacity exhausted: {}", e.message);
    case K::PermissionDenied: return fmt::format("storage permission denied: {}", e.message);
    case K::Timeout: return fmt::format("{} timed out after {} seconds", e.message, seconds_text(e.duration));
    case K::Conflict: return fmt::format("storage conflict: {}", e.message);
    case K::Io: return fmt::format("storage I/O failed: {}", e.message);
    case K::Backend: return fmt::format("{} storage failed: {}", backend_kind_name(e.backend), e.message);
  }
  return e.message;
}

StorageError StorageError::from_db_parts(std::string_view code, std::string message, std::string display_text) {
  if (auto c = parse_code(code)) {
    switch (*c & 0xFF) {
      case 3:
      case 8: return permission_denied(std::move(message));
      case 5:
      case 6: return busy(std::chrono::nanoseconds(0));
      case 11:
      case 26: return corrupt(std::move(message));
      case 13: return capacity_exhausted(std::move(message));
      default: break;
    }
  }
  const std::string_view m = message;
  if (m.find("database is locked") != std::string_view::npos || m.find("database is busy") != std::string_view::npos) {
    return busy(std::chrono::nanoseconds(0));
  }
  if (m.find("database or disk is full") != std::string_view::npos) return capacity_exhausted(std::move(message));
  if (m.find("readonly database") != std::string_view::npos || m.find("permission denied") != std::string_view::npos) {
    return permission_denied(std::move(message));
  }
  if (m.find("database disk image is malformed") != std::string_view::npos ||
      m.find("file is not a database") != std::string_view::npos) {
    return corrupt(std::move(message));
  }
  return backend_failed(std::move(display_text));
}

StorageError StorageError::from_db_driver(const platform::sqlite::SqliteError& e) {
  if (!e.is_database_error()) return backend_failed(driver_display(e));
  if (e.extended_code == SQLITE_CONSTRAINT_UNIQUE || e.extended_code == SQLITE_CONSTRAINT_PRIMARYKEY ||
      e.extended_code == SQLITE_CONSTRAINT_FOREIGNKEY) {
    return conflict(e.message);
  }
  return from_db_parts(std::to_string(e.extended_code), e.message, driver_display(e));
}

StorageError StorageError::from_json(const platform::json::Error& e) { return serialization(e.to_string()); }

StorageError StorageError::from_io(const std::error_code& e) { return backend_failed(e.message()); }

StorageError storage_error_with_context(std::string_view label, const platform::json::Error& e) {
  return StorageError::corrupt(fmt::format("invalid persisted {} JSON: {}", label, e.to_string()));
}

StorageError backend_from_driver(const platform::sqlite::SqliteError& e) { return StorageError::backend_failed(driver_display(e)); }

}  // namespace brelo::tovrel_adapter
