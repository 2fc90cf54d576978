// brelo/tovrel_adapter/document_load.cpp — loading a stored document.
#include <algorithm>
#include <cmath>

#include "brelo/tovrel_adapter/block_rows.h"
#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/document_rows.h"
#include "brelo/tovrel_adapter/payload_store.h"
#include "brelo/tovrel_adapter/stored_layout.h"
#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

namespace {

class NullObserver final : public LoadProgressObserver {
 public:
  void on_load_progress(const LoadProgress&) override {}
};

bool snapshot_usable(const std::vector<BlockIndexRecord>& records, std::int64_t block_count) {
  if (static_cast<std::int64_t>(records.size()) != block_count) return false;
  std::vector<std::uint64_t> ids;
  ids.reserve(records.size());
  for (const auto& r : records) {
    const double h = r.layout_meta.measured_height.value_or(r.layout_meta.estimated_height);
    if (!std::isfinite(h) || h <= 0) return false;
    if (r.layout_meta.block_id != r.id) return false;
    ids.push_back(r.id);
  }
  // No id twice (ids usually come in ascending order: then no sort is needed).
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

}  // namespace

StorageResult<StoredDocumentMetadata> read_document_row(Connection& conn, std::uint64_t document_id) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT id, workspace_id, title, icon_json, cover_json, structure_version, "
                           "content_version, layout_version, schema_version FROM documents WHERE id = ? AND "
                           "deleted_at IS NULL")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, document_key(document_id))));
  PLATFORM_TRY(auto step, db(stmt->step()));
  if (step == StepResult::Done) return std::unexpected(StorageError::not_found("document", std::to_string(document_id)));
  StoredDocumentMetadata m;
  PLATFORM_TRY(auto id, db(stmt->get_blob16(0)));
  auto rid = decode_runtime_id(kDocumentNamespace, id);
  if (!rid) {
    return std::unexpected(StorageError::corrupt(fmt::format("document id {} is outside runtime namespace", uuid_text(id))));
  }
  m.document_id = *rid;
  PLATFORM_TRY(auto title, db(stmt->get_text(2)));
  m.title = std::string(title);
  PLATFORM_TRY(auto icon, db(stmt->get_optional_text(3)));
  PLATFORM_TRY(auto cover, db(stmt->get_optional_text(4)));
  if (icon) m.icon_json = std::string(*icon);
  if (cover) m.cover_json = std::string(*cover);
  PLATFORM_TRY(m.structure_version, get_non_negative_column(*stmt, "structure_version"));
  PLATFORM_TRY(m.content_version, get_non_negative_column(*stmt, "content_version"));
  PLATFORM_TRY(m.layout_version, get_non_negative_column(*stmt, "layout_version"));
  PLATFORM_TRY(m.schema_version, get_non_negative_column(*stmt, "schema_version"));
  return m;
}

StorageResult<std::vector<BlockIndexRecord>> read_block_rows(Connection& conn, const StorageKey& doc) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT b.id, b.parent_id, b.depth, b.kind_tag, b.flags, b.estimated_height, "
                           "b.measured_height, b.width_bucket, b.layout_version, b.layout_dirty, p.plain_text FROM "
                           "blocks b LEFT JOIN block_payloads p ON p.document_id = b.document_id AND p.block_id = b.id "
                           "WHERE b.document_id = ? AND b.deleted_at IS NULL ORDER BY b.sort_key")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
  std::vector<BlockIndexRecord> records;
  for (;;) {
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto r, decode_block_index_row(*stmt));
    records.push_back(std::move(r));
  }
  return records;
}

// The attribute rows drive the join (CROSS JOIN fixes the loop order): a
// document has few of them, and starting from its 100,000 blocks would probe
// block_attrs once per block.
StorageResult<std::vector<std::pair<std::uint64_t, StoredBlockAttrs>>> read_block_attrs(Connection& conn,
                                                                                        const StorageKey& doc) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT a.block_id, a.attrs_json FROM block_attrs a CROSS JOIN blocks b ON b.document_id = "
                           "a.document_id AND b.id = a.block_id WHERE a.document_id = ? AND b.deleted_at IS NULL")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
  std::vector<std::pair<std::uint64_t, StoredBlockAttrs>> out;
  for (;;) {
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto pair, decode_block_attrs_row(*stmt));
    out.push_back(std::move(pair));
  }
  return out;
}

