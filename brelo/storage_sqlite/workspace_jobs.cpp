#include "brelo/storage_sqlite/workspace_jobs.h"

#include <unordered_set>

#include "brelo/core/icon_json.h"
#include "brelo/core/name_rule.h"
#include "brelo/storage_sqlite/metadata_outbox.h"
#include "brelo/storage_sqlite/node_rows.h"
#include "brelo/storage_sqlite/sync_state.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite {

using core::KnowledgeNode;
using platform::sqlite::StepResult;
using platform::sqlite::Transaction;

std::expected<core::WorkspaceId, DatabaseWorkerError> create_workspace_job(
    WriterContext& ctx, const std::string& name, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id, const core::AccountId& account_id) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(std::string trimmed, core::check_workspace_name(name));
  const std::int64_t now = ctx.now_ms();
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO workspaces(id,name,owner_account_id,version,created_at_ms,updated_at_ms) "
      "VALUES (?1,?2,?3,0,?4,?4)",
      workspace_id.bytes(), trimmed, account_id.bytes(), now));
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO workspace_members(workspace_id,account_id,role,joined_at_ms) "
      "VALUES (?1,?2,'owner',?3)",
      workspace_id.bytes(), account_id.bytes(), now));
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO knowledge_bases(id,workspace_id,name,order_key,visibility,version,"
      "created_at_ms,updated_at_ms) VALUES (?1,?2,'Notes',?3,'workspace',0,?4,?4)",
      knowledge_base_id.bytes(), workspace_id.bytes(), core::OrderKey::middle().text(), now));
  PLATFORM_TRY_VOID(tx.commit());
  return workspace_id;
}

std::expected<std::vector<WorkspaceSummary>, DatabaseWorkerError> list_account_workspaces_job(
    WriterContext& ctx, const core::AccountId& account_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare(
                           "SELECT w.id,w.name FROM workspaces w JOIN workspace_members m ON "
                           "m.workspace_id=w.id WHERE w.deleted_at_ms IS NULL AND m.account_id=?1 "
                           "ORDER BY w.created_at_ms,w.id"));
  PLATFORM_TRY_VOID(stmt.bind_all(account_id.bytes()));
  std::vector<WorkspaceSummary> out;
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt.step());
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto id_blob, stmt.get_blob(0));
    PLATFORM_TRY(auto id, uuid_from_blob(id_blob));
    PLATFORM_TRY(std::string_view name, stmt.get_text(1));
    out.push_back({core::WorkspaceId(id), std::string(name)});
  }
  return out;
}

std::expected<core::KnowledgeBaseId, DatabaseWorkerError> first_knowledge_base_of_member(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::AccountId& account_id) {
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare(
                             "SELECT 1 FROM workspaces w JOIN workspace_members m ON "
                             "m.workspace_id=w.id WHERE w.id=?1 AND w.deleted_at_ms IS NULL AND "
                             "m.account_id=?2"));
    PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes(), account_id.bytes()));
    PLATFORM_TRY(StepResult step, stmt.step());
    if (step == StepResult::Done) return refuse("workspace not found");
  }
  PLATFORM_TRY(auto stmt, ctx.db.prepare(
                           "SELECT id FROM knowledge_bases WHERE workspace_id=?1 AND "
                           "deleted_at_ms IS NULL ORDER BY order_key,id LIMIT 1"));
  PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes()));
  PLATFORM_TRY(StepResult step, stmt.step());
  if (step == StepResult::Done) return refuse("workspace has no knowledge base");
  PLATFORM_TRY(auto id, uuid_from_blob(stmt.column_blob(0)));
  return core::KnowledgeBaseId(id);
}

std::expected<std::optional<WorkspaceHeader>, DatabaseWorkerError> load_workspace_header_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare(
                           "SELECT w.name,w.icon_json,k.id,k.name FROM workspaces w JOIN "
                           "knowledge_bases k ON k.workspace_id=w.id WHERE w.id=?1 AND "
                           "w.deleted_at_ms IS NULL AND k.deleted_at_ms IS NULL "
                           "ORDER BY k.order_key,k.id LIMIT 1"));
  PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes()));
  PLATFORM_TRY(StepResult step, stmt.step());
  if (step == StepResult::Done) return std::optional<WorkspaceHeader>();
  WorkspaceHeader header;
  header.workspace_id = workspace_id;
  PLATFORM_TRY(std::string_view name, stmt.get_text(0));
  header.workspace_name = std::string(name);
  PLATFORM_TRY(auto icon_text, stmt.get_optional_text(1));
  PLATFORM_TRY(auto kb_blob, stmt.get_blob(2));
  PLATFORM_TRY(std::string_view kb_name, stmt.get_text(3));
  header.knowledge_base_name = std::string(kb_name);
  if (icon_text) {
    auto icon = core::read_icon_json(*icon_text);
    if (!icon) return refuse(std::move(icon.error()));
    header.icon = std::move(*icon);
  }
  PLATFORM_TRY(auto kb_id, uuid_from_blob(kb_blob));
  header.knowledge_base_id = core::KnowledgeBaseId(kb_id);
  return std::optional<WorkspaceHeader>(std::move(header));
}

std::expected<platform::base::Uuid, DatabaseWorkerError> product_db_start_job_body(
    WriterContext& ctx, const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(auto device, ensure_sync_device_id(ctx, workspace_id, ctx.now_ms()));
  PLATFORM_TRY_VOID(tx.commit());
  return device;
}

