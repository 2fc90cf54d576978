#include "brelo/storage_sqlite/migrations.h"

#include <string>

#include "platform/base/format.h"
#include "platform/sqlite/clock.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;
using platform::sqlite::Transaction;

std::expected<void, DatabaseWorkerError> run_product_migrations(Connection& db) {
  return run_migrations(db, product_migrations());
}

std::expected<void, DatabaseWorkerError> run_migrations(Connection& db,
                                                        std::span<const ProductMigration> list) {
  PLATFORM_TRY_VOID(db.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      "version INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, applied_at_ms INTEGER NOT NULL)"));
  // SQLite 3.40 yields NULL for unixepoch('subsec'); the Julian-day form gives
  // the same whole milliseconds on SQLite's own clock.
  const std::string record_sql =
      "INSERT INTO schema_migrations(version, name, applied_at_ms) VALUES (?1, ?2, " +
      std::string(platform::sqlite::kUnixMillisNowSql) + ")";
  for (const ProductMigration& migration : list) {
    PLATFORM_TRY(auto lookup, db.prepare("SELECT name FROM schema_migrations WHERE version = ?1"));
    PLATFORM_TRY_VOID(lookup.bind(1, static_cast<std::int64_t>(migration.version)));
    PLATFORM_TRY(StepResult found, lookup.step());
    if (found == StepResult::Row) {
      const std::string stored(lookup.column_text(0));
      if (stored == migration.name) continue;
      return refuse(fmt::format("migration {} name mismatch: expected {}, found {}",
                                migration.version, migration.name, stored));
    }
    PLATFORM_TRY(Transaction tx, Transaction::begin(db));
    if (auto applied = db.exec(migration.script); !applied) {
      return std::unexpected(DatabaseWorkerError::migration(
          migration.version, std::string(migration.name), applied.error()));
    }
    PLATFORM_TRY_VOID(db.execute(record_sql, static_cast<std::int64_t>(migration.version),
                              migration.name));
    PLATFORM_TRY_VOID(tx.commit());
  }
  return {};
}

}  // namespace brelo::storage_sqlite
