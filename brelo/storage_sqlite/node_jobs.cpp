#include "brelo/storage_sqlite/node_jobs.h"

#include <set>

#include "brelo/core/icon_json.h"
#include "brelo/core/name_rule.h"
#include "brelo/storage_sqlite/metadata_outbox.h"
#include "brelo/storage_sqlite/node_rows.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite {

using core::DomainError;
using core::KnowledgeNode;
using core::KnowledgeNodeId;
using core::NodeParent;
using core::OrderKey;
using core::u128;
using platform::sqlite::Transaction;

namespace {

std::optional<KnowledgeNodeId::Bytes> parent_blob(const std::optional<KnowledgeNodeId>& id) {
  if (!id) return std::nullopt;
  return id->bytes();
}

NodeParent place_of(const NodeScope& scope, const std::optional<KnowledgeNodeId>& parent) {
  return {scope.workspace_id, scope.knowledge_base_id, parent};
}

// The append rule: after the last live sibling, 2^64 further on; 2^127 for a first child.
std::expected<OrderKey, DatabaseWorkerError> append_key(
    const std::vector<const KnowledgeNode*>& siblings) {
  if (siblings.empty()) return OrderKey::middle();
  const OrderKey last = siblings.back()->order_key;
  if (last.high() == ~std::uint64_t{0}) {
    return std::unexpected(core::ValueError::of(core::ValueError::Kind::RebalanceRequired));
  }
  return OrderKey(last.value() + (u128{1} << 64));
}

// Whether a row under the same parent (trashed ones included) holds the key.
std::expected<bool, DatabaseWorkerError> sibling_key_taken(WriterContext& ctx,
                                                           const NodeScope& scope,
                                                           const std::optional<KnowledgeNodeId>& parent,
                                                           const OrderKey& key) {
  if (parent) {
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                             "SELECT EXISTS(SELECT 1 FROM knowledge_nodes WHERE workspace_id=?1 AND "
                             "knowledge_base_id=?2 AND parent_id=?3 AND order_key=?4)"));
    PLATFORM_TRY_VOID(stmt->bind_all(scope.workspace_id.bytes(), scope.knowledge_base_id.bytes(),
                                  parent->bytes(), key.text()));
    PLATFORM_TRY_VOID(stmt->step());
    return stmt->column_int64(0) != 0;
  }
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                           "SELECT EXISTS(SELECT 1 FROM knowledge_nodes WHERE workspace_id=?1 AND "
                           "knowledge_base_id=?2 AND parent_id IS NULL AND order_key=?3)"));
  PLATFORM_TRY_VOID(
      stmt->bind_all(scope.workspace_id.bytes(), scope.knowledge_base_id.bytes(), key.text()));
  PLATFORM_TRY_VOID(stmt->step());
  return stmt->column_int64(0) != 0;
}

// Keys held by trashed children of a place: the unique order indexes cover
// them although the live tree does not.
std::expected<std::set<OrderKey>, DatabaseWorkerError> trashed_child_keys(
    WriterContext& ctx, const NodeScope& scope, const std::optional<KnowledgeNodeId>& parent) {
  PLATFORM_TRY(auto stmt,
            ctx.db.prepare_cached(
                parent ? "SELECT order_key FROM knowledge_nodes WHERE workspace_id=?1 AND "
                         "knowledge_base_id=?2 AND parent_id=?3 AND deleted_at_ms IS NOT NULL"
                       : "SELECT order_key FROM knowledge_nodes WHERE workspace_id=?1 AND "
                         "knowledge_base_id=?2 AND parent_id IS NULL AND deleted_at_ms IS NOT NULL"));
  if (parent) {
    PLATFORM_TRY_VOID(stmt->bind_all(scope.workspace_id.bytes(), scope.knowledge_base_id.bytes(),
                                  parent->bytes()));
  } else {
    PLATFORM_TRY_VOID(stmt->bind_all(scope.workspace_id.bytes(), scope.knowledge_base_id.bytes()));
  }
  std::set<OrderKey> keys;
  for (;;) {
    PLATFORM_TRY(auto step, stmt->step());
    if (step == platform::sqlite::StepResult::Done) break;
    // A malformed stored key cannot collide with a 32-digit key we write.
    if (auto key = OrderKey::parse(stmt->column_text(0))) keys.insert(*key);
  }
  return keys;
}

// The answer is read inside the transaction (it sees the writes), so that a
// failed read rolls the change back: the caller that gets an error can try
// again without the change having happened once already.
[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> commit_and_read(WriterContext& ctx,
                                                                  Transaction& tx,
                                                                  const NodeScope& scope) {
  PLATFORM_TRY(WorkspaceTree tree, read_workspace_tree(ctx, scope.workspace_id, scope.knowledge_base_id, false));
  PLATFORM_TRY_VOID(tx.commit());
  return tree;
}

}  // namespace

