// brelo/tovrel_adapter/migrations.h — the embedded schema migrations and their runner.
//
// Twenty forward-only scripts, each run once inside its own transaction and
// recorded in the ledger `_applied_migrations` with the SHA-384 of its exact
// text (CR LF line ends):
//   embedded_migrations()[0].version       → 1
//   embedded_migrations()[0].description   → "initial"
//   run_migrations(conn, embedded_migrations(), false)   // applies what the ledger lacks
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "brelo/tovrel_adapter/storage_error.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

inline constexpr std::int64_t kTargetSchemaVersion = 20;

using Sha384 = std::array<std::uint8_t, 48>;

struct EmbeddedMigration {
  std::int64_t version = 0;
  std::string_view description;
  std::string sql;   // the text as run and hashed (CR LF line ends)
  Sha384 checksum{};
};

// The twenty migrations; version N is entry N - 1.
std::span<const EmbeddedMigration> embedded_migrations();

// The checksum of migration 19 recorded by earlier builds, which is accepted
// and re-stamped.
inline constexpr std::string_view kStaleMigration19ChecksumHex =
    "abfe8401d99ae9d14348018df0e93e9766119f0027c44fe319dacf78092f9ef02a6b9a2d6ac04eac4c6deb4b8b0b6513";

[[nodiscard]] StorageResult<Sha384> sha384(std::string_view bytes);
std::string lower_hex(std::span<const std::uint8_t> bytes);

// The migration runner: applies the given migrations the ledger lacks. Its
// error is the runner's message text (the opener wraps it as a Migration error).
[[nodiscard]] std::expected<void, std::string> run_migrations(platform::sqlite::Connection& conn,
                                                              std::span<const EmbeddedMigration> migrations,
                                                              bool ignore_missing);

// table_exists: whether sqlite_master names the table.
[[nodiscard]] StorageResult<bool> table_exists(platform::sqlite::Connection& conn, std::string_view table);

// restamp_stale_checksum: replaces the stale version-19 checksum with the current one.
[[nodiscard]] StorageStatus restamp_stale_checksum(platform::sqlite::Connection& conn);

namespace detail {
struct MigrationSource {
  std::int64_t version;
  std::string_view description;
  std::string_view sql_lf;
};
extern const MigrationSource kMigrationSources[20];
}  // namespace detail

}  // namespace brelo::tovrel_adapter
