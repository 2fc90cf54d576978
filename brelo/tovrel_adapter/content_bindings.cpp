// brelo/tovrel_adapter/content_bindings.cpp — runtime ids of content documents
// and the document-properties load.
#include "brelo/tovrel_adapter/content_bindings.h"

#include <type_traits>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/document_link_rows.h"
#include "brelo/tovrel_adapter/runtime_document_id.h"
#include "brelo/tovrel_adapter/storage_keys.h"
#include "platform/base/format.h"
#include "platform/sqlite/transaction.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::Connection;
using platform::sqlite::StepResult;

StorageResult<std::optional<std::uint64_t>> find_runtime_document_id(Connection& conn,
                                                                     const ContentDocumentId& content_id) {
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                           "SELECT runtime_document_id FROM brelo_content_document_bindings WHERE content_document_id = ?")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, content_id)));
  PLATFORM_TRY(auto step, db(stmt->step()));
  if (step == StepResult::Done) return std::optional<std::uint64_t>{};
  PLATFORM_TRY(std::int64_t value, db(stmt->get_int64(0)));
  PLATFORM_TRY(std::uint64_t id, check_runtime_document_id(value));
  return std::optional<std::uint64_t>{id};
}

namespace {

// The next free runtime id: above every bound id and every id that a
// document key embeds (documents created before bindings existed).
[[nodiscard]] StorageResult<std::uint64_t> next_runtime_document_id(Connection& conn) {
  std::uint64_t max = 0;
  {
    PLATFORM_TRY(auto stmt, db(conn.prepare_cached(
                             "SELECT COALESCE(MAX(runtime_document_id), 0) FROM brelo_content_document_bindings")));
    PLATFORM_TRY(auto step, db(stmt->step()));
    (void)step;
    PLATFORM_TRY(std::int64_t bound, db(stmt->get_int64(0)));
    if (bound < 0) return std::unexpected(StorageError::corrupt("negative mapped runtime id"));
    max = static_cast<std::uint64_t>(bound);
  }
  PLATFORM_TRY(auto stmt, db(conn.prepare_cached("SELECT id FROM documents")));
  for (;;) {
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto key, db(stmt->get_blob16(0)));
    if (auto id = decode_runtime_id(kDocumentNamespace, key)) max = std::max(max, *id);
  }
  if (max >= kMaxSqliteInteger) return std::unexpected(StorageError::capacity_exhausted("runtime document ids exhausted"));
  return max + 1;
}

}  // namespace

StorageResult<std::uint64_t> resolve_runtime_document_id(ContentStore& store, const ContentDocumentId& content_id) {
  {
    PLATFORM_TRY(auto conn, store.writer_pool().acquire());
    PLATFORM_TRY(auto bound, find_runtime_document_id(*conn, content_id));
    if (bound) return *bound;
  }
  // Release order on every exit: rollback, connection, then the lock.
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(store.writer_lock()));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  PLATFORM_TRY(auto conn, store.writer_pool().acquire());
  PLATFORM_TRY(auto tx, db(platform::sqlite::Transaction::begin(*conn)));
  PLATFORM_TRY(auto bound, find_runtime_document_id(*conn, content_id));
  if (bound) {
    PLATFORM_TRY_VOID(db(tx.commit()));
    return *bound;
  }
  PLATFORM_TRY(std::uint64_t id, next_runtime_document_id(*conn));
  if (!fits_sqlite(id)) {
    return std::unexpected(StorageError::capacity_exhausted("runtime document id exceeds SQLite range"));
  }
  PLATFORM_TRY(auto n, db(conn->execute("INSERT INTO brelo_content_document_bindings (runtime_document_id, "
                                     "content_document_id, created_at) VALUES (?, ?, ?)",
                                     static_cast<std::int64_t>(id), content_id, now)));
  (void)n;
  PLATFORM_TRY_VOID(check_not_cancelled());
  PLATFORM_TRY_VOID(db(tx.commit()));
  return id;
}

namespace {

// Every row of `stmt`, decoded; the first failure ends the read.
template <class Decode>
auto collect_rows(platform::sqlite::Statement& stmt, Decode decode)
    -> StorageResult<std::vector<typename std::invoke_result_t<Decode&, platform::sqlite::Statement&>::value_type>> {
  std::vector<typename std::invoke_result_t<Decode&, platform::sqlite::Statement&>::value_type> out;
  for (;;) {
    PLATFORM_TRY(auto step, db(stmt.step()));
    if (step == StepResult::Done) return out;
    PLATFORM_TRY(auto row, decode(stmt));
    out.push_back(std::move(row));
  }
}

[[nodiscard]] StorageResult<DocumentMedia> decode_media_row(const platform::sqlite::Statement& stmt) {
  PLATFORM_TRY(auto doc, db(stmt.get_blob16(0)));
  PLATFORM_TRY(auto block, db(stmt.get_blob16(1)));
  PLATFORM_TRY(auto asset, db(stmt.get_blob16(2)));
  PLATFORM_TRY(std::string_view file_name, db(stmt.get_text(3)));
  PLATFORM_TRY(std::string_view media_type, db(stmt.get_text(4)));
  PLATFORM_TRY(std::int64_t size, db(stmt.get_int64(5)));
  PLATFORM_TRY(std::string_view role, db(stmt.get_text(6)));
  if (!decode_runtime_id(kDocumentNamespace, doc)) {
    return std::unexpected(StorageError::corrupt("document media document id is invalid"));
  }
  if (!decode_runtime_id(kBlockNamespace, block)) {
    return std::unexpected(StorageError::corrupt("document media block id is invalid"));
  }
  if (!decode_runtime_id(kAssetNamespace, asset)) {
    return std::unexpected(StorageError::corrupt("document media asset id is invalid"));
  }
  if (size < 0) return std::unexpected(StorageError::corrupt(fmt::format("size_bytes is negative: {}", size)));
  return DocumentMedia{std::string(file_name), std::string(media_type), std::string(role),
                       static_cast<std::uint64_t>(size)};
}

}  // namespace