std::expected<WorkspaceTree, DatabaseWorkerError> create_node_job(WriterContext& ctx,
                                                                  const CreateNodeRequest& request) {
  const NodeScope& scope = request.scope;
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(auto tree, load_live_tree(ctx, scope.workspace_id, scope.knowledge_base_id));
  const auto siblings = tree.children_of(place_of(scope, request.parent));
  PLATFORM_TRY(OrderKey key, append_key(siblings));
  PLATFORM_TRY(bool taken, sibling_key_taken(ctx, scope, request.parent, key));
  if (taken) {
    PLATFORM_TRY(key, allocate_free_order_key(ctx, scope.workspace_id, scope.knowledge_base_id));
  }
  const std::int64_t now = ctx.now_ms();
  PLATFORM_TRY(std::string name, core::check_node_name(request.name));

  KnowledgeNode node;
  node.id = request.node_id;
  node.workspace_id = scope.workspace_id;
  node.knowledge_base_id = scope.knowledge_base_id;
  node.parent_id = request.parent;
  node.kind = request.kind;
  node.name = std::move(name);
  node.order_key = key;
  node.created_by = request.account_id;
  node.created_at_ms = now;
  node.updated_at_ms = now;
  PLATFORM_TRY_VOID(tree.insert(node));
  PLATFORM_TRY_VOID(insert_knowledge_node(ctx, node));

  const NodeParent parent = place_of(scope, request.parent);
  if (request.kind == core::KnowledgeNodeKind::Document) {
    PLATFORM_TRY_VOID(ctx.db.execute("INSERT INTO documents(node_id,content_id,content_version) "
                                  "VALUES (?1,?2,0)",
                                  node.id.bytes(), request.content_id.bytes()));
    PLATFORM_TRY_VOID(ctx.db.execute("INSERT INTO editor_documents(content_id,schema_version,"
                                  "created_at_ms,updated_at_ms) VALUES (?1,1,?2,?2)",
                                  request.content_id.bytes(), now));
    PLATFORM_TRY_VOID(append_knowledge_node_event(
        ctx, node, "document_created", now,
        node_event::DocumentCreated{node.name, parent, key, request.content_id}));
  } else {
    PLATFORM_TRY_VOID(append_knowledge_node_event(ctx, node, "folder_created", now,
                                               node_event::FolderCreated{node.name, parent, key}));
  }
  return commit_and_read(ctx, tx, scope);
}

std::expected<WorkspaceTree, DatabaseWorkerError> rename_node_job(WriterContext& ctx,
                                                                  const NodeScope& scope,
                                                                  const KnowledgeNodeId& node_id,
                                                                  const std::string& name) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(auto tree, load_live_tree(ctx, scope.workspace_id, scope.knowledge_base_id));
  const KnowledgeNode* found = tree.get(node_id);
  if (found == nullptr) return refuse("node not found");
  const std::int64_t now = ctx.now_ms();
  PLATFORM_TRY(std::string trimmed, core::check_node_name(name));
  if (now < found->updated_at_ms) return std::unexpected(DomainError::of(DomainError::Kind::TimestampRegression));
  if (trimmed != found->name) {
    KnowledgeNode node = *found;
    PLATFORM_TRY(node.version, node.version.next());
    node.name = std::move(trimmed);
    node.updated_at_ms = now;
    PLATFORM_TRY_VOID(ctx.db.execute(
        "UPDATE knowledge_nodes SET name=?1,version=?2,updated_at_ms=?3 WHERE id=?4 AND "
        "workspace_id=?5 AND knowledge_base_id=?6",
        node.name, node.version.value(), now, node.id.bytes(), scope.workspace_id.bytes(),
        scope.knowledge_base_id.bytes()));
    PLATFORM_TRY_VOID(append_knowledge_node_event(ctx, node, "node_renamed", now,
                                               node_event::Renamed{node.name}));
  }
  return commit_and_read(ctx, tx, scope);
}

