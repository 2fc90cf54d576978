// brelo/tovrel_adapter/structure_save.cpp — saving a document's rows in one transaction.
#include <unordered_set>

#include "brelo/tovrel_adapter/block_rows.h"
#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/operation_cancel.h"
#include "brelo/tovrel_adapter/index_services.h"
#include "brelo/tovrel_adapter/journal.h"
#include "brelo/tovrel_adapter/payload_store.h"
#include "brelo/tovrel_adapter/save_cache.h"
#include "platform/base/format.h"
#include "platform/sqlite/transaction.h"
#include "tovrel/core/edit_transaction_json.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

namespace {

// The visible index version under which the save keeps its snapshot.
constexpr std::uint64_t kSnapshotVisibleIndexVersion = 2;

[[nodiscard]] StorageStatus validate_save_page_layout(const DocumentSaveRequest& request, const StoredPageLayout& layout) {
  if (!fits_sqlite(layout.visible_index_version)) {
    return std::unexpected(StorageError::corrupt("page layout visible index version cannot be negative"));
  }
  if (layout.structure_version != request.structure_version) {
    return std::unexpected(StorageError::corrupt(fmt::format("page layout structure version {} does not match save batch {}",
                                                             layout.structure_version, request.structure_version)));
  }
  if (!request.layout_key || render_layout_key(*request.layout_key) != layout.layout_key_hash) {
    return std::unexpected(StorageError::corrupt("page layout key does not match save batch layout key"));
  }
  return {};
}

[[nodiscard]] StorageResult<StorageKey> workspace_of(Connection& conn, const StorageKey& doc) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached("SELECT workspace_id FROM documents WHERE id = ?")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
  PLATFORM_TRY(auto step, db(stmt->step()));
  if (step == StepResult::Done) {
    return std::unexpected(StorageError::from_db_driver(platform::sqlite::SqliteError::layer(
        platform::sqlite::SqliteErrorKind::NoRow, SQLITE_NOTFOUND, "no rows returned by a query that expected to return at least one row")));
  }
  return db(stmt->get_blob16(0));
}

[[nodiscard]] StorageStatus upsert_block(Connection& conn, const StorageKey& doc, std::uint64_t position, const BlockIndexRecord& r,
                           std::uint64_t structure_version, std::int64_t now) {
  const auto& m = r.layout_meta;
  if (!fits_sqlite(m.layout_version)) return std::unexpected(StorageError::version_out_of_range(m.layout_version));
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "INSERT INTO blocks ( id, document_id, parent_id, sort_key, depth, kind_tag, flags, "
                           "content_version, structure_version, estimated_height, measured_height, width_bucket, "
                           "layout_version, layout_dirty, updated_at, deleted_at ) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, "
                           "?, ?, ?, ?, ?, NULL) ON CONFLICT(document_id, id) DO UPDATE SET document_id = "
                           "excluded.document_id, parent_id = excluded.parent_id, sort_key = excluded.sort_key, depth = "
                           "excluded.depth, kind_tag = excluded.kind_tag, flags = excluded.flags, structure_version = "
                           "excluded.structure_version, estimated_height = excluded.estimated_height, measured_height = "
                           "excluded.measured_height, width_bucket = excluded.width_bucket, layout_version = "
                           "excluded.layout_version, layout_dirty = excluded.layout_dirty, updated_at = "
                           "excluded.updated_at, deleted_at = NULL")));
  std::optional<StorageKey> parent;
  if (r.parent_id) parent = block_key(*r.parent_id);
  PLATFORM_TRY_VOID(db(stmt->bind_all(block_key(r.id), doc, parent, sort_key(position), r.depth, r.kind_tag, r.flags,
                                   structure_version, m.estimated_height, m.measured_height, m.width_bucket,
                                   m.layout_version, m.dirty ? 1 : 0, now)));
  PLATFORM_TRY(auto n, db(stmt->execute()));
  (void)n;
  return {};
}

