// brelo/tovrel_adapter/validation.cpp — integrity check, foreign-key check and digests.
#include "brelo/tovrel_adapter/validation.h"

#include "brelo/tovrel_adapter/digest.h"
#include "brelo/tovrel_adapter/migrations.h"
#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

namespace {

std::string quoted_select(std::string_view table, std::initializer_list<std::string_view> columns,
                          std::string_view order) {
  std::string select;
  for (auto c : columns) {
    if (!select.empty()) select += "||'|'||";
    select += fmt::format("quote({})", c);
  }
  return fmt::format("SELECT {} FROM {} ORDER BY {}", select, table, order);
}

std::vector<std::pair<std::string, std::string>> semantic_pairs() {
  return {
      {"workspaces", quoted_select("workspaces", {"id", "name", "created_at", "updated_at"}, "id")},
      {"documents", quoted_select("documents",
                                  {"id", "workspace_id", "title", "structure_version", "content_version",
                                   "layout_version", "schema_version", "created_at", "updated_at", "deleted_at"},
                                  "id")},
      {"blocks", quoted_select("blocks",
                               {"document_id", "id", "parent_id", "sort_key", "depth", "kind_tag", "flags",
                                "content_version", "structure_version", "estimated_height", "measured_height",
                                "width_bucket", "layout_version", "layout_dirty", "updated_at", "deleted_at"},
                               "document_id, id")},
      {"block_attrs",
       quoted_select("block_attrs", {"document_id", "block_id", "attrs_json", "updated_at"}, "document_id, block_id")},
      {"block_payloads", quoted_select("block_payloads",
                                       {"document_id", "block_id", "kind_json", "payload_json", "plain_text",
                                        "content_version", "byte_len", "updated_at"},
                                       "document_id, block_id")},
      {"edit_transactions",
       quoted_select("edit_transactions",
                     {"document_id", "transaction_id", "transaction_json", "structure_version", "created_at"},
                     "document_id, transaction_id")},
      {"runtime_snapshots", quoted_select("runtime_snapshots",
                                          {"document_id", "structure_version", "content_version", "snapshot_json",
                                           "created_at"},
                                          "document_id")},
      {"operation_journal", quoted_select("operation_journal",
                                          {"document_id", "transaction_id", "schema_major", "schema_minor",
                                           "envelope_json", "origin", "created_at"},
                                          "document_id, id")},
  };
}

std::vector<std::pair<std::string, std::string>> unknown_raw_pairs() {
  return {
      {"block_attrs", quoted_select("block_attrs", {"document_id", "block_id", "attrs_json"}, "document_id, block_id")},
      {"block_payloads", quoted_select("block_payloads", {"document_id", "block_id", "kind_json", "payload_json"},
                                       "document_id, block_id")},
      {"edit_transactions", quoted_select("edit_transactions", {"document_id", "transaction_id", "transaction_json"},
                                          "document_id, transaction_id")},
      {"runtime_snapshots", quoted_select("runtime_snapshots", {"document_id", "snapshot_json"}, "document_id")},
      {"operation_journal",
       quoted_select("operation_journal", {"document_id", "transaction_id", "envelope_json"}, "document_id, id")},
  };
}

std::vector<std::pair<std::string, std::string>> asset_pairs() {
  return {
      {"block_assets",
       "SELECT quote(document_id)||'|'||quote(block_id)||'|'||quote(asset_id)||'|'||quote(role) FROM block_assets "
       "ORDER BY document_id, block_id, asset_id, role"},
      {"assets",
       "SELECT quote(id)||'|'||quote(content_hash)||'|'||(SELECT COUNT(*) FROM block_assets refs WHERE refs.asset_id "
       "= assets.id) FROM assets ORDER BY id"},
  };
}

[[nodiscard]] StorageStatus feed(Digest& d, std::string_view text) {
  std::uint64_t len = text.size();
  char le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<char>(static_cast<std::uint8_t>(len >> (8 * i)));
  PLATFORM_TRY_VOID(d.update(std::string_view(le, 8)));
  return d.update(text);
}

}  // namespace

StorageResult<std::string> semantic_table_digest(Connection& conn,
                                                 const std::vector<std::pair<std::string, std::string>>& pairs) {
  PLATFORM_TRY(Digest d, Digest::begin(DigestAlgorithm::Sha256));
  for (const auto& [table, query] : pairs) {
    PLATFORM_TRY(bool exists, table_exists(conn, table));
    if (!exists) continue;
    PLATFORM_TRY(auto stmt, db(conn.prepare(query)));
    std::vector<std::string> rows;
    for (;;) {
      PLATFORM_TRY(auto step, db(stmt.step()));
      if (step == StepResult::Done) break;
      rows.emplace_back(stmt.column_text(0));
    }
    if (rows.empty()) continue;
    PLATFORM_TRY_VOID(feed(d, table));
    for (const auto& r : rows) PLATFORM_TRY_VOID(feed(d, r));
  }
  PLATFORM_TRY(auto out, d.finish());
  return lower_hex(out);
}

StorageResult<SqliteMigrationValidation> validate_content_store(Connection& conn) {
  SqliteMigrationValidation v;
  {
    PLATFORM_TRY(auto stmt, db(conn.prepare("PRAGMA integrity_check")));
    std::vector<std::string> rows;
    for (;;) {
      PLATFORM_TRY(auto step, db(stmt.step()));
      if (step == StepResult::Done) break;
      rows.emplace_back(stmt.column_text(0));
    }
    v.integrity_ok = rows.size() == 1 && rows[0] == "ok";
  }
  {
    PLATFORM_TRY(auto stmt, db(conn.prepare("PRAGMA foreign_key_check")));
    for (;;) {
      PLATFORM_TRY(auto step, db(stmt.step()));
      if (step == StepResult::Done) break;
      ++v.foreign_key_violations;
    }
  }
  PLATFORM_TRY(v.checksums.semantic_sha256, semantic_table_digest(conn, semantic_pairs()));
  PLATFORM_TRY(v.checksums.unknown_raw_sha256, semantic_table_digest(conn, unknown_raw_pairs()));
  PLATFORM_TRY(v.checksums.asset_refs_sha256, semantic_table_digest(conn, asset_pairs()));
  return v;
}

bool validation_matches(const SqliteMigrationValidation& source, const SqliteMigrationValidation& later) {
  return later.integrity_ok && later.foreign_key_violations == 0 && later.checksums == source.checksums;
}

std::string to_string(const SqliteMigrationChecksums& c) {
  return fmt::format(
      "SqliteMigrationChecksums {{ semantic_sha256: \"{}\", unknown_raw_sha256: \"{}\", asset_refs_sha256: \"{}\" }}",
      c.semantic_sha256, c.unknown_raw_sha256, c.asset_refs_sha256);
}

std::string to_string(const SqliteMigrationValidation& v) {
  return fmt::format("SqliteMigrationValidation {{ integrity_ok: {}, foreign_key_violations: {}, checksums: {} }}",
                     v.integrity_ok, v.foreign_key_violations, to_string(v.checksums));
}

}  // namespace brelo::tovrel_adapter
