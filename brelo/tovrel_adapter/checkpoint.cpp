// brelo/tovrel_adapter/checkpoint.cpp — writing materialised checkpoints.
#include "brelo/tovrel_adapter/checkpoint.h"

#include <unordered_set>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/digest.h"
#include "brelo/tovrel_adapter/operation_cancel.h"
#include "brelo/tovrel_adapter/document_rows.h"
#include "brelo/tovrel_adapter/payload_store.h"
#include "platform/base/format.h"
#include "platform/json/json.h"
#include "platform/sqlite/transaction.h"
#include "tovrel/core/block_records_json.h"

namespace brelo::tovrel_adapter {

// The metadata inside a checkpoint has the repository record's keys, but its
// messages name the store's record ("struct StoredDocumentMetadata ...").
struct StoredMetadataCodec {
  static constexpr auto schema() {
    using namespace platform::json;
    using M = StoredDocumentMetadata;
    return record("StoredDocumentMetadata", field("document_id", &M::document_id), field("title", &M::title),
                  field("icon_json", &M::icon_json), field("cover_json", &M::cover_json),
                  field("structure_version", &M::structure_version), field("content_version", &M::content_version),
                  field("layout_version", &M::layout_version), field("schema_version", &M::schema_version));
  }
  static platform::json::Status read(platform::json::Reader& r, StoredDocumentMetadata& out) {
    return schema().read(r, out);
  }
  static void write(platform::json::Writer& w, const StoredDocumentMetadata& v) { schema().write(w, v); }
};

constexpr auto json_schema(platform::json::Tag<StoredMaterializedCheckpoint>) {
  using namespace platform::json;
  using C = StoredMaterializedCheckpoint;
  return record("StoredMaterializedCheckpoint", field("format", &C::format), field("version", &C::version),
                field("journal_sequence", &C::journal_sequence), field("metadata", &C::metadata).with<StoredMetadataCodec>(),
                field("records", &C::records), field("block_attrs", &C::block_attrs), field("payloads", &C::payloads));
}

StorageResult<std::uint64_t> checkpoint_checksum(std::string_view text) {
  PLATFORM_TRY(auto out, digest(DigestAlgorithm::Sha256, text));
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | out[i];
  return v;
}

StorageResult<std::string> encode_checkpoint_json(const StoredMaterializedCheckpoint& checkpoint) {
  return platform::json::to_json(checkpoint);
}

StorageResult<StoredMaterializedCheckpoint> decode_checkpoint_json(std::string_view text) {
  auto c = platform::json::from_json<StoredMaterializedCheckpoint>(text);
  if (!c) return std::unexpected(StorageError::from_json(c.error()));
  return std::move(*c);
}

StorageStatus validate_checkpoint(const StoredMaterializedCheckpoint& c, std::uint64_t document_id) {
  if (c.format != kCheckpointFormat) {
    return std::unexpected(StorageError::corrupt("unknown materialized checkpoint format " + c.format));
  }
  if (c.version != 1) {
    return std::unexpected(StorageError::corrupt(fmt::format("unsupported materialized checkpoint version {}", c.version)));
  }
  if (c.metadata.document_id != document_id) {
    return std::unexpected(StorageError::corrupt("materialized checkpoint belongs to another document"));
  }
  std::unordered_set<std::uint64_t> ids;
  for (const auto& r : c.records) {
    if (!ids.insert(r.id).second) {
      return std::unexpected(StorageError::corrupt("materialized checkpoint contains duplicate block ids"));
    }
  }
  std::unordered_set<std::uint64_t> covered;
  for (const auto& p : c.payloads) covered.insert(p.block_id);
  bool coverage = covered.size() == ids.size();
  for (auto id : covered) coverage = coverage && ids.contains(id);
  if (!coverage) {
    return std::unexpected(
        StorageError::corrupt("materialized checkpoint payload coverage does not match its block index"));
  }
  for (const auto& [id, attrs] : c.block_attrs) {
    if (!ids.contains(id)) return std::unexpected(StorageError::corrupt("materialized checkpoint attrs reference a missing block"));
  }
  return {};
}

StorageResult<StoredMaterializedCheckpoint> ContentStore::write_checkpoint(std::uint64_t document_id) {
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  const auto doc = document_key(document_id);
  StoredMaterializedCheckpoint c;
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(c.metadata, read_document_row(*conn, document_id));
  PLATFORM_TRY(c.records, read_block_rows(*conn, doc));
  PLATFORM_TRY(auto attrs, read_block_attrs(*conn, doc));
  for (auto& [id, a] : attrs) c.block_attrs.emplace_back(id, a.to_block_attrs());
  std::vector<std::uint64_t> ids;
  for (const auto& r : c.records) ids.push_back(r.id);
  PLATFORM_TRY(auto payloads, read_block_payloads(*conn, document_id, ids));
  if (!payloads.missing.empty()) {
    return std::unexpected(StorageError::corrupt(
        fmt::format("cannot checkpoint document {}: {} payloads are missing", document_id, payloads.missing.size())));
  }
  c.payloads = std::move(payloads.found);
  {
    PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                             "SELECT COALESCE(MAX(journal.id), 0) FROM operation_journal AS journal INNER JOIN "
                             "edit_transactions AS materialized ON materialized.document_id = journal.document_id AND "
                             "materialized.transaction_id = CAST(journal.transaction_id AS TEXT) WHERE "
                             "journal.document_id = ?")));
    PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
    PLATFORM_TRY(auto step, db(stmt->step()));
    const std::int64_t seq = step == platform::sqlite::StepResult::Row ? stmt->column_int64(0) : 0;
    if (seq < 0) return std::unexpected(StorageError::corrupt("checkpoint journal sequence cannot be negative"));
    c.journal_sequence = static_cast<std::uint64_t>(seq);
  }
  PLATFORM_TRY_VOID(validate_checkpoint(c, document_id));
  PLATFORM_TRY(std::string text, encode_checkpoint_json(c));
  PLATFORM_TRY(const std::uint64_t checksum, checkpoint_checksum(text));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  PLATFORM_TRY(auto tx, db(platform::sqlite::Transaction::begin(*conn)));
  if (!fits_sqlite(c.metadata.structure_version)) {
    return std::unexpected(StorageError::version_out_of_range(c.metadata.structure_version));
  }
  if (!fits_sqlite(c.metadata.content_version)) {
    return std::unexpected(StorageError::version_out_of_range(c.metadata.content_version));
  }
  PLATFORM_TRY(auto n1, db(conn->execute(
                         "INSERT INTO runtime_snapshots (document_id, structure_version, content_version, snapshot_json, "
                         "created_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT(document_id) DO UPDATE SET structure_version = "
                         "excluded.structure_version, content_version = excluded.content_version, snapshot_json = "
                         "excluded.snapshot_json, created_at = excluded.created_at",
                         doc, c.metadata.structure_version, c.metadata.content_version, text, now)));
  PLATFORM_TRY(auto n2, db(conn->execute(
                         "INSERT INTO journal_checkpoints (document_id, journal_id, materialized_checksum, created_at) "
                         "VALUES (?, ?, ?, ?) ON CONFLICT(document_id) DO UPDATE SET journal_id = excluded.journal_id, "
                         "materialized_checksum = excluded.materialized_checksum, created_at = excluded.created_at",
                         doc, c.journal_sequence, static_cast<std::int64_t>(checksum), now)));
  (void)n1;
  (void)n2;
  PLATFORM_TRY_VOID(check_not_cancelled());  // a cancelled write rolls back
  PLATFORM_TRY_VOID(db(tx.commit()));
  return c;
}

}  // namespace brelo::tovrel_adapter
