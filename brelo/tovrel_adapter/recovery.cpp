// brelo/tovrel_adapter/recovery.cpp — a document's checkpoint and the journal written after it.
//
// All reads happen in one read transaction, so a journal append or a new
// checkpoint that commits meanwhile cannot make the tail and the checkpoint
// disagree. A tail with rows missing above the checkpoint (pruned although
// their transactions were materialised after it) is reported as corrupt
// instead of being returned as if it were complete.
#include "brelo/tovrel_adapter/checkpoint.h"
#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/journal.h"
#include "platform/base/format.h"
#include "platform/sqlite/transaction.h"
#include "tovrel/core/versioned_envelope_json.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::StepResult;

StorageResult<std::optional<CheckpointRecovery>> ContentStore::recover_document(std::uint64_t document_id) {
  const auto doc = document_key(document_id);
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto read_tx, db(platform::sqlite::Transaction::begin(*conn)));
  CheckpointRecovery out;
  std::int64_t mark = 0;
  std::int64_t checkpoint_time = 0;
  {
    PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                             "SELECT snapshot.snapshot_json, checkpoint.journal_id, checkpoint.materialized_checksum, "
                             "checkpoint.created_at FROM runtime_snapshots AS snapshot INNER JOIN journal_checkpoints AS "
                             "checkpoint ON checkpoint.document_id = snapshot.document_id WHERE snapshot.document_id = ?")));
    PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) return std::optional<CheckpointRecovery>{};
    PLATFORM_TRY(std::string_view text, db(stmt->get_text(0)));
    PLATFORM_TRY(out.materialized_checksum, db(stmt->get_int64(2)));
    PLATFORM_TRY(std::uint64_t checksum, checkpoint_checksum(text));
    if (checksum != static_cast<std::uint64_t>(out.materialized_checksum)) {
      return std::unexpected(
          StorageError::corrupt(fmt::format("materialized checkpoint checksum mismatch for document {}", document_id)));
    }
    PLATFORM_TRY(out.checkpoint, decode_checkpoint_json(text));
    PLATFORM_TRY_VOID(validate_checkpoint(out.checkpoint, document_id));
    PLATFORM_TRY(mark, db(stmt->get_int64(1)));
    if (mark < 0) return std::unexpected(StorageError::corrupt("checkpoint journal sequence cannot be negative"));
    if (static_cast<std::uint64_t>(mark) != out.checkpoint.journal_sequence) {
      return std::unexpected(StorageError::corrupt(fmt::format("checkpoint journal sequence mismatch: row {}, snapshot {}",
                                                               mark, out.checkpoint.journal_sequence)));
    }
    PLATFORM_TRY(checkpoint_time, db(stmt->get_int64(3)));
  }
  {
    // The tail's lower bound is the mark read above, in the same transaction.
    PLATFORM_TRY(auto stmt, db_backend(conn->prepare_cached(
                             "SELECT id, transaction_id, schema_major, schema_minor, envelope_json, origin, created_at "
                             "FROM operation_journal WHERE document_id = ? AND id > ? ORDER BY id ASC")));
    PLATFORM_TRY_VOID(db_backend(stmt->bind_all(doc, mark)));
    struct Row {
      std::int64_t id, transaction_id;
      std::uint32_t major, minor;
      std::string envelope;
    };
    std::vector<Row> rows;
    for (;;) {
      PLATFORM_TRY(auto step, db_backend(stmt->step()));
      if (step == StepResult::Done) break;
      rows.push_back({stmt->column_int64(0), stmt->column_int64(1), static_cast<std::uint32_t>(stmt->column_int64(2)),
                      static_cast<std::uint32_t>(stmt->column_int64(3)), std::string(stmt->column_text(4))});
    }
    out.journal_tail.reserve(rows.size());
    for (auto& r : rows) {
      auto env = tovrel::core::parse_versioned_envelope(r.envelope);
      if (!env) return std::unexpected(StorageError::from_json(env.error()));
      if (env->version.major != r.major || env->version.minor != r.minor) {
        return std::unexpected(StorageError::corrupt(fmt::format("journal {} schema version disagrees with its envelope", r.id)));
      }
      if (r.id < 0) return std::unexpected(StorageError::corrupt("journal id cannot be negative"));
      out.journal_tail.push_back(
          {static_cast<std::uint64_t>(r.id), static_cast<std::uint64_t>(r.transaction_id), std::move(*env)});
    }
  }
  {
    // Every transaction materialised after the checkpoint must still have its
    // journal row: without it the checkpoint plus the tail is not the document.
    PLATFORM_TRY(auto stmt, db_backend(conn->prepare_cached(
                             "SELECT COUNT(*) FROM edit_transactions AS m WHERE m.document_id = ? AND m.created_at > ? "
                             "AND NOT EXISTS (SELECT 1 FROM operation_journal AS j WHERE j.document_id = m.document_id "
                             "AND j.transaction_id = CAST(m.transaction_id AS INTEGER))")));
    PLATFORM_TRY_VOID(db_backend(stmt->bind_all(doc, checkpoint_time)));
    PLATFORM_TRY(auto step, db_backend(stmt->step()));
    const std::int64_t missing = step == StepResult::Row ? stmt->column_int64(0) : 0;
    if (missing > 0) {
      return std::unexpected(StorageError::corrupt(fmt::format(
          "journal of document {} is missing {} rows above its materialized checkpoint", document_id, missing)));
    }
  }
  PLATFORM_TRY_VOID(db(read_tx.commit()));
  return std::optional<CheckpointRecovery>{std::move(out)};
}

}  // namespace brelo::tovrel_adapter
