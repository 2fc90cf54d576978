// brelo/storage_sqlite/workspace_tree.h — reading the tree of one knowledge base.
//
//   PLATFORM_TRY(WorkspaceTree tree, read_workspace_tree(ctx, ws, kb, /*include_deleted=*/false));
//   PLATFORM_TRY(KnowledgeTree live, load_live_tree(ctx, ws, kb));   // checked, live nodes only
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "brelo/core/icon_ref.h"
#include "brelo/core/knowledge_tree.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

// Which editor content document belongs to a document node.
struct DocumentBinding {
  core::KnowledgeNodeId node_id;
  platform::base::Uuid content_id;
  friend bool operator==(const DocumentBinding&, const DocumentBinding&) = default;
};

// The tree as the shell receives it: one flat list ordered by key, then id.
struct WorkspaceTree {
  core::WorkspaceId workspace_id;
  std::string name;
  std::optional<core::IconRef> icon;
  std::vector<core::KnowledgeNode> nodes;
  std::vector<DocumentBinding> documents;
  friend bool operator==(const WorkspaceTree&, const WorkspaceTree&) = default;
};

// One step of a breadcrumb path.
struct NodeBreadcrumb {
  core::KnowledgeNodeId id;
  std::string name;
  std::optional<core::IconRef> icon;
  friend bool operator==(const NodeBreadcrumb&, const NodeBreadcrumb&) = default;
};

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> read_workspace_tree(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id,
    bool include_deleted);

// The live nodes of the knowledge base as a checked KnowledgeTree.
[[nodiscard]] std::expected<core::KnowledgeTree, DatabaseWorkerError> load_live_tree(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id);

// Builds a tree from nodes read in row order (the pass-wise fill of
// build_tree), turning its refusal into a job refusal.
[[nodiscard]] std::expected<core::KnowledgeTree, DatabaseWorkerError> build_checked_tree(
    std::vector<core::KnowledgeNode> nodes);

// The breadcrumb path of a live node, root first ("node not found").
[[nodiscard]] std::expected<std::vector<NodeBreadcrumb>, DatabaseWorkerError> node_path(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id,
    const core::KnowledgeNodeId& node_id);

// The trashed nodes, newest deletion first, ties by id.
[[nodiscard]] std::expected<std::vector<core::KnowledgeNode>, DatabaseWorkerError> list_trashed_nodes(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id);

}  // namespace brelo::storage_sqlite
