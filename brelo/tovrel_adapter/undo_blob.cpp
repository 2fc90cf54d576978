// brelo/tovrel_adapter/undo_blob.cpp — undo transactions kept outside memory.
#include <charconv>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/digest.h"
#include "brelo/tovrel_adapter/journal.h"
#include "brelo/tovrel_adapter/migrations.h"
#include "platform/base/format.h"
#include "tovrel/core/edit_transaction_json.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::StepResult;

namespace {

constexpr std::string_view kUndoCodec = "operation-envelope-json-v1";
constexpr std::string_view kUndoKeyPrefix = "sqlite-undo:";

[[nodiscard]] StorageResult<std::string> sha256_hex(std::string_view bytes) {
  PLATFORM_TRY(auto out, digest(DigestAlgorithm::Sha256, bytes));
  return lower_hex(out);
}

// "sqlite-undo:" + a signed 64-bit decimal of at least 1 ("+7" and "007" name row 7).
std::optional<std::int64_t> parse_undo_key(std::string_view key) {
  if (!key.starts_with(kUndoKeyPrefix)) return std::nullopt;
  std::string_view rest = key.substr(kUndoKeyPrefix.size());
  if (rest.empty()) return std::nullopt;
  bool negative = false;
  if (rest.front() == '+' || rest.front() == '-') {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc() || ptr != rest.data() + rest.size()) return std::nullopt;
  if (negative || v < 1) return std::nullopt;
  return v;
}

}  // namespace

StorageResult<UndoBlobHandle> ContentStore::save_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id,
                                                           std::uint64_t block_count, const EditTransaction& transaction) {
  const std::string payload = operation_envelope_text(transaction);
  PLATFORM_TRY(const std::string checksum, sha256_hex(payload));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  if (!fits_sqlite(snapshot_id)) return std::unexpected(StorageError::version_out_of_range(snapshot_id));
  if (!fits_sqlite(block_count)) return std::unexpected(StorageError::version_out_of_range(block_count));
  const auto doc = document_key(document_id);
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto n, db(conn->execute(
                        "INSERT INTO undo_blobs (document_id, snapshot_id, block_count, codec, payload, checksum, "
                        "encoded_len, created_at, last_accessed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
                        "CONFLICT(document_id, snapshot_id) DO UPDATE SET block_count = excluded.block_count, codec = "
                        "excluded.codec, payload = excluded.payload, checksum = excluded.checksum, encoded_len = "
                        "excluded.encoded_len, last_accessed_at = excluded.last_accessed_at",
                        doc, snapshot_id, block_count, kUndoCodec,
                        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()),
                        checksum, static_cast<std::int64_t>(payload.size()), now, now)));
  (void)n;
  PLATFORM_TRY(auto stmt, db(conn->prepare_cached("SELECT id FROM undo_blobs WHERE document_id = ? AND snapshot_id = ?")));
  PLATFORM_TRY_VOID(db(stmt->bind_all(doc, snapshot_id)));
  PLATFORM_TRY(auto step, db(stmt->step()));
  if (step != StepResult::Row) {
    return std::unexpected(StorageError::from_db_driver(platform::sqlite::SqliteError::layer(
        platform::sqlite::SqliteErrorKind::NoRow, SQLITE_NOTFOUND, "no rows returned by a query that expected to return at least one row")));
  }
  return UndoBlobHandle{fmt::format("{}{}", kUndoKeyPrefix, stmt->column_int64(0)), checksum, snapshot_id,
                        payload.size(), block_count};
}