StorageResult<DocumentBacklink> decode_document_link_row(const platform::sqlite::Statement& stmt) {
  DocumentBacklink out;
  PLATFORM_TRY(auto source_doc, db(stmt.get_blob16(0)));
  out.source_document_id = key_tail(source_doc);
  PLATFORM_TRY(auto source_block, db(stmt.get_blob16(1)));
  auto sb = decode_runtime_id(kBlockNamespace, source_block);
  if (!sb) return std::unexpected(backlink_source_block_invalid());
  out.source_block_id = *sb;
  PLATFORM_TRY(auto target_doc, db(stmt.get_blob16(2)));
  auto td = decode_runtime_id(kDocumentNamespace, target_doc);
  if (!td) return std::unexpected(backlink_target_document_invalid());
  out.target_document_id = *td;
  PLATFORM_TRY(auto target_block, db(stmt.get_optional_blob16(3)));
  if (target_block) {
    auto tb = decode_runtime_id(kBlockNamespace, *target_block);
    if (!tb) return std::unexpected(backlink_target_block_invalid());
    out.target_block_id = *tb;
  }
  PLATFORM_TRY(std::string_view kind, db(stmt.get_text(4)));
  PLATFORM_TRY(out.link_kind, parse_backlink_kind(kind));
  PLATFORM_TRY(std::int64_t live, db(stmt.get_int64(5)));
  out.target_live = live != 0;
  return out;
}

StorageResult<std::vector<DocumentBacklink>> load_document_backlinks(ContentStore& store, std::uint64_t document_id) {
  PLATFORM_TRY(auto conn, store.writer_pool().acquire());
  PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                           "SELECT links.source_document_id, links.source_block_id, links.target_document_id, "
                           "links.target_block_id, links.link_kind, CASE WHEN links.target_block_id IS NULL THEN "
                           "EXISTS( SELECT 1 FROM documents target WHERE target.id = links.target_document_id AND "
                           "target.deleted_at IS NULL) ELSE EXISTS( SELECT 1 FROM blocks target WHERE "
                           "target.document_id = links.target_document_id AND target.id = links.target_block_id AND "
                           "target.deleted_at IS NULL) END FROM document_links AS links WHERE "
                           "links.target_document_id = ? AND (? IS NULL OR links.target_block_id = ?) ORDER BY "
                           "links.updated_at DESC, links.source_document_id, links.source_block_id LIMIT ?")));
  PLATFORM_TRY_VOID(db(stmt->bind_all(document_key(document_id), nullptr, nullptr, kBacklinkLimit)));
  return collect_rows(*stmt, [](const platform::sqlite::Statement& st) { return decode_document_link_row(st); });
}

StorageResult<std::vector<DocumentMedia>> load_document_media(ContentStore& store, std::uint64_t document_id) {
  PLATFORM_TRY(auto conn, store.writer_pool().acquire());
  PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                           "SELECT ba.document_id, ba.block_id, ba.asset_id, a.file_name, a.media_type, a.size_bytes, "
                           "ba.role FROM block_assets AS ba INNER JOIN assets AS a ON a.id = ba.asset_id WHERE "
                           "ba.document_id = ? AND a.deleted_at IS NULL ORDER BY a.created_at, ba.block_id, ba.role")));
  PLATFORM_TRY_VOID(db(stmt->bind(1, document_key(document_id))));
  return collect_rows(*stmt, [](const platform::sqlite::Statement& st) { return decode_media_row(st); });
}

platform::async::Task<std::expected<DocumentProperties, std::string>> load_document_properties(
    std::shared_ptr<ContentStore> store, platform::async::BlockingPool& pool, ContentDocumentId content_id) {
  namespace pa = platform::async;
  auto resolve = [store, content_id] { return resolve_runtime_document_id(*store, content_id); };
  StorageTask<std::uint64_t> resolving = run_blocking<std::uint64_t>(pool, std::move(resolve));
  auto resolved = co_await std::move(resolving);
  if (!resolved) co_return std::unexpected(display(resolved.error()));
  const std::uint64_t id = *resolved;
  // Both queries start before either is awaited, each on its own connection.
  auto backlinks = pa::spawn_blocking(pool, [store, id] { return load_document_backlinks(*store, id); });
  auto media = pa::spawn_blocking(pool, [store, id] { return load_document_media(*store, id); });
  auto b = co_await std::move(backlinks);
  auto m = co_await std::move(media);
  if (!b) co_return std::unexpected(b.error().display());
  if (!*b) co_return std::unexpected(display(b->error()));
  if (!m) co_return std::unexpected(m.error().display());
  if (!*m) co_return std::unexpected(display(m->error()));
  DocumentProperties out;
  out.backlinks = std::move(**b);
  out.media = std::move(**m);
  co_return out;
}

}  // namespace brelo::tovrel_adapter
