// brelo/tovrel_adapter/safeguarded_migration.cpp — ledger check, backup, dry run, apply, restore.
#include "brelo/tovrel_adapter/safeguarded_migration.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <system_error>

#include "brelo/tovrel_adapter/migrations.h"
#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

namespace fs = std::filesystem;
using platform::sqlite::StepResult;

std::string_view migration_phase_name(MigrationPhase p) {
  static constexpr std::string_view kNames[] = {"Preflight",  "Backup",    "DryRun",     "Applying",
                                                "Validating", "Completed", "RollingBack"};
  return kNames[static_cast<int>(p)];
}

namespace {

StorageError migration_error(std::string m) { return StorageError::migration(std::move(m)); }

fs::path sidecar(const fs::path& p, std::string_view suffix) { return fs::path(p.string() + std::string(suffix)); }

std::uint64_t file_len_or_zero(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

[[nodiscard]] StorageStatus fsync_path(const fs::path& p, bool directory) {
  int fd = ::open(p.c_str(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
  if (fd < 0) return std::unexpected(StorageError::io(std::error_code(errno, std::generic_category()).message()));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(StorageError::io(std::error_code(err, std::generic_category()).message()));
  return {};
}

fs::path parent_or_dot(const fs::path& p) {
  auto parent = p.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

[[nodiscard]] StorageStatus cancel_check(const std::atomic<bool>& cancelled, MigrationPhase phase) {
  if (cancelled.load()) {
    return std::unexpected(
        migration_error(fmt::format("migration cancelled at {} boundary", migration_phase_name(phase))));
  }
  return {};
}

[[nodiscard]] StorageResult<SqliteMigrationValidation> validate_pool(ConnectionPool& pool) {
  PLATFORM_TRY(auto conn, pool.acquire());
  return validate_content_store(*conn);
}

[[nodiscard]] StorageStatus copy_store_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::none, ec);
  if (ec) return std::unexpected(StorageError::io(ec.message()));
  return {};
}

void remove_with_sidecars(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
  fs::remove(sidecar(p, "-wal"), ec);
  fs::remove(sidecar(p, "-shm"), ec);
}

}  // namespace

StorageResult<fs::path> allocate_unique_sibling_path(const fs::path& database_path, std::string_view label) {
  auto dir = parent_or_dot(database_path);
  std::string name = database_path.filename().string();
  if (name.empty()) name = "tovrel.db";
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return std::unexpected(migration_error("second time provided was later than self"));
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = dir / fmt::format("{}.{}-{}-{}", name, label, nanos, attempt);
    std::error_code ec;
    if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found || ec) return candidate;
  }
  return std::unexpected(migration_error(
      fmt::format("could not allocate unique {} path beside {}", label, path_text(database_path))));
}

