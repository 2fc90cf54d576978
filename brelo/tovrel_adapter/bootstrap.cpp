// brelo/tovrel_adapter/bootstrap.cpp — creating a document on its first load.
#include "brelo/tovrel_adapter/bootstrap.h"

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/operation_cancel.h"
#include "brelo/tovrel_adapter/payload_store.h"
#include "brelo/tovrel_adapter/save_cache.h"
#include "brelo/tovrel_adapter/storage_keys.h"
#include "platform/sqlite/transaction.h"
#include "tovrel/core/block_payload.h"

namespace brelo::tovrel_adapter {

using platform::sqlite::StepResult;
using tovrel::core::RichBlockKind;

std::optional<std::vector<SeedBlock>> seed_document_blocks(std::span<const std::uint8_t, 16> content_id) {
  for (int i = 0; i < 15; ++i) {
    if (content_id[i] != 0) return std::nullopt;
  }
  if (content_id[15] == 0x65) {
    return std::vector<SeedBlock>{
        {RichBlockKind::heading(1), "欢迎使用 Brelo"},
        {RichBlockKind::paragraph(), "Brelo 是一款本地优先的笔记软件，提供工作区、知识库、文件夹和文档组成的结构化笔记体验。"},
        {RichBlockKind::paragraph(),
         "它基于 Qt 和 Tovrel 构建，支持富文本编辑、Markdown 导入、全文搜索、回收站与标签，并可在多设备间同步。"},
        {RichBlockKind::paragraph(), "在左侧笔记树中创建文档，用顶部工具栏排版内容，就能开始记录和管理你的知识。"},
    };
  }
  if (content_id[15] == 0x66) {
    return std::vector<SeedBlock>{
        {RichBlockKind::heading(1), "Copilot 介绍"},
        {RichBlockKind::paragraph(), "Copilot 是 Brelo 内置的 AI 助手，可以引用工作区文档、读取文档大纲并执行结构化编辑。"},
        {RichBlockKind::paragraph(),
         "你可以用自然语言要求它创建文档、整理内容、调整标题层级或生成摘要，所有操作都会先形成可检查的编辑计划。"},
        {RichBlockKind::paragraph(), "在聊天输入框中使用 @ 选择文档，即可让 Copilot 针对指定内容工作。"},
    };
  }
  return std::nullopt;
}

StorageStatus ContentStore::ensure_document(std::uint64_t document_id) {
  const auto doc = document_key(document_id);
  {
    PLATFORM_TRY(auto conn, writer_->acquire());
    PLATFORM_TRY(auto stmt, db(conn->prepare_cached(
                             "SELECT EXISTS( SELECT 1 FROM documents d WHERE d.id = ? AND EXISTS ( SELECT 1 FROM blocks "
                             "b WHERE b.document_id = d.id AND b.deleted_at IS NULL ) )")));
    PLATFORM_TRY_VOID(db(stmt->bind(1, doc)));
    PLATFORM_TRY(auto step, db(stmt->step()));
    if (step == StepResult::Row && stmt->column_int64(0) != 0) return {};
  }
  // Order of release: the transaction rolls back (if open), the connection goes
  // back to the pool, then the writer lock is released.
  PLATFORM_TRY(WriterGuard guard, acquire_writer_lock(writer_lock_));
  PLATFORM_TRY(std::int64_t now, storage_now_millis());
  PLATFORM_TRY(auto conn, writer_->acquire());
  PLATFORM_TRY(auto tx, db(platform::sqlite::Transaction::begin(*conn)));
  PLATFORM_TRY(auto n1, db(conn->execute(
                         "INSERT OR IGNORE INTO workspaces (id, name, created_at, updated_at) VALUES (?, 'Default "
                         "Workspace', ?, ?)",
                         kDefaultWorkspaceId, now, now)));
  PLATFORM_TRY(auto n2, db(conn->execute(
                         "INSERT OR IGNORE INTO documents (id, workspace_id, title, structure_version, "
                         "content_version, layout_version, schema_version, created_at, updated_at) VALUES (?, ?, "
                         "'Untitled', 1, 1, 0, 1, ?, ?)",
                         doc, kDefaultWorkspaceId, now, now)));
  (void)n1;
  (void)n2;
  std::int64_t live = 0;
  {
    PLATFORM_TRY(auto stmt, db(conn->prepare("SELECT COUNT(*) FROM blocks WHERE document_id = ? AND deleted_at IS NULL")));
    PLATFORM_TRY_VOID(db(stmt.bind(1, doc)));
    PLATFORM_TRY(auto step, db(stmt.step()));
    live = step == StepResult::Row ? stmt.column_int64(0) : 0;
  }
  if (live == 0) {
    if (!fits_sqlite(document_id)) {
      return std::unexpected(StorageError::capacity_exhausted("runtime document id exceeds SQLite range"));
    }
    std::optional<std::vector<SeedBlock>> seed;
    {
      PLATFORM_TRY(auto stmt, db(conn->prepare(
                               "SELECT content_document_id FROM brelo_content_document_bindings WHERE "
                               "runtime_document_id = ?")));
      PLATFORM_TRY_VOID(db(stmt.bind(1, document_id)));
      PLATFORM_TRY(auto step, db(stmt.step()));
      if (step == StepResult::Row) {
        PLATFORM_TRY(auto blob, db(stmt.get_blob(0)));
        if (blob.size() != 16) return std::unexpected(StorageError::corrupt("content document id has invalid length"));
        seed = seed_document_blocks(std::span<const std::uint8_t, 16>(blob.data(), 16));
      }
    }
    std::vector<SeedBlock> blocks = seed ? std::move(*seed) : std::vector<SeedBlock>{{RichBlockKind::heading(1), ""}};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto bkey = block_key(i + 1);
      // A document whose blocks were all deleted still holds rows under these
      // ids: such a row is revived as the seed block instead of colliding with
      // the primary key, and its stale attributes and layout go with it.
      PLATFORM_TRY(auto n, db(conn->execute(
                            "INSERT INTO blocks (id, document_id, parent_id, sort_key, depth, kind_tag, flags, "
                            "content_version, structure_version, updated_at) VALUES (?, ?, NULL, ?, 0, ?, 0, 1, 1, ?) "
                            "ON CONFLICT(document_id, id) DO UPDATE SET parent_id = NULL, sort_key = "
                            "excluded.sort_key, depth = 0, kind_tag = excluded.kind_tag, flags = 0, content_version = "
                            "1, structure_version = 1, estimated_height = 24, measured_height = NULL, width_bucket = "
                            "0, layout_version = 0, layout_dirty = 1, updated_at = excluded.updated_at, deleted_at = "
                            "NULL",
                            bkey, doc, sort_key(i), block_kind_tag(blocks[i].first), now)));
      (void)n;
      PLATFORM_TRY(auto a, db(conn->execute("DELETE FROM block_attrs WHERE document_id = ? AND block_id = ?", doc, bkey)));
      PLATFORM_TRY(auto l, db(conn->execute("DELETE FROM block_layout WHERE document_id = ? AND block_id = ?", doc, bkey)));
      (void)a;
      (void)l;
      BlockPayloadRecord record;
      record.block_id = i + 1;
      record.content_version = 1;
      record.kind = blocks[i].first;
      record.payload = tovrel::core::BlockPayload(tovrel::core::RichTextBody{{tovrel::core::InlineSpan{blocks[i].second, {}}}});
      PLATFORM_TRY_VOID(store_block_payload(*conn, doc, now, record));
    }
    guard.save_cache().documents.erase(document_id);
  }
  PLATFORM_TRY_VOID(check_not_cancelled());  // a cancelled write rolls back
  return db(tx.commit());
}

}  // namespace brelo::tovrel_adapter
