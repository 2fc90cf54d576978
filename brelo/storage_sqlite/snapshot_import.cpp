#include "brelo/storage_sqlite/snapshot_import.h"


#include "brelo/core/icon_json.h"
#include "brelo/core/name_rule.h"
#include "brelo/storage_sqlite/snapshot_rows.h"
#include "platform/base/unicode.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite {

namespace pj = platform::json;
using core::KnowledgeNode;
using platform::base::Uuid;
using platform::sqlite::Transaction;

namespace {

std::expected<Uuid, DatabaseWorkerError> parse_uuid_text(std::string_view text) {
  auto id = Uuid::parse(text);
  if (!id) return refuse(id.error().display());
  return *id;
}

// Text whose trimmed form is not empty, else none (the text itself stays untrimmed).
std::optional<std::string> non_blank(const pj::Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  if (platform::base::trim_white_space(*value->as_string()).empty()) return std::nullopt;
  return *value->as_string();
}

std::optional<std::int64_t> snapshot_i64(const pj::Value* value) {
  if (value == nullptr || !value->is_i64()) return std::nullopt;
  return value->as_i64();
}

std::expected<std::string, DatabaseWorkerError> required_text(const pj::Value& object,
                                                              std::string_view member,
                                                              std::string_view missing) {
  const pj::Value* v = object.find(member);
  if (v == nullptr || !v->is_string()) return refuse(std::string(missing));
  return *v->as_string();
}

std::expected<SnapshotNode, DatabaseWorkerError> read_snapshot_node(
    const pj::Value& object, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  SnapshotNode out;
  KnowledgeNode& node = out.node;
  PLATFORM_TRY(Uuid id, read_snapshot_uuid_field(object, "id"));
  node.id = core::KnowledgeNodeId(id);
  PLATFORM_TRY(Uuid ws, read_snapshot_uuid_field(object, "workspaceId"));
  PLATFORM_TRY(Uuid kb, read_snapshot_uuid_field(object, "knowledgeBaseId"));
  // Nodes of another workspace or knowledge base would land outside the
  // replaced set and outlive every later import.
  if (ws != workspace_id.uuid() || kb != knowledge_base_id.uuid()) {
    return refuse("snapshot node " + id.to_string() +
                  " belongs to another workspace or knowledge base");
  }
  node.workspace_id = workspace_id;
  node.knowledge_base_id = knowledge_base_id;
  if (const pj::Value* parent = object.find("parentId"); parent != nullptr && parent->is_string()) {
    PLATFORM_TRY(Uuid parent_id, parse_uuid_text(*parent->as_string()));
    node.parent_id = core::KnowledgeNodeId(parent_id);
  }
  PLATFORM_TRY(out.kind_text, required_text(object, "kind", "snapshot node kind is missing"));
  PLATFORM_TRY(out.name_text, required_text(object, "name", "snapshot node name is missing"));
  if (const pj::Value* icon = object.find("icon"); icon != nullptr && !icon->is_null()) {
    // An icon object (as the sync writer produces) or its JSON text; either
    // must read as an icon, since every later read of the row checks it.
    std::expected<core::IconRef, std::string> read =
        icon->is_string() ? core::read_icon_json(*icon->as_string()) : core::read_icon_value(*icon);
    if (icon->is_string() && icon->as_string()->empty()) {
      read = std::unexpected(std::string());
    } else if (!read) {
      return refuse("snapshot node " + id.to_string() + " icon: " + read.error());
    }
    if (read) {
      node.icon = *read;
      out.icon_json = core::write_icon_json(*read);
    }
  }
  PLATFORM_TRY(out.order_key_text,
            required_text(object, "orderKey", "snapshot node orderKey is missing"));
  PLATFORM_TRY(Uuid created_by, read_snapshot_uuid_field(object, "createdBy"));
  node.created_by = core::AccountId(created_by);
  const pj::Value* version = object.find("version");
  node.version = core::Version(version != nullptr && version->is_u64() ? *version->as_u64() : 0);
  node.created_at_ms = snapshot_i64(object.find("createdAt")).value_or(0);
  node.updated_at_ms = snapshot_i64(object.find("updatedAt")).value_or(node.created_at_ms);
  node.deleted_at_ms = snapshot_i64(object.find("deletedAt"));

  // The rules every reader of the row applies.
  auto kind = core::parse_node_kind(out.kind_text);
  if (!kind) return refuse("invalid knowledge node kind");
  node.kind = *kind;
  PLATFORM_TRY(node.name, core::check_node_name(out.name_text));
  PLATFORM_TRY(node.order_key, core::OrderKey::parse(out.order_key_text));
  PLATFORM_TRY(auto checked, KnowledgeNode::make(std::move(node)));
  out.node = std::move(checked);
  return out;
}

// Orders nodes so that every parent comes before its children (the order of
// the tree loader) and checks them as one tree.
std::expected<std::vector<std::size_t>, DatabaseWorkerError> parents_first(
    const std::vector<SnapshotNode>& nodes) {
  auto order = core::placement_order(
      nodes.size(), [&nodes](std::size_t i) -> const KnowledgeNode& { return nodes[i].node; });
  core::KnowledgeTree tree;
  for (std::size_t i : order) PLATFORM_TRY_VOID(tree.insert(nodes[i].node));
  if (order.size() != nodes.size()) return refuse(std::string(core::kOrphanedNodes));
  return order;
}

struct EnsureRequest {
  core::WorkspaceId workspace_id;
  core::AccountId account_id;
  std::optional<std::string> name;
  std::optional<core::IconRef> icon;
  std::optional<Uuid> knowledge_base_id;
  std::optional<Uuid> fallback_knowledge_base_id;
  std::optional<std::string> knowledge_base_name;
};

std::expected<EnsureRequest, DatabaseWorkerError> prepare_ensure(const core::WorkspaceId& expected,
                                                                 const core::AccountId& account,
                                                                 const pj::Value& snapshot) {
  EnsureRequest request{expected, account, {}, {}, {}, {}, {}};
  if (const pj::Value* id = snapshot.pointer("/workspace/id"); id != nullptr && id->is_string()) {
    PLATFORM_TRY(Uuid parsed, parse_uuid_text(*id->as_string()));
    if (parsed != expected.uuid()) {
      return refuse("repository workspace id mismatch: expected " + expected.text() + ", got " +
                    parsed.to_string());
    }
  }
  request.name = non_blank(snapshot.pointer("/workspace/name"));
  if (const pj::Value* icon = snapshot.pointer("/workspace/icon"); icon != nullptr && !icon->is_null()) {
    if (auto read = core::read_icon_value(*icon)) request.icon = *read;
  }
  if (const pj::Value* kb = snapshot.pointer("/workspace/knowledgeBase/id"); kb != nullptr && kb->is_string()) {
    PLATFORM_TRY(request.knowledge_base_id, parse_uuid_text(*kb->as_string()));
  }
  if (const pj::Value* nodes = snapshot.pointer("/workspace/nodes");
      nodes != nullptr && nodes->is_array() && nodes->size() > 0) {
    if (const pj::Value* kb = (*nodes)[std::size_t{0}].find("knowledgeBaseId"); kb != nullptr && kb->is_string()) {
      PLATFORM_TRY(request.fallback_knowledge_base_id, parse_uuid_text(*kb->as_string()));
    }
  }
  request.knowledge_base_name = non_blank(snapshot.pointer("/workspace/knowledgeBase/name"));
  return request;
}

std::expected<WorkspaceHeader, DatabaseWorkerError> ensure_job(WriterContext& ctx,
                                                               const EnsureRequest& request) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  const core::WorkspaceId& ws = request.workspace_id;
  std::optional<std::string> stored_name;
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT name FROM workspaces WHERE id=?1"));
    PLATFORM_TRY_VOID(stmt.bind_all(ws.bytes()));
    PLATFORM_TRY(auto step, stmt.step());
    if (step == platform::sqlite::StepResult::Row) stored_name = std::string(stmt.column_text(0));
  }
  const std::string chosen =
      request.name.value_or(stored_name.value_or("Synced Workspace " + ws.text()));
  PLATFORM_TRY(std::string name, core::check_workspace_name(chosen));
  const std::int64_t now = ctx.now_ms();
  std::optional<std::string> icon_json;
  if (request.icon) icon_json = core::write_icon_json(*request.icon);
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO workspaces (id,name,owner_account_id,version,created_at_ms,updated_at_ms,"
      "icon_json) VALUES (?1,?2,?3,0,?4,?4,?5) ON CONFLICT(id) DO UPDATE SET name=excluded.name, "
      "icon_json=COALESCE(excluded.icon_json,workspaces.icon_json), deleted_at_ms=NULL",
      ws.bytes(), name, request.account_id.bytes(), now, icon_json));
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT OR IGNORE INTO workspace_members (workspace_id,account_id,role,joined_at_ms) "
      "VALUES (?1,?2,'owner',?3)",
      ws.bytes(), request.account_id.bytes(), now));
  std::optional<Uuid> first_id;
  std::optional<std::string> first_name;
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT id,name FROM knowledge_bases WHERE workspace_id=?1 "
                                        "AND deleted_at_ms IS NULL ORDER BY order_key,id LIMIT 1"));
    PLATFORM_TRY_VOID(stmt.bind_all(ws.bytes()));
    PLATFORM_TRY(auto step, stmt.step());
    if (step == platform::sqlite::StepResult::Row) {
      first_name = std::string(stmt.column_text(1));
      if (!request.knowledge_base_id && !request.fallback_knowledge_base_id) {
        auto id = Uuid::from_slice(stmt.column_blob(0));
        if (!id) return refuse("invalid UUID blob");
        first_id = *id;
      }
    }
  }
  const Uuid kb_id = request.knowledge_base_id
                         ? *request.knowledge_base_id
                         : request.fallback_knowledge_base_id ? *request.fallback_knowledge_base_id
                         : first_id                           ? *first_id
                                                              : ctx.new_v7();
  PLATFORM_TRY(std::string kb_name, core::validate_knowledge_base_name(
                                     request.knowledge_base_name.value_or(first_name.value_or("Notes"))));
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO knowledge_bases (id,workspace_id,name,order_key,visibility,version,"
      "created_at_ms,updated_at_ms) VALUES (?1,?2,?3,?4,'workspace',0,?5,?5) ON CONFLICT(id) DO "
      "UPDATE SET name=excluded.name,deleted_at_ms=NULL",
      kb_id.bytes(), ws.bytes(), kb_name, core::OrderKey::middle().text(), now));
  PLATFORM_TRY_VOID(tx.commit());
  return WorkspaceHeader{ws, name, request.icon, core::KnowledgeBaseId(kb_id), kb_name};
}

}  // namespace