namespace {

struct StarterDocument {
  platform::base::u128 node;
  const char* name;
  platform::base::u128 content;
};

constexpr StarterDocument kStarterDocuments[] = {
    {1, "Brelo 介绍", 101},
    {2, "Copilot 介绍", 102},
};

// The placeholder address of the local account; the column is unique.
constexpr const char* kLocalAccountInsert =
    "INSERT OR IGNORE INTO accounts(id,email,display_name,version,created_at_ms,updated_at_ms) "
    "VALUES (?1,'local@brelo.invalid','Local user',0,0,0)";

[[nodiscard]] std::expected<void, DatabaseWorkerError> seed_starter_documents(
    WriterContext& ctx, const core::AccountId& account_id, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  const auto keys = core::evenly_spaced_order_keys(std::size(kStarterDocuments));
  for (std::size_t i = 0; i < std::size(kStarterDocuments); ++i) {
    const StarterDocument& entry = kStarterDocuments[i];
    KnowledgeNode node;
    node.id = core::KnowledgeNodeId::from_u128(entry.node);
    node.workspace_id = workspace_id;
    node.knowledge_base_id = knowledge_base_id;
    node.kind = core::KnowledgeNodeKind::Document;
    PLATFORM_TRY(node.name, core::check_node_name(entry.name));
    node.order_key = keys[i];
    node.created_by = account_id;
    PLATFORM_TRY_VOID(insert_knowledge_node(ctx, node));
    const auto content = platform::base::Uuid::from_u128(entry.content);
    PLATFORM_TRY_VOID(ctx.db.execute(
        "INSERT INTO documents(node_id,content_id,content_version) VALUES (?1,?2,0)",
        node.id.bytes(), content.bytes()));
    PLATFORM_TRY_VOID(ctx.db.execute(
        "INSERT INTO editor_documents(content_id,schema_version,created_at_ms,updated_at_ms) "
        "VALUES (?1,1,0,0)",
        content.bytes()));
  }
  return {};
}

// A live node whose parent is not a live node of the knowledge base becomes a
// root with a free key, so that the live tree can be built again.
[[nodiscard]] std::expected<void, DatabaseWorkerError> reroot_orphans(WriterContext& ctx,
                                                        const core::WorkspaceId& workspace_id,
                                                        const core::KnowledgeBaseId& knowledge_base_id) {
  PLATFORM_TRY(auto nodes, query_knowledge_nodes(ctx, kLiveNodesSql, workspace_id, knowledge_base_id));
  std::unordered_set<core::KnowledgeNodeId> live;
  for (const KnowledgeNode& node : nodes) live.insert(node.id);
  for (KnowledgeNode& node : nodes) {
    if (!node.parent_id || live.contains(*node.parent_id)) continue;
    const std::int64_t now = ctx.now_ms();
    PLATFORM_TRY(auto key, allocate_free_order_key(ctx, workspace_id, knowledge_base_id));
    auto next = node.version.next();
    if (!next) return refuse("knowledge node version overflow: " + core::display(next.error()));
    const std::int64_t updated = std::max(now, node.updated_at_ms);
    if (updated < node.created_at_ms) {
      return std::unexpected(core::DomainError::of(core::DomainError::Kind::TimestampRegression));
    }
    node.parent_id.reset();
    node.order_key = key;
    node.version = *next;
    node.updated_at_ms = updated;
    PLATFORM_TRY_VOID(ctx.db.execute(
        "UPDATE knowledge_nodes SET parent_id=NULL,order_key=?1,version=?2,updated_at_ms=?3 "
        "WHERE id=?4 AND workspace_id=?5 AND knowledge_base_id=?6",
        key.text(), node.version.value(), updated, node.id.bytes(), workspace_id.bytes(),
        knowledge_base_id.bytes()));
    PLATFORM_TRY_VOID(append_knowledge_node_event(
        ctx, node, "node_moved", updated,
        node_event::Moved{{workspace_id, knowledge_base_id, std::nullopt}, key}));
  }
  return {};
}

}  // namespace

std::expected<WorkspaceTree, DatabaseWorkerError> bootstrap_product_tree_job(
    WriterContext& ctx, const std::string& trimmed_name, const std::optional<core::IconRef>& icon,
    const core::AccountId& account_id, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY_VOID(ctx.db.execute(kLocalAccountInsert, account_id.bytes()));
  std::optional<std::string> icon_json;
  if (icon) icon_json = core::write_icon_json(*icon);
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT OR IGNORE INTO workspaces(id,name,owner_account_id,version,created_at_ms,"
      "updated_at_ms,icon_json) VALUES (?1,?2,?3,0,0,0,?4)",
      workspace_id.bytes(), trimmed_name, account_id.bytes(), icon_json));
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT OR IGNORE INTO workspace_members(workspace_id,account_id,role,joined_at_ms) "
      "VALUES (?1,?2,'owner',0)",
      workspace_id.bytes(), account_id.bytes()));
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT OR IGNORE INTO knowledge_bases(id,workspace_id,name,order_key,visibility,version,"
      "created_at_ms,updated_at_ms) VALUES (?1,?2,'Notes',?3,'workspace',0,0,0)",
      knowledge_base_id.bytes(), workspace_id.bytes(), core::OrderKey::middle().text()));
  PLATFORM_TRY(auto count, count_knowledge_nodes(ctx, workspace_id, knowledge_base_id));
  if (count == 0) {
    PLATFORM_TRY_VOID(seed_starter_documents(ctx, account_id, workspace_id, knowledge_base_id));
  }
  PLATFORM_TRY_VOID(reroot_orphans(ctx, workspace_id, knowledge_base_id));
  PLATFORM_TRY_VOID(tx.commit());
  return read_workspace_tree(ctx, workspace_id, knowledge_base_id, false);
}

}  // namespace brelo::storage_sqlite