std::expected<WorkspaceTree, DatabaseWorkerError> set_node_icon_job(
    WriterContext& ctx, const NodeScope& scope, const KnowledgeNodeId& node_id,
    const std::optional<core::IconRef>& icon) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(auto tree, load_live_tree(ctx, scope.workspace_id, scope.knowledge_base_id));
  const KnowledgeNode* found = tree.get(node_id);
  if (found == nullptr) return refuse("node not found");
  if (found->icon != icon) {
    std::optional<std::string> json;
    if (icon) json = core::write_icon_json(*icon);
    PLATFORM_TRY_VOID(ctx.db.execute(
        "UPDATE knowledge_nodes SET icon_json=?1 WHERE id=?2 AND workspace_id=?3 AND "
        "knowledge_base_id=?4",
        json, node_id.bytes(), scope.workspace_id.bytes(), scope.knowledge_base_id.bytes()));
  }
  return commit_and_read(ctx, tx, scope);
}

std::expected<WorkspaceTree, DatabaseWorkerError> move_node_job(WriterContext& ctx,
                                                                const NodeScope& scope,
                                                                const KnowledgeNodeId& node_id,
                                                                const KnowledgeNodeId& target_id,
                                                                NodeDropPlacement placement) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  if (node_id == target_id) return commit_and_read(ctx, tx, scope);
  PLATFORM_TRY(auto tree, load_live_tree(ctx, scope.workspace_id, scope.knowledge_base_id));
  const KnowledgeNode* moved = tree.get(node_id);
  if (moved == nullptr) return refuse("source node not found");
  const KnowledgeNode* target = tree.get(target_id);
  if (target == nullptr) return refuse("target node not found");

  std::optional<KnowledgeNodeId> destination;
  if (placement == NodeDropPlacement::Inside) {
    if (target->kind != core::KnowledgeNodeKind::Folder) return refuse("only folders accept inside drops");
    destination = target_id;
  } else {
    destination = target->parent_id;
  }
  std::vector<KnowledgeNodeId> order;
  std::size_t target_pos = 0;
  for (const KnowledgeNode* child : tree.children_of(place_of(scope, destination))) {
    if (child->id == node_id) continue;
    if (child->id == target_id) target_pos = order.size();
    order.push_back(child->id);
  }
  std::size_t insert_at = order.size();
  if (placement == NodeDropPlacement::Before) insert_at = target_pos;
  if (placement == NodeDropPlacement::After) insert_at = target_pos + 1;
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(insert_at), node_id);

  std::vector<OrderKey> keys = core::evenly_spaced_order_keys(order.size());
  // Trashed children keep their keys and the unique sibling index covers them,
  // so a computed key that one of them holds is nudged up to the next free
  // value; the gaps between evenly spaced keys are far larger than any list.
  PLATFORM_TRY(auto reserved, trashed_child_keys(ctx, scope, destination));
  if (!reserved.empty()) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      u128 value = keys[i].value();
      while (reserved.contains(OrderKey(value))) ++value;
      if (i + 1 < keys.size() && value >= keys[i + 1].value()) {
        return std::unexpected(core::ValueError::of(core::ValueError::Kind::RebalanceRequired));
      }
      keys[i] = OrderKey(value);
    }
  }
  const OrderKey new_key = keys[insert_at];
  const std::int64_t now = ctx.now_ms();
  const core::Version loaded_version = moved->version;
  PLATFORM_TRY(auto outcome,
            tree.place_node(node_id, place_of(scope, destination), new_key, loaded_version, now));
  // Dropping a node back onto its own place changes nothing: commit without writing.
  if (outcome == core::PlaceOutcome::Unchanged) return commit_and_read(ctx, tx, scope);

  // Every key is first parked on a unique temporary text so that no UPDATE
  // meets a sibling's old key on the unique order index.
  const std::string tmp_prefix = "tmp-" + ctx.new_v7().to_string() + "-";
  for (std::size_t p = 0; p < order.size(); ++p) {
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached("UPDATE knowledge_nodes SET order_key=?1 WHERE id=?2"));
    PLATFORM_TRY_VOID(stmt->bind_all(tmp_prefix + std::to_string(p), order[p].bytes()));
    PLATFORM_TRY_VOID(stmt->execute());
  }
  const KnowledgeNode& placed = *tree.get(node_id);
  for (std::size_t p = 0; p < order.size(); ++p) {
    if (order[p] == node_id) {
      PLATFORM_TRY_VOID(ctx.db.execute(
          "UPDATE knowledge_nodes SET parent_id=?1,order_key=?2,version=version+1,"
          "updated_at_ms=?3 WHERE id=?4",
          parent_blob(destination), keys[p].text(), placed.updated_at_ms, node_id.bytes()));
      continue;
    }
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached("UPDATE knowledge_nodes SET order_key=?1 WHERE id=?2"));
    PLATFORM_TRY_VOID(stmt->bind_all(keys[p].text(), order[p].bytes()));
    PLATFORM_TRY_VOID(stmt->execute());
  }
  PLATFORM_TRY_VOID(append_knowledge_node_event(
      ctx, placed, "node_moved", placed.updated_at_ms,
      node_event::Moved{place_of(scope, destination), new_key}));
  return commit_and_read(ctx, tx, scope);
}

