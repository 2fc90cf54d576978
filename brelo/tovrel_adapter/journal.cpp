// brelo/tovrel_adapter/journal.cpp — the operation journal (the emergency log).
#include "brelo/tovrel_adapter/journal.h"

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/operation_cancel.h"
#include "brelo/tovrel_adapter/save_cache.h"
#include "platform/base/format.h"
#include "platform/sqlite/transaction.h"
#include "tovrel/core/edit_transaction_json.h"
#include "tovrel/core/versioned_envelope_json.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

std::string operation_envelope_text(const EditTransaction& tx) {
  return tovrel::core::versioned_envelope_to_json(tovrel::core::edit_transaction_to_envelope(tx));
}

std::string_view origin_tag(const EditTransaction& tx) {
  return tovrel::core::kTransactionOriginNames[static_cast<int>(tx.origin)];
}

platform::sqlite::Result<std::optional<std::int64_t>> find_journal_row(Connection& conn, const StorageKey& doc,
                                                                       std::uint64_t transaction_id) {
  PLATFORM_TRY(auto stmt, conn.prepare_cached(
                           "SELECT id FROM operation_journal WHERE document_id = ? AND transaction_id = ? ORDER BY id "
                           "DESC LIMIT 1"));
  PLATFORM_TRY_VOID(stmt->bind_all(doc, transaction_id));
  PLATFORM_TRY(auto step, stmt->step());
  if (step == StepResult::Done) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{stmt->column_int64(0)};
}

platform::sqlite::Result<std::int64_t> insert_journal_row(Connection& conn, const StorageKey& doc,
                                                          const EditTransaction& tx, std::string_view envelope_text,
                                                          std::int64_t now) {
  PLATFORM_TRY(auto stmt, conn.prepare_cached(
                           "INSERT INTO operation_journal (document_id, transaction_id, schema_major, schema_minor, "
                           "envelope_json, origin, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
  PLATFORM_TRY_VOID(stmt->bind_all(doc, tx.id, tovrel::core::kTransactionSchemaMajor, tovrel::core::kTransactionSchemaMinor,
                                envelope_text, origin_tag(tx), now));
  PLATFORM_TRY(auto n, stmt->execute());
  (void)n;
  return conn.last_insert_rowid();
}

StorageResult<VersionedEnvelope> parse_envelope_text(std::string_view text) {
  auto env = tovrel::core::parse_versioned_envelope(text);
  if (!env) return std::unexpected(StorageError::corrupt(env.error().to_string()));
  return std::move(*env);
}

StorageStatus check_transaction_ids(std::span<const EditTransaction> transactions) {
  for (const auto& tx : transactions) {
    if (!fits_sqlite(tx.id)) return std::unexpected(StorageError::version_out_of_range(tx.id));
  }
  return {};
}

StorageResult<JournalAppendOutcome> ContentStore::append_journal(std::uint64_t document_id,
                                                                 std::span<const EditTransaction> transactions) {
  JournalAppendOutcome out;
  if (transactions.empty()) return out;
  PLATFORM_TRY_VOID(check_transaction_ids(transactions));
  const auto doc = document_key(document_id);
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto tx, db_backend(platform::sqlite::Transaction::begin(*conn)));
  for (const auto& t : transactions) {
    PLATFORM_TRY(auto existing, db_backend(find_journal_row(*conn, doc, t.id)));
    if (existing) {
      out.last_journal_id = std::max(out.last_journal_id.value_or(*existing), *existing);
      continue;
    }
    std::string text = operation_envelope_text(t);
    ++out.appended;
    PLATFORM_TRY(auto id, db_backend(insert_journal_row(*conn, doc, t, text, now)));
    out.last_journal_id = std::max(out.last_journal_id.value_or(id), id);
  }
  PLATFORM_TRY_VOID(check_not_cancelled());  // a cancelled write rolls back
  PLATFORM_TRY_VOID(db_backend(tx.commit()));
  return out;
}

StorageResult<std::vector<PendingJournalEntry>> ContentStore::load_pending_journal(std::uint64_t document_id) {
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto stmt, db_backend(conn->prepare_cached(
                           "SELECT journal.id, journal.transaction_id, journal.envelope_json FROM operation_journal AS "
                           "journal LEFT JOIN edit_transactions AS materialized ON materialized.document_id = "
                           "journal.document_id AND materialized.transaction_id = CAST(journal.transaction_id AS TEXT) "
                           "WHERE journal.document_id = ? AND materialized.transaction_id IS NULL ORDER BY journal.id "
                           "ASC")));
  PLATFORM_TRY_VOID(db_backend(stmt->bind(1, document_key(document_id))));
  std::vector<PendingJournalEntry> out;
  for (;;) {
    PLATFORM_TRY(auto step, db_backend(stmt->step()));
    if (step == StepResult::Done) break;
    const auto id = stmt->column_int64(0);
    const auto txid = stmt->column_int64(1);
    if (id < 0 || txid < 0) return std::unexpected(StorageError::corrupt("emergency log identity cannot be negative"));
    PLATFORM_TRY(auto env, parse_envelope_text(stmt->column_text(2)));
    out.push_back({static_cast<std::uint64_t>(id), static_cast<std::uint64_t>(txid), std::move(env)});
  }
  return out;
}

StorageResult<std::uint64_t> ContentStore::prune_journal(std::uint64_t document_id, std::uint64_t upper_journal_id) {
  if (!fits_sqlite(upper_journal_id)) {
    return std::unexpected(StorageError::corrupt("emergency log sequence exceeds SQLite range"));
  }
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  auto& through = guard.save_cache().pruned_through;
  const std::uint64_t lower = through.contains(document_id) ? through[document_id] : 0;
  PLATFORM_TRY(auto conn, writer_->acquire());
  // Rows appended later get higher ids than any row that exists now, so the
  // examined range ends at the highest id handed out so far. Read before the
  // delete (nothing appends under the writer lock): a failed read then leaves
  // the rows in place instead of reporting a failure for a committed delete.
  std::uint64_t issued = 0;
  {
    PLATFORM_TRY(auto seq, db_backend(conn->prepare_cached("SELECT seq FROM sqlite_sequence WHERE name = 'operation_journal'")));
    PLATFORM_TRY(auto step, db_backend(seq->step()));
    if (step == StepResult::Row && seq->column_int64(0) > 0) issued = static_cast<std::uint64_t>(seq->column_int64(0));
  }
  PLATFORM_TRY(auto stmt, db_backend(conn->prepare_cached(
                           "DELETE FROM operation_journal WHERE document_id = ? AND id > ? AND id <= ? AND NOT EXISTS "
                           "(SELECT 1 FROM sync_outbox WHERE sync_outbox.journal_id = operation_journal.id)")));
  PLATFORM_TRY_VOID(db_backend(stmt->bind_all(document_key(document_id), lower, upper_journal_id)));
  PLATFORM_TRY(auto n, db_backend(stmt->execute()));
  through[document_id] = std::max(lower, std::min(upper_journal_id, issued));
  return static_cast<std::uint64_t>(n);
}

StorageStatus ContentStore::checkpoint_wal() {
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  PLATFORM_TRY(auto conn, writer_->acquire());
  return db(conn->exec("PRAGMA wal_checkpoint(PASSIVE)"));
}

}  // namespace brelo::tovrel_adapter
