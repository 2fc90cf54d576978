// brelo/tovrel_adapter/index_services.cpp — asset manifest, page assets and full-text rows.
#include "brelo/tovrel_adapter/index_services.h"

#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

StorageResult<PageAssetChanges> load_page_assets(Connection&, std::string_view, std::uint64_t,
                                                 const std::optional<std::string>&, const std::optional<std::string>&) {
  return PageAssetChanges{PageAssetKeep{}, PageAssetKeep{}};
}

StorageStatus store_page_assets(Connection& conn, std::string_view role, const PageAssetChange& change,
                                const StorageKey& document, const StorageKey& workspace, std::int64_t now) {
  if (std::holds_alternative<PageAssetKeep>(change)) return {};
  if (std::holds_alternative<PageAssetClear>(change)) {
    PLATFORM_TRY(auto n, db(conn.execute("DELETE FROM document_assets WHERE document_id = ? AND role = ?", document, role)));
    (void)n;
    return {};
  }
  const auto& set = std::get<PageAssetSet>(change);
  std::optional<std::vector<std::uint8_t>> asset_id;
  {
    PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                             "SELECT id FROM assets WHERE workspace_id = ? AND content_hash = ? AND deleted_at IS NULL "
                             "ORDER BY created_at LIMIT 1")));
    PLATFORM_TRY_VOID(db(stmt->bind_all(workspace, set.content_hash)));
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Row) asset_id = stmt->column_blob_copy(0);
  }
  if (asset_id) {
    if (asset_id->size() != 16) return std::unexpected(StorageError::corrupt("stored metadata asset id is invalid"));
    PLATFORM_TRY(auto n, db(conn.execute(
                          "UPDATE assets SET file_name = ?, media_type = ?, size_bytes = ?, local_source = ?, "
                          "updated_at = ? WHERE id = ?",
                          set.file_name, set.media_type, set.size_bytes, set.local_source, now, *asset_id)));
    (void)n;
  } else {
    // A new asset id continues after the highest asset key of the store.
    PLATFORM_TRY(auto stmt, db(conn.prepare_cached("SELECT MAX(id) FROM assets WHERE substr(id, 1, 8) = ?")));
    PLATFORM_TRY_VOID(db(stmt->bind(1, std::vector<std::uint8_t>{kAssetNamespace, 0, 0, 0, 0, 0, 0, 0})));
    PLATFORM_TRY(auto step, db(stmt->step()));
    std::uint64_t next = 1;
    if (step == StepResult::Row && !stmt->is_null(0)) {
      auto blob = stmt->column_blob(0);
      if (blob.size() == 16) next = key_tail(std::span<const std::uint8_t, 16>(blob.data(), 16)) + 1;
    }
    auto key = asset_key(next);
    asset_id = std::vector<std::uint8_t>(key.begin(), key.end());
    PLATFORM_TRY(auto n, db(conn.execute(
                          "INSERT INTO assets (id, workspace_id, file_name, media_type, size_bytes, local_source, "
                          "content_hash, state, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'local_pending', "
                          "?, ?)",
                          key, workspace, set.file_name, set.media_type, set.size_bytes, set.local_source,
                          set.content_hash, now, now)));
    (void)n;
  }
  PLATFORM_TRY(auto n, db(conn.execute(
                        "INSERT INTO document_assets (document_id, asset_id, role, created_at) VALUES (?, ?, ?, ?) ON "
                        "CONFLICT(document_id, role) DO UPDATE SET asset_id = excluded.asset_id, created_at = "
                        "excluded.created_at",
                        document, *asset_id, role, now)));
  (void)n;
  return {};
}