[[nodiscard]] StorageStatus upsert_block_layout(Connection& conn, const StorageKey& doc, const LayoutKey& key,
                                  const BlockIndexRecord& r, std::int64_t now) {
  const auto eff = effective_layout_key(key, r.layout_meta.layout_version);
  if (!fits_sqlite(eff.c)) return std::unexpected(StorageError::version_out_of_range(eff.c));
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "INSERT INTO block_layout ( document_id, block_id, layout_key_hash, estimated_height, "
                           "measured_height, content_version, updated_at ) VALUES (?, ?, ?, ?, ?, ?, ?) ON "
                           "CONFLICT(document_id, block_id, layout_key_hash) DO UPDATE SET estimated_height = "
                           "excluded.estimated_height, measured_height = excluded.measured_height, content_version = "
                           "excluded.content_version, updated_at = excluded.updated_at")));
  PLATFORM_TRY_VOID(db(stmt->bind_all(doc, block_key(r.id), render_layout_key(eff), r.layout_meta.estimated_height,
                                   r.layout_meta.measured_height, eff.c, now)));
  PLATFORM_TRY(auto n, db(stmt->execute()));
  (void)n;
  return {};
}

// Removes the full-text rows and outgoing links of one block (by its state row).
[[nodiscard]] StorageStatus drop_block_search_rows(Connection& conn, const StorageKey& doc, const StorageKey& block) {
  PLATFORM_TRY(auto sel, db(conn.prepare_cached(
                          "SELECT fts_rowid FROM block_fts_state WHERE document_id = ? AND block_id = ?")));
  PLATFORM_TRY_VOID(db(sel->bind_all(doc, block)));
  PLATFORM_TRY(auto step, db(sel->step()));
  if (step == StepResult::Row && !sel->is_null(0)) {
    PLATFORM_TRY(auto del, db(conn.prepare_cached("DELETE FROM block_fts WHERE rowid = ?")));
    PLATFORM_TRY_VOID(db(del->bind(1, sel->column_int64(0))));
    PLATFORM_TRY(auto n, db(del->execute()));
    (void)n;
  }
  sel->reset();
  PLATFORM_TRY(auto s, db(conn.execute("DELETE FROM block_fts_state WHERE document_id = ? AND block_id = ?", doc, block)));
  PLATFORM_TRY(auto l, db(conn.execute(
                        "DELETE FROM document_links WHERE source_document_id = ? AND source_block_id = ?", doc, block)));
  (void)s;
  (void)l;
  return {};
}

std::uint64_t max_of(std::uint64_t a, std::uint64_t b) { return a > b ? a : b; }

}  // namespace

