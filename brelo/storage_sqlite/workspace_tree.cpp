#include "brelo/storage_sqlite/workspace_tree.h"

#include <algorithm>
#include <unordered_map>

#include "brelo/core/icon_json.h"
#include "brelo/storage_sqlite/node_rows.h"

namespace brelo::storage_sqlite {

using core::KnowledgeNode;
using platform::sqlite::StepResult;

std::expected<WorkspaceTree, DatabaseWorkerError> read_workspace_tree(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id, bool include_deleted) {
  WorkspaceTree tree;
  tree.workspace_id = workspace_id;
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                             "SELECT name, icon_json FROM workspaces WHERE id=?1 AND "
                             "deleted_at_ms IS NULL"));
    PLATFORM_TRY_VOID(stmt->bind_all(workspace_id.bytes()));
    PLATFORM_TRY(StepResult step, stmt->step());
    if (step == StepResult::Done) return refuse("workspace not found");
    PLATFORM_TRY(std::string_view name, stmt->get_text(0));
    tree.name = std::string(name);
    PLATFORM_TRY(auto icon_text, stmt->get_optional_text(1));
    if (icon_text) {
      auto icon = core::read_icon_json(*icon_text);
      if (!icon) return refuse(std::move(icon.error()));
      tree.icon = std::move(*icon);
    }
  }
  PLATFORM_TRY(tree.nodes, query_knowledge_nodes(ctx, include_deleted ? kAllNodesSql : kLiveNodesSql,
                                              workspace_id, knowledge_base_id));
  std::unordered_map<core::KnowledgeNodeId, core::KnowledgeNodeKind> kinds;
  kinds.reserve(tree.nodes.size());
  for (const KnowledgeNode& node : tree.nodes) kinds.emplace(node.id, node.kind);

  PLATFORM_TRY(auto stmt,
            ctx.db.prepare_cached(
                include_deleted
                    ? "SELECT d.node_id,d.content_id FROM documents d JOIN knowledge_nodes n ON "
                      "n.id=d.node_id WHERE n.workspace_id=?1 AND n.knowledge_base_id=?2"
                    : "SELECT d.node_id,d.content_id FROM documents d JOIN knowledge_nodes n ON "
                      "n.id=d.node_id WHERE n.workspace_id=?1 AND n.knowledge_base_id=?2 AND "
                      "n.deleted_at_ms IS NULL"));
  PLATFORM_TRY_VOID(stmt->bind_all(workspace_id.bytes(), knowledge_base_id.bytes()));
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt->step());
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto node_blob, stmt->get_blob(0));
    PLATFORM_TRY(auto node_id, node_id_from_blob(node_blob));
    auto kind = kinds.find(node_id);
    if (kind == kinds.end()) return refuse("document node missing from snapshot");
    PLATFORM_TRY(auto content_blob, stmt->get_blob(1));
    PLATFORM_TRY(auto content_id, uuid_from_blob(content_blob));
    if (kind->second != core::KnowledgeNodeKind::Document) {
      return std::unexpected(
          core::DomainError::of(core::DomainError::Kind::DocumentSubtypeKindMismatch));
    }
    tree.documents.push_back({node_id, content_id});
  }
  return tree;
}

std::expected<core::KnowledgeTree, DatabaseWorkerError> build_checked_tree(
    std::vector<KnowledgeNode> nodes) {
  auto tree = core::build_tree(std::move(nodes));
  if (!tree) return refuse(std::move(tree.error()));
  return std::move(*tree);
}

std::expected<core::KnowledgeTree, DatabaseWorkerError> load_live_tree(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  PLATFORM_TRY(auto nodes, query_knowledge_nodes(ctx, kLiveNodesSql, workspace_id, knowledge_base_id));
  return build_checked_tree(std::move(nodes));
}

std::expected<std::vector<NodeBreadcrumb>, DatabaseWorkerError> node_path(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id, const core::KnowledgeNodeId& node_id) {
  PLATFORM_TRY(auto tree, load_live_tree(ctx, workspace_id, knowledge_base_id));
  const KnowledgeNode* current = tree.get(node_id);
  if (current == nullptr) return refuse("node not found");
  std::vector<NodeBreadcrumb> path;
  for (;;) {
    path.push_back({current->id, current->name, current->icon});
    if (!current->parent_id) break;
    current = tree.get(*current->parent_id);
    if (current == nullptr) return refuse("breadcrumb parent missing");
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::expected<std::vector<KnowledgeNode>, DatabaseWorkerError> list_trashed_nodes(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  return query_knowledge_nodes(ctx, kTrashedNodesSql, workspace_id, knowledge_base_id);
}

}  // namespace brelo::storage_sqlite