std::expected<WorkspaceTree, DatabaseWorkerError> trash_node_job(WriterContext& ctx,
                                                                 const NodeScope& scope,
                                                                 const KnowledgeNodeId& node_id) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(auto tree, load_live_tree(ctx, scope.workspace_id, scope.knowledge_base_id));
  const std::int64_t now = ctx.now_ms();
  const KnowledgeNode* found = tree.get(node_id);
  if (found == nullptr) return refuse("node not found");
  PLATFORM_TRY(auto subtree, tree.subtree_ids(node_id));
  PLATFORM_TRY_VOID(tree.trash_subtree(node_id, subtree, found->version, now));
  for (const KnowledgeNodeId& id : subtree) {
    const KnowledgeNode& node = *tree.get(id);
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                             "UPDATE knowledge_nodes SET deleted_at_ms=?1,version=?2,updated_at_ms=?3 "
                             "WHERE id=?4 AND workspace_id=?5 AND knowledge_base_id=?6"));
    PLATFORM_TRY_VOID(stmt->bind_all(now, node.version.value(), node.updated_at_ms, id.bytes(),
                                  scope.workspace_id.bytes(), scope.knowledge_base_id.bytes()));
    PLATFORM_TRY_VOID(stmt->execute());
  }
  PLATFORM_TRY_VOID(append_knowledge_node_event(ctx, *tree.get(node_id), "node_trashed", now,
                                             node_event::SubtreeTrashed{}));
  return commit_and_read(ctx, tx, scope);
}

std::expected<WorkspaceTree, DatabaseWorkerError> restore_node_job(WriterContext& ctx,
                                                                   const NodeScope& scope,
                                                                   const KnowledgeNodeId& node_id) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  PLATFORM_TRY(auto nodes, query_knowledge_nodes(ctx, kAllNodesSql, scope.workspace_id,
                                              scope.knowledge_base_id));
  PLATFORM_TRY(auto tree, build_checked_tree(std::move(nodes)));
  const std::int64_t now = ctx.now_ms();
  const KnowledgeNode* found = tree.get(node_id);
  if (found == nullptr) return refuse("node not found");
  const std::optional<KnowledgeNodeId> old_parent = found->parent_id;
  PLATFORM_TRY(auto subtree, tree.subtree_ids(node_id));
  PLATFORM_TRY_VOID(tree.restore_subtree(node_id, subtree, found->version, now));

  // A root that had to leave its trashed parent keeps its key unless another
  // root of the knowledge base holds it; then it takes a free key instead of
  // failing on the unique root order.
  std::optional<OrderKey> new_root_key;
  const KnowledgeNode& root = *tree.get(node_id);
  if (old_parent && !root.parent_id) {
    PLATFORM_TRY(bool taken, sibling_key_taken(ctx, scope, std::nullopt, root.order_key));
    if (taken) {
      PLATFORM_TRY(new_root_key, allocate_free_order_key(ctx, scope.workspace_id, scope.knowledge_base_id));
    }
  }
  for (const KnowledgeNodeId& id : subtree) {
    const KnowledgeNode& node = *tree.get(id);
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                             "UPDATE knowledge_nodes SET deleted_at_ms=NULL,parent_id=?1,version=?2,"
                             "updated_at_ms=?3 WHERE id=?4 AND workspace_id=?5 AND knowledge_base_id=?6"));
    PLATFORM_TRY_VOID(stmt->bind_all(parent_blob(node.parent_id), node.version.value(),
                                  node.updated_at_ms, id.bytes(), scope.workspace_id.bytes(),
                                  scope.knowledge_base_id.bytes()));
    if (id == node_id && new_root_key) {
      // Park the new key first: the row must not enter the root level holding a taken key.
      PLATFORM_TRY_VOID(ctx.db.execute("UPDATE knowledge_nodes SET order_key=?1 WHERE id=?2",
                                    new_root_key->text(), id.bytes()));
    }
    PLATFORM_TRY_VOID(stmt->execute());
  }
  KnowledgeNode event_node = root;
  if (new_root_key) event_node.order_key = *new_root_key;
  PLATFORM_TRY_VOID(append_knowledge_node_event(ctx, event_node, "node_restored", now,
                                             node_event::SubtreeRestored{place_of(scope, event_node.parent_id)}));
  return commit_and_read(ctx, tx, scope);
}

}  // namespace brelo::storage_sqlite