std::expected<Uuid, DatabaseWorkerError> read_snapshot_uuid_field(const pj::Value& object,
                                                                  std::string_view member) {
  const pj::Value* v = object.find(member);
  if (v == nullptr || !v->is_string()) {
    return refuse("snapshot field " + std::string(member) + " is missing");
  }
  return parse_uuid_text(*v->as_string());
}

std::expected<WorkspaceTree, DatabaseWorkerError> apply_snapshot_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id, const pj::Value& snapshot) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  const pj::Value* nodes = snapshot.pointer("/workspace/nodes");
  if (nodes == nullptr || !nodes->is_array()) return refuse("snapshot has no workspace nodes");

  // Read and check everything before the first write.
  std::vector<SnapshotNode> read;
  read.reserve(nodes->size());
  for (const pj::Value& object : *nodes->as_array()) {
    PLATFORM_TRY(auto node, read_snapshot_node(object, workspace_id, knowledge_base_id));
    read.push_back(std::move(node));
  }
  PLATFORM_TRY(auto order, parents_first(read));
  std::vector<SnapshotDocument> documents;
  if (const pj::Value* docs = snapshot.pointer("/workspace/documents"); docs != nullptr && docs->is_array()) {
    for (const pj::Value& object : *docs->as_array()) {
      SnapshotDocument doc{};
      PLATFORM_TRY(doc.node_id, read_snapshot_uuid_field(object, "nodeId"));
      PLATFORM_TRY(doc.content_id, read_snapshot_uuid_field(object, "contentId"));
      if (const pj::Value* cover = object.find("cover");
          cover != nullptr && cover->is_string() && !cover->as_string()->empty()) {
        PLATFORM_TRY(doc.cover, parse_uuid_text(*cover->as_string()));
      }
      const pj::Value* version = object.find("contentVersion");
      doc.content_version = version != nullptr && version->is_u64() ? *version->as_u64() : 0;
      documents.push_back(doc);
    }
  }

  std::vector<const SnapshotNode*> parents_first_nodes;
  parents_first_nodes.reserve(order.size());
  for (std::size_t i : order) parents_first_nodes.push_back(&read[i]);
  PLATFORM_TRY_VOID(write_snapshot_rows(ctx, workspace_id, knowledge_base_id, parents_first_nodes, documents));
  // Read before the commit: a failed read rolls the import back instead of
  // reporting a failure for rows already committed.
  PLATFORM_TRY(WorkspaceTree tree, read_workspace_tree(ctx, workspace_id, knowledge_base_id, false));
  PLATFORM_TRY_VOID(tx.commit());
  return tree;
}

StoreTask<WorkspaceHeader> ensure_workspace_from_snapshot(ProductStore& store,
                                                          core::WorkspaceId expected_workspace_id,
                                                          pj::Value snapshot) {
  const ProductDatabase& db = store.database();
  auto request = prepare_ensure(expected_workspace_id, db.account_id(), snapshot);
  if (!request) co_return std::unexpected(to_store_error(request.error()));
  auto header_job = run_store_job<WorkspaceHeader>(
      db, [request = std::move(*request)](WriterContext& ctx) { return ensure_job(ctx, request); });
  auto header = co_await std::move(header_job);
  if (header) db.set_scope({header->workspace_id, header->knowledge_base_id});
  co_return header;
}

StoreTask<WorkspaceTree> apply_workspace_tree_snapshot(ProductStore& store, pj::Value snapshot) {
  const WorkspaceScope scope = store.database().scope();
  auto job = run_store_job<WorkspaceTree>(
      store.database(), [scope, snapshot = std::move(snapshot)](WriterContext& ctx) {
        return apply_snapshot_job(ctx, scope.workspace_id, scope.knowledge_base_id, snapshot);
      });
  co_return co_await std::move(job);
}

}  // namespace brelo::storage_sqlite
