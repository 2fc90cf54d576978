// brelo/tovrel_adapter/config.h — the content store's configuration and clock.
//
//   auto config = ContentStoreConfig::for_file(data_dir / "brelo.sqlite3");
//   PLATFORM_TRY_VOID(config.validate());   // "SQLite max_connections must be between 1 and 8, got 9"
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "brelo/tovrel_adapter/storage_error.h"

namespace brelo::tovrel_adapter {

inline constexpr std::string_view kContentStoreFileName = "brelo.sqlite3";

struct ContentStoreConfig {
  std::filesystem::path path;
  std::chrono::nanoseconds busy_timeout = std::chrono::seconds(5);
  std::uint64_t read_mmap_size = 33'554'432;
  std::uint32_t max_connections = 2;
  std::uint32_t read_max_connections = 1;
  std::uint32_t read_cache_size_kib = 1024;
  bool create_if_missing = true;
  bool synchronous_normal = false;

  // The start-up settings for a store file.
  static ContentStoreConfig for_file(std::filesystem::path path);

  // ContentStoreConfig::validate: the checks in order; creates missing parent
  // directories as its last step.
  [[nodiscard]] StorageStatus validate() const;
};

// storage_now_millis: wall-clock milliseconds since the Unix epoch, read
// through the process clock (platform::base::now_ms, injectable in tests).
[[nodiscard]] StorageResult<std::int64_t> storage_now_millis();

// The text for a path in messages.
std::string path_text(const std::filesystem::path& p);

}  // namespace brelo::tovrel_adapter