// 1 + the highest transaction id of the document in the journal or the
// materialised log (which outlives pruned journal rows).
[[nodiscard]] StorageResult<std::uint64_t> next_transaction_id(Connection& conn, const StorageKey& doc) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT MAX(m) FROM (SELECT MAX(transaction_id) AS m FROM operation_journal WHERE "
                           "document_id = ? UNION ALL SELECT MAX(CAST(transaction_id AS INTEGER)) FROM "
                           "edit_transactions WHERE document_id = ?)")));
  PLATFORM_TRY_VOID(db(stmt->bind_all(doc, doc)));
  PLATFORM_TRY(auto step, db(stmt->step()));
  if (step == StepResult::Done || stmt->is_null(0)) return std::uint64_t{1};
  const std::int64_t highest = stmt->column_int64(0);
  if (highest < 0) return std::unexpected(StorageError::corrupt("emergency log identity cannot be negative"));
  return static_cast<std::uint64_t>(highest) + 1;
}

StorageResult<LoadedDocument> ContentStore::load_document(const DocumentLoadRequest& request) {
  NullObserver observer;
  return load_document_with_progress(request, observer);
}

StorageResult<LoadedDocument> ContentStore::load_document_with_progress(const DocumentLoadRequest& request,
                                                                        LoadProgressObserver& observer) {
  std::uint64_t step_counter = 0;
  auto report = [&](std::uint8_t stage) { observer.on_load_progress({++step_counter, 7, stage}); };
  const auto doc = document_key(request.document_id);
  PLATFORM_TRY_VOID(ensure_document(request.document_id));
  report(0);

  LoadedDocument out;
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(out.metadata, read_document_row(*conn, request.document_id));
  report(1);

  if (fits_sqlite(request.visible_index_version)) {
    PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                             "SELECT snapshot_json, block_count FROM document_index_snapshot WHERE document_id = ? AND "
                             "visible_index_version = ? AND structure_version = ?")));
    PLATFORM_TRY_VOID(db(stmt->bind_all(doc, request.visible_index_version, out.metadata.structure_version)));
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Row) {
      PLATFORM_TRY(std::string_view text, db(stmt->get_text(0)));
      PLATFORM_TRY(std::int64_t count, db(stmt->get_int64(1)));
      if (auto records = read_index_snapshot_json(text); records && snapshot_usable(*records, count)) {
        out.records = std::move(*records);
        out.from_snapshot = true;
      }
    }
  }
  if (!out.from_snapshot) {
    PLATFORM_TRY(out.records, read_block_rows(*conn, doc));
  }
  report(2);

  PLATFORM_TRY(out.layout_hits, apply_stored_block_layout(*conn, doc, request.layout_key, out.records));
  report(3);
  PLATFORM_TRY(out.page_layout, load_stored_page_layout(*conn, doc, request.visible_index_version,
                                                      out.metadata.structure_version, request.layout_key,
                                                      request.page_policy_version));
  report(4);
  PLATFORM_TRY(out.block_attrs, read_block_attrs(*conn, doc));
  report(5);
  PLATFORM_TRY(out.next_transaction_id, next_transaction_id(*conn, doc));
  conn = PooledConnection();

  out.initial_window = std::min(request.initial_window_blocks, out.records.size());
  std::vector<std::uint64_t> ids;
  ids.reserve(out.initial_window);
  for (std::size_t i = 0; i < out.initial_window; ++i) ids.push_back(out.records[i].id);
  PLATFORM_TRY(auto payloads, load_block_payloads(request.document_id, ids));
  if (!payloads.missing.empty()) {
    return std::unexpected(StorageError::corrupt(fmt::format("document {} is missing {} payloads in its initial window",
                                                             request.document_id, payloads.missing.size())));
  }
  out.payloads = std::move(payloads.found);
  report(6);
  return out;
}

StorageResult<PayloadLoad> ContentStore::load_block_payloads(std::uint64_t document_id,
                                                             std::span<const std::uint64_t> block_ids) {
  if (block_ids.empty()) return PayloadLoad{};
  PLATFORM_TRY(auto conn, reader_->acquire());
  return read_block_payloads(*conn, document_id, block_ids);
}

}  // namespace brelo::tovrel_adapter
