// brelo/tovrel_adapter/safeguarded_migration.h — upgrading an existing store file safely.
//
// Before the migration runner touches a database that lacks migrations, the
// upgrade verifies the ledger, validates the file, backs it up (VACUUM INTO),
// rehearses the plan on a copy of the backup, applies it, compares content
// digests and restores the backup when anything fails. A new or empty file
// needs none of this.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "brelo/tovrel_adapter/config.h"
#include "brelo/tovrel_adapter/pool.h"
#include "brelo/tovrel_adapter/validation.h"

namespace brelo::tovrel_adapter {

enum class MigrationPhase : std::uint8_t { Preflight, Backup, DryRun, Applying, Validating, Completed, RollingBack };
std::string_view migration_phase_name(MigrationPhase p);

struct PlannedMigration {
  std::int64_t version = 0;
  std::string description;
  std::string checksum_hex;
};

struct MigrationPlan {
  std::filesystem::path database_path;
  std::vector<PlannedMigration> pending;
  std::int64_t current_version = 0;
  std::int64_t target_version = 20;
  std::uint64_t footprint_bytes = 0;
  std::uint64_t required_bytes = 0;
};

struct MigrationReport {
  MigrationPlan plan;
  std::filesystem::path backup_path;
  SqliteMigrationValidation source;
  SqliteMigrationValidation dry_run;
  SqliteMigrationValidation post_migration;
  std::chrono::nanoseconds elapsed{0};
};

// Not needed (nullopt) or migrated with its report.
using SafeguardedOutcome = std::optional<MigrationReport>;

// Preflight only: the plan for `config` (an empty plan for a new or empty file).
[[nodiscard]] StorageResult<MigrationPlan> inspect_migration_plan(const ContentStoreConfig& config);

[[nodiscard]] StorageResult<SafeguardedOutcome> run_safeguarded_migration(const ContentStoreConfig& config,
                                                                          const std::atomic<bool>& cancelled);

[[nodiscard]] StorageStatus apply_migration_plan(ConnectionPool& pool, const MigrationPlan& plan, MigrationPhase phase,
                                                 const std::atomic<bool>& cancelled);

[[nodiscard]] StorageResult<std::filesystem::path> allocate_unique_sibling_path(
    const std::filesystem::path& database_path, std::string_view label);

// Restores `backup` over `database_path`. A -wal or -shm file of the database
// that cannot be removed fails the restore (a stale log would be replayed onto
// the restored file); the backup is kept either way.
[[nodiscard]] StorageStatus restore_migration_backup(const std::filesystem::path& database_path,
                                                     const std::filesystem::path& backup);

}  // namespace brelo::tovrel_adapter
