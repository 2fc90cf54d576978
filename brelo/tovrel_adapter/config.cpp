// brelo/tovrel_adapter/config.cpp — configuration checks and the store clock.
#include "brelo/tovrel_adapter/config.h"

#include <system_error>

#include "platform/base/format.h"
#include "platform/base/time.h"

namespace brelo::tovrel_adapter {

ContentStoreConfig ContentStoreConfig::for_file(std::filesystem::path path) {
  ContentStoreConfig c;
  c.path = std::move(path);
  return c;
}

std::string path_text(const std::filesystem::path& p) { return p.string(); }

StorageStatus ContentStoreConfig::validate() const {
  if (path.empty()) return std::unexpected(StorageError::invalid_configuration("SQLite database path cannot be empty"));
  if (!create_if_missing) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || ec) {
      return std::unexpected(
          StorageError::invalid_configuration("SQLite database does not exist: " + path_text(path)));
    }
  }
  if (max_connections < 1 || max_connections > 8) {
    return std::unexpected(StorageError::invalid_configuration(
        fmt::format("SQLite max_connections must be between 1 and 8, got {}", max_connections)));
  }
  if (read_max_connections < 1 || read_max_connections > 8) {
    return std::unexpected(StorageError::invalid_configuration(
        fmt::format("SQLite read_max_connections must be between 1 and 8, got {}", read_max_connections)));
  }
  auto parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(StorageError::io(ec.message()));
  }
  return {};
}

StorageResult<std::int64_t> storage_now_millis() {
  std::int64_t ms = platform::base::now_ms();
  if (ms < 0) return std::unexpected(StorageError::io("second time provided was later than self"));
  return ms;
}

}  // namespace brelo::tovrel_adapter