StorageStatus write_query_index(Connection& conn, std::uint64_t document_id, const StorageKey& workspace,
                                std::span<const BlockPayloadRecord> payloads, std::int64_t now) {
  if (payloads.empty()) return {};
  const auto doc = document_key(document_id);
  const std::string doc_hex = key_hex(doc);
  const std::string ws_hex = key_hex(workspace);
  std::int64_t next_rowid = 0;
  {
    PLATFORM_TRY(auto stmt, db(conn.prepare_cached("SELECT COALESCE(MAX(fts_rowid), 0) FROM block_fts_state WHERE fts_rowid IS NOT NULL")));
    PLATFORM_TRY(auto step, db(stmt->step()));
    next_rowid = step == StepResult::Row ? stmt->column_int64(0) : 0;
  }
  for (const auto& p : payloads) {
    const auto block = block_key(p.block_id);
    std::optional<std::int64_t> old_rowid;
    {
      PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                               "SELECT fts_rowid FROM block_fts_state WHERE document_id = ? AND block_id = ?")));
      PLATFORM_TRY_VOID(db(stmt->bind_all(doc, block)));
      PLATFORM_TRY(auto step, db(stmt->step()));
      if (step == StepResult::Row && !stmt->is_null(0)) old_rowid = stmt->column_int64(0);
    }
    if (old_rowid) {
      PLATFORM_TRY(auto del, db(conn.prepare_cached("DELETE FROM block_fts WHERE rowid = ?")));
      PLATFORM_TRY_VOID(db(del->bind(1, *old_rowid)));
      PLATFORM_TRY(auto n, db(del->execute()));
      (void)n;
    }
    if (next_rowid == std::numeric_limits<std::int64_t>::max()) {
      return std::unexpected(StorageError::capacity_exhausted("FTS rowid space is exhausted"));
    }
    const std::int64_t rowid = ++next_rowid;
    {
      PLATFORM_TRY(auto ins, db(conn.prepare_cached(
                              "INSERT INTO block_fts (rowid, workspace_id, document_id, block_id, content_version, "
                              "plain_text) VALUES (?, ?, ?, ?, ?, ?)")));
      PLATFORM_TRY_VOID(db(ins->bind_all(rowid, ws_hex, doc_hex, key_hex(block), p.content_version, p.payload.plain_text())));
      PLATFORM_TRY(auto n, db(ins->execute()));
      (void)n;
    }
    PLATFORM_TRY(auto st, db(conn.prepare_cached(
                           "INSERT INTO block_fts_state (document_id, block_id, content_version, indexed_at, fts_rowid) "
                           "SELECT ?, ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM blocks WHERE document_id = ? AND id = ?) "
                           "ON CONFLICT(document_id, block_id) DO UPDATE SET content_version = excluded.content_version, "
                           "indexed_at = excluded.indexed_at, fts_rowid = excluded.fts_rowid")));
    PLATFORM_TRY_VOID(db(st->bind_all(doc, block, p.content_version, now, rowid, doc, block)));
    PLATFORM_TRY(auto n, db(st->execute()));
    (void)n;
  }
  return {};
}

StorageStatus insert_asset(Connection& conn, const tovrel::core::AssetSnapshot& asset, const StorageKey& workspace,
                           std::int64_t now) {
  static constexpr std::string_view kStates[] = {"local_pending", "uploading", "ready", "failed", "deleted"};
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "INSERT INTO assets (id, workspace_id, file_name, media_type, size_bytes, local_source, "
                           "content_hash, state, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
                           "CONFLICT(id) DO UPDATE SET file_name = excluded.file_name, media_type = "
                           "excluded.media_type, size_bytes = excluded.size_bytes, local_source = excluded.local_source, "
                           "content_hash = excluded.content_hash, state = excluded.state, deleted_at = NULL, updated_at "
                           "= excluded.updated_at")));
  PLATFORM_TRY_VOID(db(stmt->bind_all(asset_key(asset.asset_id), workspace, asset.file_name, asset.media_type,
                                   asset.size_bytes, asset.source, asset.checksum,
                                   kStates[static_cast<int>(asset.state)], now, now)));
  PLATFORM_TRY(auto n, db(stmt->execute()));
  (void)n;
  return {};
}

}  // namespace brelo::tovrel_adapter
