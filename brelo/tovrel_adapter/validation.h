// brelo/tovrel_adapter/validation.h — integrity checks and content digests of a store file.
//
// A schema upgrade is accepted only when the database afterwards is healthy
// and three digests over its content equal those taken before:
//   to_string(v) → SqliteMigrationValidation { integrity_ok: true, foreign_key_violations: 0,
//                  checksums: SqliteMigrationChecksums { semantic_sha256: "…", unknown_raw_sha256: "…",
//                  asset_refs_sha256: "…" } }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brelo/tovrel_adapter/storage_error.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

struct SqliteMigrationChecksums {
  std::string semantic_sha256;
  std::string unknown_raw_sha256;
  std::string asset_refs_sha256;
  friend bool operator==(const SqliteMigrationChecksums&, const SqliteMigrationChecksums&) = default;
};

struct SqliteMigrationValidation {
  bool integrity_ok = false;
  std::uint64_t foreign_key_violations = 0;
  SqliteMigrationChecksums checksums;
};

std::string to_string(const SqliteMigrationChecksums& c);
std::string to_string(const SqliteMigrationValidation& v);

[[nodiscard]] StorageResult<SqliteMigrationValidation> validate_content_store(platform::sqlite::Connection& conn);

// semantic_table_digest over (table, query) pairs; missing tables are skipped.
[[nodiscard]] StorageResult<std::string> semantic_table_digest(
    platform::sqlite::Connection& conn, const std::vector<std::pair<std::string, std::string>>& pairs);

// A later validation matches the source when healthy with equal digests.
bool validation_matches(const SqliteMigrationValidation& source, const SqliteMigrationValidation& later);

}  // namespace brelo::tovrel_adapter