StorageResult<DocumentSaveOutcome> ContentStore::write_document_structure(DocumentSaveRequest request) {
  // Refused before anything is written, lock included.
  PLATFORM_TRY_VOID(check_transaction_ids(request.transactions));
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  auto& cache = guard.save_cache().documents;
  // The cache entry stands only for a committed save: drop it now and put it
  // back after the commit, so any failure leaves the next save a full one.
  std::optional<SavedDocumentState> previous;
  if (auto it = cache.find(request.document_id); it != cache.end()) {
    previous = std::move(it->second);
    cache.erase(it);
  }
  PLATFORM_TRY(auto conn, writer_->acquire());
  std::string store_dir = config_.path.parent_path().string();
  if (store_dir.empty()) store_dir = ".";
  PLATFORM_TRY(PageAssetChanges page_assets,
            load_page_assets(*conn, store_dir, request.document_id, request.icon_json, request.cover_json));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  const auto doc = document_key(request.document_id);
  DocumentSaveOutcome outcome;
  outcome.structure_written = !request.records.empty();
  outcome.structure_version = request.structure_version;
  for (const auto& p : request.payloads) outcome.payload_versions.emplace_back(p.block_id, p.content_version);
  if (!fits_sqlite(request.structure_version)) {
    return std::unexpected(StorageError::version_out_of_range(request.structure_version));
  }

  PLATFORM_TRY(auto tx, db(platform::sqlite::Transaction::begin(*conn)));
  if (request.page_layout) PLATFORM_TRY_VOID(validate_save_page_layout(request, *request.page_layout));
  PLATFORM_TRY(auto n8, db(conn->execute("UPDATE documents SET icon_json = ?, cover_json = ?, updated_at = ? WHERE id = ?",
                                      request.icon_json, request.cover_json, now, doc)));
  (void)n8;
  PLATFORM_TRY(StorageKey workspace, workspace_of(*conn, doc));
  PLATFORM_TRY_VOID(store_page_assets(*conn, "page_icon", page_assets.icon, doc, workspace, now));
  PLATFORM_TRY_VOID(store_page_assets(*conn, "page_cover", page_assets.cover, doc, workspace, now));

  // Only a save against the same structure version and layout key as the
  // cached one may skip rows: every other field of a block row comes from its
  // record and position, which the diff compares.
  const bool incremental = incremental_saves_ && previous && !request.records.empty() &&
                           previous->structure_version == request.structure_version &&
                           previous->layout_key == request.layout_key;
  std::vector<std::uint64_t> newly_deleted;
  std::vector<std::size_t> changed_positions;
  bool records_changed = true;
  bool same_ids = false;
  std::uint64_t max_layout = 0;
  if (!request.records.empty()) {
    if (incremental) {
      // One pass over the records: which rows differ, whether any block
      // moved, and the greatest layout version among the changed ones (the
      // unchanged ones were folded into the document's layout_version by the
      // save that cached them, and it only grows).
      records_changed = false;
      same_ids = previous->records.size() == request.records.size();
      const std::size_t common = std::min(previous->records.size(), request.records.size());
      const BlockIndexRecord* olds = previous->records.data();
      const BlockIndexRecord* news = request.records.data();
      for (std::size_t i = 0; i < common; ++i) {
        if (olds[i] == news[i]) [[likely]] continue;
        if (olds[i].id != news[i].id) same_ids = false;
        changed_positions.push_back(i);
      }
      for (std::size_t i = common; i < request.records.size(); ++i) changed_positions.push_back(i);
      for (std::size_t i : changed_positions) max_layout = max_of(max_layout, news[i].layout_meta.layout_version);
      if (!same_ids) {
        std::unordered_set<std::uint64_t> live;
        live.reserve(request.records.size());
        for (const auto& r : request.records) live.insert(r.id);
        for (const auto& old : previous->records) {
          if (!live.contains(old.id)) newly_deleted.push_back(old.id);
        }
      }
      for (auto id : newly_deleted) {
        PLATFORM_TRY(auto n, db(conn->execute("UPDATE blocks SET deleted_at = ? WHERE document_id = ? AND id = ?", now, doc,
                                           block_key(id))));
        (void)n;
        records_changed = true;
      }
      for (std::size_t i : changed_positions) {
        const auto& r = request.records[i];
        records_changed = true;
        PLATFORM_TRY_VOID(upsert_block(*conn, doc, i, r, request.structure_version, now));
        if (request.layout_key) PLATFORM_TRY_VOID(upsert_block_layout(*conn, doc, *request.layout_key, r, now));
      }
    } else {
      PLATFORM_TRY(auto n, db(conn->execute("UPDATE blocks SET deleted_at = ? WHERE document_id = ?", now, doc)));
      (void)n;
      for (std::size_t i = 0; i < request.records.size(); ++i) {
        PLATFORM_TRY_VOID(upsert_block(*conn, doc, i, request.records[i], request.structure_version, now));
      }
    }
    PLATFORM_TRY(auto n3, db(conn->execute("UPDATE documents SET structure_version = ?, updated_at = ? WHERE id = ?",
                                        request.structure_version, now, doc)));
    (void)n3;
    if (records_changed) {
      std::string snapshot = write_index_snapshot_json(request.records);
      PLATFORM_TRY(auto n, db(conn->execute(
                            "INSERT INTO document_index_snapshot ( document_id, visible_index_version, "
                            "structure_version, snapshot_json, block_count, created_at ) VALUES (?, ?, ?, ?, ?, ?) ON "
                            "CONFLICT(document_id, visible_index_version, structure_version) DO UPDATE SET "
                            "snapshot_json = excluded.snapshot_json, block_count = excluded.block_count, created_at = "
                            "excluded.created_at",
                            doc, kSnapshotVisibleIndexVersion, request.structure_version, snapshot,
                            static_cast<std::int64_t>(request.records.size()), now)));
      (void)n;
    }
    if (request.layout_key) {
      if (!incremental) {
        for (const auto& r : request.records) {
          max_layout = max_of(max_layout, r.layout_meta.layout_version);
          PLATFORM_TRY_VOID(upsert_block_layout(*conn, doc, *request.layout_key, r, now));
        }
      }
      if (!fits_sqlite(max_layout)) return std::unexpected(StorageError::version_out_of_range(max_layout));
      PLATFORM_TRY(auto n, db(conn->execute(
                            "UPDATE documents SET layout_version = max(layout_version, ?), updated_at = ? WHERE id = ?",
                            max_layout, now, doc)));
      (void)n;
    }
  }

  for (const auto& [block_id, attrs] : request.block_attrs) {
    PLATFORM_TRY(std::string text, stored_attrs_json(attrs));
    PLATFORM_TRY(auto n, db(conn->execute(
                          "INSERT INTO block_attrs (document_id, block_id, attrs_json, updated_at) VALUES (?, ?, ?, ?) "
                          "ON CONFLICT(document_id, block_id) DO UPDATE SET attrs_json = excluded.attrs_json, "
                          "updated_at = excluded.updated_at",
                          doc, block_key(block_id), text, now)));
    (void)n;
  }

  if (request.page_layout) {
    const auto& pl = *request.page_layout;
    if (!fits_sqlite(pl.structure_version)) return std::unexpected(StorageError::version_out_of_range(pl.structure_version));
    if (!fits_sqlite(pl.page_policy_version)) {
      return std::unexpected(StorageError::version_out_of_range(pl.page_policy_version));
    }
    PLATFORM_TRY(auto n, db(conn->execute(
                          "DELETE FROM page_layout WHERE document_id = ? AND visible_index_version = ? AND "
                          "structure_version = ? AND layout_key_hash = ? AND page_policy_version = ?",
                          doc, pl.visible_index_version, pl.structure_version, pl.layout_key_hash,
                          pl.page_policy_version)));
    (void)n;
    for (const auto& p : pl.pages) {
      if (!fits_sqlite(p.page_index) || !fits_sqlite(p.block_start_index) || !fits_sqlite(p.block_count)) {
        return std::unexpected(StorageError::corrupt("page layout value exceeds the supported integer range"));
      }
      PLATFORM_TRY(auto ins, db(conn->prepare_cached(
                              "INSERT INTO page_layout ( document_id, visible_index_version, structure_version, "
                              "layout_key_hash, page_policy_version, page_index, block_start_index, block_count, "
                              "first_block_id, last_block_id, height, measured_ratio, confidence, max_error_hint, dirty, "
                              "updated_at ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
      PLATFORM_TRY_VOID(db(ins->bind_all(doc, pl.visible_index_version, pl.structure_version, pl.layout_key_hash,
                                      pl.page_policy_version, p.page_index, p.block_start_index, p.block_count,
                                      block_key(p.first_block_id), block_key(p.last_block_id), p.height,
                                      static_cast<double>(p.measured_ratio), 3 - static_cast<int>(p.confidence),
                                      p.max_error_hint, p.dirty ? 1 : 0, now)));
      PLATFORM_TRY(auto m, db(ins->execute()));
      (void)m;
    }
  }

  for (const auto& p : request.payloads) PLATFORM_TRY_VOID(store_block_payload(*conn, doc, now, p));
  PLATFORM_TRY_VOID(write_query_index(*conn, request.document_id, workspace, request.payloads, now));

  if (!request.records.empty()) {
    if (incremental) {
      // The rows a full clean-up would remove: those of blocks deleted by this
      // save, and those just indexed for payloads of blocks that are not live.
      for (auto id : newly_deleted) PLATFORM_TRY_VOID(drop_block_search_rows(*conn, doc, block_key(id)));
      for (const auto& p : request.payloads) {
        auto pos = previous->position.find(p.block_id);
        bool is_live = pos != previous->position.end() && pos->second < request.records.size() &&
                       request.records[pos->second].id == p.block_id;
        if (!is_live) {
          for (const auto& r : request.records) is_live = is_live || r.id == p.block_id;
        }
        if (!is_live) PLATFORM_TRY_VOID(drop_block_search_rows(*conn, doc, block_key(p.block_id)));
      }
    } else {
      PLATFORM_TRY(auto a, db(conn->execute(
                            "DELETE FROM block_fts WHERE document_id = ? AND block_id NOT IN (SELECT lower(hex(id)) FROM "
                            "blocks WHERE document_id = ? AND deleted_at IS NULL)",
                            key_hex(doc), doc)));
      PLATFORM_TRY(auto b, db(conn->execute(
                            "DELETE FROM block_fts_state WHERE document_id = ? AND block_id IN (SELECT id FROM blocks "
                            "WHERE document_id = ? AND deleted_at IS NOT NULL)",
                            doc, doc)));
      PLATFORM_TRY(auto c, db(conn->execute(
                            "DELETE FROM document_links WHERE source_document_id = ? AND source_block_id IN (SELECT id "
                            "FROM blocks WHERE document_id = ? AND deleted_at IS NOT NULL)",
                            doc, doc)));
      (void)a;
      (void)b;
      (void)c;
    }
  }

  if (!request.payloads.empty()) {
    std::uint64_t max_cv = 0;
    for (const auto& p : request.payloads) max_cv = max_of(max_cv, p.content_version);
    if (!fits_sqlite(max_cv)) return std::unexpected(StorageError::version_out_of_range(max_cv));
    PLATFORM_TRY(auto n, db(conn->execute(
                          "UPDATE documents SET content_version = max(content_version, ?), updated_at = ? WHERE id = ?",
                          max_cv, now, doc)));
    (void)n;
  }

  for (const auto& t : request.transactions) {
    PLATFORM_TRY(auto existing, db_backend(find_journal_row(*conn, doc, t.id)));
    std::int64_t journal_id = 0;
    if (existing) {
      journal_id = *existing;
    } else {
      std::string text = operation_envelope_text(t);
      PLATFORM_TRY(journal_id, db_backend(insert_journal_row(*conn, doc, t, text, now)));
    }
    if (t.origin != tovrel::core::TransactionOrigin::Remote && t.origin != tovrel::core::TransactionOrigin::Migration) {
      PLATFORM_TRY(auto out, db_backend(conn->prepare_cached(
                              "INSERT INTO sync_outbox (journal_id, document_id, updated_at) SELECT ?, ?, ? WHERE NOT "
                              "EXISTS (SELECT 1 FROM sync_outbox WHERE journal_id = ?)")));
      PLATFORM_TRY_VOID(db_backend(out->bind_all(journal_id, doc, now, journal_id)));
      PLATFORM_TRY(auto n, db_backend(out->execute()));
      (void)n;
    }
    PLATFORM_TRY(auto mat, db(conn->prepare_cached(
                            "INSERT OR REPLACE INTO edit_transactions ( document_id, transaction_id, transaction_json, "
                            "structure_version, created_at ) VALUES (?, ?, ?, ?, ?)")));
    PLATFORM_TRY_VOID(db(mat->bind_all(doc, std::to_string(t.id), tovrel::core::edit_transaction_to_json(t),
                                    request.structure_version, now)));
    PLATFORM_TRY(auto n, db(mat->execute()));
    (void)n;
  }

  {
    PLATFORM_TRY(StorageKey ws, workspace_of(*conn, doc));
    for (const auto& t : request.transactions) {
      for (const auto& op : *t.ops) {
        const auto* asset_op = std::get_if<tovrel::core::AssetEditOperation>(&op.value);
        if (!asset_op) continue;
        if (const auto* a = std::get_if<tovrel::core::asset_op::Attach>(&asset_op->value)) {
          PLATFORM_TRY_VOID(insert_asset(*conn, a->asset, ws, now));
          PLATFORM_TRY(auto n, db(conn->execute(
                                "INSERT OR IGNORE INTO block_assets (document_id, block_id, asset_id, role, created_at) "
                                "VALUES (?, ?, ?, 'main', ?)",
                                doc, block_key(a->block_id), asset_key(a->asset.asset_id), now)));
          (void)n;
        } else if (const auto* d = std::get_if<tovrel::core::asset_op::Detach>(&asset_op->value)) {
          PLATFORM_TRY(auto n, db(conn->execute(
                                "DELETE FROM block_assets WHERE document_id = ? AND block_id = ? AND asset_id = ?", doc,
                                block_key(d->block_id), asset_key(d->asset.asset_id))));
          (void)n;
        } else if (const auto* u = std::get_if<tovrel::core::asset_op::Update>(&asset_op->value)) {
          PLATFORM_TRY_VOID(insert_asset(*conn, u->after, ws, now));
        }
      }
    }
  }
  PLATFORM_TRY_VOID(check_not_cancelled());  // a cancelled write rolls back
  PLATFORM_TRY_VOID(db(tx.commit()));

  // Remember what the rows now hold. A payload write also set its block's
  // kind tag, so the cached record carries the tag as stored.
  if (!request.records.empty()) {
    SavedDocumentState state;
    state.structure_version = request.structure_version;
    state.layout_key = request.layout_key;
    state.records = std::move(request.records);
    // The id-to-position map carries over when no block moved.
    if (incremental && same_ids) {
      state.position = std::move(previous->position);
    } else {
      state.position.reserve(state.records.size());
      for (std::size_t i = 0; i < state.records.size(); ++i) state.position.emplace(state.records[i].id, i);
    }
    for (const auto& p : request.payloads) {
      if (auto it = state.position.find(p.block_id); it != state.position.end()) {
        state.records[it->second].kind_tag = tovrel::core::rich_block_kind_u16_tag(p.kind);
      }
    }
    cache.insert_or_assign(request.document_id, std::move(state));
  } else if (previous && request.payloads.empty()) {
    cache.insert_or_assign(request.document_id, std::move(*previous));
  }
  return outcome;
}

}  // namespace brelo::tovrel_adapter