StorageResult<MigrationPlan> inspect_migration_plan(const ContentStoreConfig& config) {
  PLATFORM_TRY_VOID(config.validate());
  MigrationPlan plan;
  plan.database_path = config.path;
  std::error_code ec;
  auto len = fs::file_size(config.path, ec);
  if (ec || len == 0) return plan;
  plan.footprint_bytes = sat_add(sat_add(len, file_len_or_zero(sidecar(config.path, "-wal"))),
                                 file_len_or_zero(sidecar(config.path, "-shm")));
  plan.required_bytes = sat_add(plan.footprint_bytes > std::numeric_limits<std::uint64_t>::max() / 3
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : plan.footprint_bytes * 3,
                                16'777'216);
  PLATFORM_TRY(auto pool, open_writer_pool(config));
  {
    PLATFORM_TRY(auto conn, pool->acquire());
    PLATFORM_TRY(bool has_ledger, table_exists(*conn, "_applied_migrations"));
    if (!has_ledger) {
      // A first open that failed before the ledger was made (say on a read
      // error) leaves a file with a header but no table: as new as an empty one.
      PLATFORM_TRY(auto any_table, db(conn->prepare("SELECT 1 FROM sqlite_schema LIMIT 1")));
      PLATFORM_TRY(auto step, db(any_table.step()));
      if (step == StepResult::Done) return plan;
      return std::unexpected(migration_error(
          "existing SQLite database has no migration ledger; refusing unverified upgrade"));
    }
    PLATFORM_TRY(auto stmt, db(conn->prepare("SELECT version, success, checksum FROM _applied_migrations ORDER BY version")));
    const auto migrations = embedded_migrations();
    for (;;) {
      PLATFORM_TRY(auto step, db(stmt.step()));
      if (step == StepResult::Done) break;
      PLATFORM_TRY(std::int64_t version, db(stmt.get_int64(0)));
      PLATFORM_TRY(std::int64_t success, db(stmt.get_int64(1)));
      PLATFORM_TRY(auto checksum, db(stmt.get_blob(2)));
      if (success == 0) return std::unexpected(migration_error(fmt::format("migration {} is marked incomplete", version)));
      if (version < 1 || version > kTargetSchemaVersion) {
        return std::unexpected(migration_error(fmt::format("database contains unknown migration version {}", version)));
      }
      const auto& expected = migrations[static_cast<std::size_t>(version - 1)].checksum;
      bool same = std::equal(checksum.begin(), checksum.end(), expected.begin(), expected.end());
      bool stale19 = version == 19 && lower_hex(checksum) == kStaleMigration19ChecksumHex;
      if (!same && !stale19) {
        return std::unexpected(migration_error(fmt::format("migration {} checksum does not match this build", version)));
      }
      plan.current_version = std::max(plan.current_version, version);
    }
    for (const auto& m : migrations) {
      if (m.version > plan.current_version) {
        plan.pending.push_back({m.version, std::string(m.description), lower_hex(m.checksum)});
      }
    }
  }
  pool->close();
  return plan;
}

StorageStatus apply_migration_plan(ConnectionPool& pool, const MigrationPlan& plan, MigrationPhase phase,
                                   const std::atomic<bool>& cancelled) {
  const auto migrations = embedded_migrations();
  for (const auto& planned : plan.pending) {
    PLATFORM_TRY_VOID(cancel_check(cancelled, phase));
    PLATFORM_TRY(auto conn, pool.acquire());
    PLATFORM_TRY_VOID(restamp_stale_checksum(*conn));
    auto one = migrations.subspan(static_cast<std::size_t>(planned.version - 1), 1);
    if (auto r = run_migrations(*conn, one, true); !r) {
      return std::unexpected(migration_error(fmt::format("migration {} failed: {}", planned.version, r.error())));
    }
  }
  return {};
}

StorageStatus restore_migration_backup(const fs::path& database_path, const fs::path& backup) {
  std::error_code ec;
  if (!fs::exists(backup, ec)) {
    return std::unexpected(migration_error("backup does not exist: " + path_text(backup)));
  }
  {
    auto config = ContentStoreConfig::for_file(backup);
    config.create_if_missing = false;
    PLATFORM_TRY(auto pool, open_writer_pool(config));
    PLATFORM_TRY(auto v, validate_pool(*pool));
    pool->close();
    if (!v.integrity_ok || v.foreign_key_violations != 0) {
      return std::unexpected(migration_error(
          fmt::format("migration backup failed validation: integrity_ok={}, foreign_key_violations={}",
                      v.integrity_ok, v.foreign_key_violations)));
    }
  }
  PLATFORM_TRY(auto restore_path, allocate_unique_sibling_path(database_path, "migration-restore"));
  PLATFORM_TRY_VOID(copy_store_file(backup, restore_path));
  if (auto r = fsync_path(restore_path, false); !r) {
    fs::remove(restore_path, ec);
    return r;
  }
  // The restored file must not meet the upgraded file's write-ahead log: SQLite
  // would replay it onto the restored pages. A log that cannot be removed
  // fails the restore; the backup stays for a manual recovery.
  for (const char* suffix : {"-wal", "-shm"}) {
    auto side = sidecar(database_path, suffix);
    std::error_code rm;
    fs::remove(side, rm);
    if (rm) {
      fs::remove(restore_path, ec);
      return std::unexpected(StorageError::io(fmt::format("cannot remove {}: {}", path_text(side), rm.message())));
    }
  }
  fs::rename(restore_path, database_path, ec);
  if (ec) {
    std::error_code ignore;
    fs::remove(restore_path, ignore);
    return std::unexpected(StorageError::io(ec.message()));
  }
  return fsync_path(parent_or_dot(database_path), true);
}

