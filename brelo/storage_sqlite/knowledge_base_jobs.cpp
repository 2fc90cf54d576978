#include "brelo/storage_sqlite/knowledge_base_jobs.h"

#include "brelo/core/order_key.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite {

using platform::sqlite::StepResult;
using platform::sqlite::Transaction;

namespace {

[[nodiscard]] std::expected<core::KnowledgeBaseId, DatabaseWorkerError> kb_id_from(std::span<const std::uint8_t> blob) {
  auto uuid = platform::base::Uuid::from_slice(blob);
  if (!uuid) return refuse("knowledge base id has invalid length");
  return core::KnowledgeBaseId(*uuid);
}

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> changed_or_missing(std::int64_t changed,
                                                                   std::string answer) {
  if (changed == 0) return refuse("notebook not found");
  return answer;
}

}  // namespace

std::expected<std::string, DatabaseWorkerError> describe_knowledge_bases_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT id,name,icon_json FROM knowledge_bases WHERE "
                                      "workspace_id=?1 AND deleted_at_ms IS NULL ORDER BY order_key"));
  PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes()));
  std::vector<std::string> lines;
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt.step());
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto id, kb_id_from(stmt.column_blob(0)));
    PLATFORM_TRY(std::string_view name, stmt.get_text(1));
    PLATFORM_TRY(auto icon, stmt.get_optional_text(2));
    lines.push_back("- " + std::string(name) + " (id: " + id.text() +
                    ", icon: " + std::string(icon.value_or("")) + ")");
  }
  if (lines.empty()) return std::string("Notebooks (0):");
  std::string out = "Notebooks (" + std::to_string(lines.size()) + "):\n\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::expected<std::vector<core::KnowledgeBaseId>, DatabaseWorkerError> list_knowledge_base_ids_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT id FROM knowledge_bases WHERE workspace_id=?1 AND "
                                      "deleted_at_ms IS NULL ORDER BY order_key"));
  PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes()));
  std::vector<core::KnowledgeBaseId> ids;
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt.step());
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto id, kb_id_from(stmt.column_blob(0)));
    ids.push_back(id);
  }
  return ids;
}

std::expected<core::KnowledgeBaseId, DatabaseWorkerError> create_knowledge_base_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id,
    const std::string& trimmed_name, std::int64_t now_ms) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  // The new knowledge base goes after every existing key of the workspace
  // (deleted rows included, they keep theirs); a full key space falls back to
  // the first free evenly spaced key.
  core::OrderKey key = core::OrderKey::middle();
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT order_key FROM knowledge_bases WHERE workspace_id=?1"));
    PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes()));
    std::vector<core::OrderKey> taken;
    for (;;) {
      PLATFORM_TRY(StepResult step, stmt.step());
      if (step == StepResult::Done) break;
      if (auto k = core::OrderKey::parse(stmt.column_text(0))) taken.push_back(*k);
    }
    if (!taken.empty()) {
      const core::OrderKey last = *std::max_element(taken.begin(), taken.end());
      if (last.high() != ~std::uint64_t{0}) {
        key = core::OrderKey(last.value() + (core::u128{1} << 64));
      } else {
        for (const core::OrderKey& candidate : core::evenly_spaced_order_keys(taken.size() + 1)) {
          if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) {
            key = candidate;
            break;
          }
        }
      }
    }
  }
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO knowledge_bases (id,workspace_id,name,icon_json,order_key,visibility,version,"
      "created_at_ms,updated_at_ms) VALUES (?1,?2,?3,NULL,?4,'workspace',0,?5,?5)",
      id.bytes(), workspace_id.bytes(), trimmed_name, key.text(), now_ms));
  PLATFORM_TRY_VOID(tx.commit());
  return id;
}

std::expected<std::string, DatabaseWorkerError> rename_knowledge_base_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id,
    const std::string& trimmed_name, std::int64_t now_ms) {
  PLATFORM_TRY(auto changed, ctx.db.execute(
                              "UPDATE knowledge_bases SET name=?1,version=version+1,updated_at_ms=?2 "
                              "WHERE id=?3 AND workspace_id=?4 AND deleted_at_ms IS NULL",
                              trimmed_name, now_ms, id.bytes(), workspace_id.bytes()));
  return changed_or_missing(changed, "notebook renamed: " + id.text() + " -> " + trimmed_name);
}

std::expected<std::string, DatabaseWorkerError> delete_knowledge_base_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id,
    std::int64_t now_ms) {
  PLATFORM_TRY(auto changed, ctx.db.execute(
                              "UPDATE knowledge_bases SET deleted_at_ms=?1,version=version+1,"
                              "updated_at_ms=?1 WHERE id=?2 AND workspace_id=?3 AND deleted_at_ms IS NULL",
                              now_ms, id.bytes(), workspace_id.bytes()));
  return changed_or_missing(changed, "notebook removed: " + id.text());
}

std::expected<std::string, DatabaseWorkerError> set_knowledge_base_icon_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id,
    const std::string& icon, std::int64_t now_ms) {
  std::optional<std::string> stored;
  if (!icon.empty()) stored = icon;
  PLATFORM_TRY(auto changed, ctx.db.execute(
                              "UPDATE knowledge_bases SET icon_json=?1,version=version+1,"
                              "updated_at_ms=?2 WHERE id=?3 AND workspace_id=?4 AND deleted_at_ms IS NULL",
                              stored, now_ms, id.bytes(), workspace_id.bytes()));
  return changed_or_missing(changed, "notebook icon set: " + id.text());
}

}  // namespace brelo::storage_sqlite