StorageResult<EditTransaction> ContentStore::load_undo_blob(std::uint64_t document_id, const UndoBlobHandle& handle) {
  auto row_id = parse_undo_key(handle.storage_key);
  if (!row_id) return std::unexpected(StorageError::corrupt("invalid undo storage key " + handle.storage_key));
  std::string payload;
  {
    PLATFORM_TRY(auto conn, writer_->acquire());
    PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                             "SELECT snapshot_id, block_count, codec, payload, checksum, encoded_len FROM undo_blobs "
                             "WHERE id = ? AND document_id = ?")));
    PLATFORM_TRY_VOID(db(stmt->bind_all(*row_id, document_key(document_id))));
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) return std::unexpected(StorageError::not_found("undo blob", handle.storage_key));
    PLATFORM_TRY(std::int64_t snapshot, db(stmt->get_int64(0)));
    if (snapshot < 0) return std::unexpected(StorageError::corrupt(fmt::format("undo snapshot id is negative: {}", snapshot)));
    PLATFORM_TRY(std::int64_t blocks, db(stmt->get_int64(1)));
    if (blocks < 0) return std::unexpected(StorageError::corrupt(fmt::format("undo block count is negative: {}", blocks)));
    PLATFORM_TRY(std::string_view codec, db(stmt->get_text(2)));
    const std::string codec_text(codec);
    PLATFORM_TRY(auto bytes, db(stmt->get_blob(3)));
    payload.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    PLATFORM_TRY(std::string_view stored_sum, db(stmt->get_text(4)));
    const std::string stored_checksum(stored_sum);
    PLATFORM_TRY(std::int64_t encoded_len, db(stmt->get_int64(5)));
    if (encoded_len < 0) {
      return std::unexpected(StorageError::corrupt(fmt::format("undo encoded length is negative: {}", encoded_len)));
    }
    const bool meta_ok = static_cast<std::uint64_t>(snapshot) == handle.snapshot_id &&
                         static_cast<std::uint64_t>(blocks) == handle.block_count && codec_text == kUndoCodec &&
                         static_cast<std::uint64_t>(encoded_len) == payload.size() &&
                         static_cast<std::uint64_t>(encoded_len) == handle.encoded_len;
    if (!meta_ok) return std::unexpected(StorageError::corrupt("undo blob metadata mismatch for " + handle.storage_key));
    PLATFORM_TRY(const std::string actual, sha256_hex(payload));
    if (actual != stored_checksum || actual != handle.checksum) {
      return std::unexpected(StorageError::corrupt("undo blob checksum mismatch for " + handle.storage_key));
    }
  }
  PLATFORM_TRY(VersionedEnvelope env, parse_envelope_text(payload));
  auto decoded = tovrel::core::decode_stored_transaction(env);
  if (!decoded) {
    namespace tde = tovrel::core::transaction_decode_error;
    const auto& e = decoded.error();
    if (const auto* mismatch = std::get_if<tde::DomainMismatch>(&e)) {
      return std::unexpected(
          StorageError::corrupt("transaction envelope error: " + tovrel::core::display(mismatch->envelope)));
    }
    if (const auto* unknown = std::get_if<tde::UnknownOperation>(&e)) {
      return std::unexpected(StorageError::corrupt(
          fmt::format("transaction from schema {}: contains unknown operation, rejecting whole transaction: {}",
                      tovrel::core::to_string(unknown->version), unknown->message)));
    }
    return std::unexpected(StorageError::corrupt("undo transaction is not compatible: " + tovrel::core::debug_string(e)));
  }
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto n, db(conn->execute("UPDATE undo_blobs SET last_accessed_at = ? WHERE id = ?", now, *row_id)));
  (void)n;
  return std::move(*decoded);
}

StorageResult<bool> ContentStore::delete_undo_blob(std::uint64_t document_id, std::uint64_t snapshot_id) {
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  if (!fits_sqlite(snapshot_id)) return std::unexpected(StorageError::version_out_of_range(snapshot_id));
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto n, db(conn->execute("DELETE FROM undo_blobs WHERE document_id = ? AND snapshot_id = ?",
                                     document_key(document_id), snapshot_id)));
  return n > 0;
}

StorageResult<std::uint64_t> ContentStore::trim_undo_blobs(std::uint64_t document_id, std::uint64_t keep) {
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  if (!fits_sqlite(keep)) return std::unexpected(StorageError::version_out_of_range(keep));
  PLATFORM_TRY(auto conn, writer_->acquire());
  const auto doc = document_key(document_id);
  PLATFORM_TRY(auto n, db(conn->execute(
                        "DELETE FROM undo_blobs WHERE document_id = ? AND id NOT IN (SELECT id FROM undo_blobs WHERE "
                        "document_id = ? ORDER BY last_accessed_at DESC, id DESC LIMIT ?)",
                        doc, doc, keep)));
  return static_cast<std::uint64_t>(n);
}

}  // namespace brelo::tovrel_adapter
