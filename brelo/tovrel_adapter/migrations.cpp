// brelo/tovrel_adapter/migrations.cpp — checksums, the ledger and the migration runner.
#include "brelo/tovrel_adapter/migrations.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "brelo/tovrel_adapter/digest.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/sqlite/transaction.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

StorageResult<Sha384> sha384(std::string_view bytes) {
  PLATFORM_TRY(auto digest_bytes, digest(DigestAlgorithm::Sha384, bytes));
  Sha384 out{};
  std::copy(digest_bytes.begin(), digest_bytes.end(), out.begin());
  return out;
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

std::span<const EmbeddedMigration> embedded_migrations() {
  static const std::vector<EmbeddedMigration> all = [] {
    std::vector<EmbeddedMigration> v;
    for (const auto& src : detail::kMigrationSources) {
      EmbeddedMigration m;
      m.version = src.version;
      m.description = src.description;
      for (char c : src.sql_lf) {
        if (c == '\n') m.sql.push_back('\r');
        m.sql.push_back(c);
      }
      // The table is built once, from text compiled in; without its
      // checksums no store can be opened or checked, so this stops the program.
      auto checksum = sha384(m.sql);
      if (!checksum) platform::base::fatal("embedded migration checksum: " + display(checksum.error()));
      m.checksum = *checksum;
      v.push_back(std::move(m));
    }
    return v;
  }();
  return all;
}

StorageResult<bool> table_exists(Connection& conn, std::string_view table) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, table)));
  PLATFORM_TRY(auto step, db(stmt->step()));
  if (step != StepResult::Row) return false;
  return stmt->column_int64(0) != 0;
}

StorageStatus restamp_stale_checksum(Connection& conn) {
  PLATFORM_TRY(bool exists, table_exists(conn, "_applied_migrations"));
  if (!exists) return {};
  const auto& current = embedded_migrations()[18].checksum;
  PLATFORM_TRY(auto n, db(conn.execute(
                        "UPDATE _applied_migrations SET checksum = ? WHERE version = 19 AND lower(hex(checksum)) = ?",
                        current, kStaleMigration19ChecksumHex)));
  (void)n;
  return {};
}

namespace {

constexpr std::string_view kCreateLedger =
    "CREATE TABLE IF NOT EXISTS _applied_migrations (\n"
    "    version BIGINT PRIMARY KEY,\n"
    "    description TEXT NOT NULL,\n"
    "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    success BOOLEAN NOT NULL,\n"
    "    checksum BLOB NOT NULL,\n"
    "    execution_time BIGINT NOT NULL\n"
    ");";

std::string runner_db_error(const platform::sqlite::SqliteError& e) {
  return "while executing migrations: " + platform::sqlite::display(e);
}

}  // namespace

std::expected<void, std::string> run_migrations(Connection& conn, std::span<const EmbeddedMigration> migrations,
                                                bool ignore_missing) {
  auto fail = [](std::string m) { return std::unexpected(std::move(m)); };
  if (auto r = conn.exec(kCreateLedger); !r) return fail(runner_db_error(r.error()));

  {
    auto stmt = conn.prepare("SELECT version FROM _applied_migrations WHERE success = false ORDER BY version LIMIT 1");
    if (!stmt) return fail(runner_db_error(stmt.error()));
    auto step = stmt->step();
    if (!step) return fail(runner_db_error(step.error()));
    if (*step == StepResult::Row) {
      return fail(fmt::format(
          "migration {} is partially applied; fix and remove row from `_applied_migrations` table",
          stmt->column_int64(0)));
    }
  }

  std::map<std::int64_t, std::vector<std::uint8_t>> applied;
  {
    auto stmt = conn.prepare("SELECT version, checksum FROM _applied_migrations ORDER BY version");
    if (!stmt) return fail(runner_db_error(stmt.error()));
    for (;;) {
      auto step = stmt->step();
      if (!step) return fail(runner_db_error(step.error()));
      if (*step == StepResult::Done) break;
      auto blob = stmt->column_blob(1);
      applied[stmt->column_int64(0)] = std::vector<std::uint8_t>(blob.begin(), blob.end());
    }
  }
  if (!ignore_missing) {
    for (const auto& [version, sum] : applied) {
      bool known = false;
      for (const auto& m : migrations) known = known || m.version == version;
      if (!known) {
        return fail(fmt::format("migration {} was previously applied but is missing in the resolved migrations",
                                version));
      }
    }
  }

  for (const auto& m : migrations) {
    if (auto it = applied.find(m.version); it != applied.end()) {
      if (!std::equal(it->second.begin(), it->second.end(), m.checksum.begin(), m.checksum.end())) {
        return fail(fmt::format("migration {} was previously applied but has been modified", m.version));
      }
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    auto tx = platform::sqlite::Transaction::begin(conn);
    if (!tx) return fail(runner_db_error(tx.error()));
    if (auto r = conn.exec(m.sql); !r) {
      return fail(fmt::format("while executing migration {}: {}", m.version, platform::sqlite::display(r.error())));
    }
    auto ins = conn.execute(
        "INSERT INTO _applied_migrations (version, description, success, checksum, execution_time) "
        "VALUES (?, ?, TRUE, ?, -1)",
        m.version, m.description, m.checksum);
    if (!ins) return fail(runner_db_error(ins.error()));
    if (auto r = tx->commit(); !r) return fail(runner_db_error(r.error()));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    auto upd = conn.execute("UPDATE _applied_migrations SET execution_time = ? WHERE version = ?",
                            static_cast<std::int64_t>(elapsed), m.version);
    if (!upd) return fail(runner_db_error(upd.error()));
  }
  return {};
}

}  // namespace brelo::tovrel_adapter