StorageResult<SafeguardedOutcome> run_safeguarded_migration(const ContentStoreConfig& config,
                                                            const std::atomic<bool>& cancelled) {
  const auto started = std::chrono::steady_clock::now();
  PLATFORM_TRY(auto plan, inspect_migration_plan(config));
  if (plan.pending.empty()) return SafeguardedOutcome{};

  MigrationReport report;
  PLATFORM_TRY_VOID(cancel_check(cancelled, MigrationPhase::Preflight));
  {
    PLATFORM_TRY(auto source_pool, open_writer_pool(config));
    PLATFORM_TRY(report.source, validate_pool(*source_pool));
    if (!report.source.integrity_ok || report.source.foreign_key_violations != 0) {
      return std::unexpected(migration_error(
          fmt::format("source database failed validation: integrity_ok={}, foreign_key_violations={}",
                      report.source.integrity_ok, report.source.foreign_key_violations)));
    }
    PLATFORM_TRY(report.backup_path, allocate_unique_sibling_path(config.path, "migration-backup"));
    std::error_code ec;
    if (fs::exists(report.backup_path, ec)) {
      return std::unexpected(migration_error("refusing to overwrite backup " + path_text(report.backup_path)));
    }
    {
      PLATFORM_TRY(auto conn, source_pool->acquire());
      PLATFORM_TRY(auto n, db(conn->execute("VACUUM main INTO ?", report.backup_path.string())));
      (void)n;
    }
    PLATFORM_TRY_VOID(fsync_path(report.backup_path, false));
    PLATFORM_TRY_VOID(fsync_path(parent_or_dot(report.backup_path), true));
    source_pool->close();
  }
  PLATFORM_TRY_VOID(cancel_check(cancelled, MigrationPhase::Backup));

  {
    PLATFORM_TRY(auto dry_path, allocate_unique_sibling_path(config.path, "migration-dry-run"));
    PLATFORM_TRY_VOID(copy_store_file(report.backup_path, dry_path));
    auto dry_config = config;
    dry_config.path = dry_path;
    auto rehearse = [&]() -> StorageResult<SqliteMigrationValidation> {
      PLATFORM_TRY(auto pool, open_writer_pool(dry_config));
      PLATFORM_TRY_VOID(apply_migration_plan(*pool, plan, MigrationPhase::DryRun, cancelled));
      PLATFORM_TRY(auto v, validate_pool(*pool));
      pool->close();
      return v;
    };
    auto dry = rehearse();
    remove_with_sidecars(dry_path);
    if (!dry) return std::unexpected(dry.error());
    report.dry_run = *dry;
    if (!validation_matches(report.source, report.dry_run)) {
      return std::unexpected(migration_error(fmt::format("dry-run validation failed: before={}, after={}",
                                                         to_string(report.source.checksums),
                                                         to_string(report.dry_run))));
    }
  }
  PLATFORM_TRY_VOID(cancel_check(cancelled, MigrationPhase::DryRun));

  PLATFORM_TRY(auto pool, open_writer_pool(config));
  auto applied = [&]() -> StorageStatus {
    PLATFORM_TRY_VOID(apply_migration_plan(*pool, plan, MigrationPhase::Applying, cancelled));
    PLATFORM_TRY(report.post_migration, validate_pool(*pool));
    if (!validation_matches(report.source, report.post_migration)) {
      return std::unexpected(migration_error(fmt::format("post-migration validation failed: before={}, after={}",
                                                         to_string(report.source.checksums),
                                                         to_string(report.post_migration))));
    }
    return {};
  }();
  pool->close();
  if (!applied) {
    if (auto restored = restore_migration_backup(config.path, report.backup_path); !restored) {
      return std::unexpected(migration_error(fmt::format("{}; automatic rollback also failed: {}",
                                                         display(applied.error()), display(restored.error()))));
    }
    return std::unexpected(applied.error());
  }
  report.plan = std::move(plan);
  report.elapsed = std::chrono::steady_clock::now() - started;
  return SafeguardedOutcome{std::move(report)};
}

}  // namespace brelo::tovrel_adapter
