// brelo/storage_sqlite/node_jobs.h — the jobs that change knowledge nodes.
//
// Each runs on the writer thread inside one transaction: it loads the live
// tree, checks its change there, writes the rows and the metadata event,
// commits, and answers with the tree read afresh.
//   PLATFORM_TRY(WorkspaceTree tree, create_node_job(ctx, request));
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "brelo/core/icon_ref.h"
#include "brelo/core/knowledge_node.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/workspace_tree.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

// Where a dragged node goes relative to the node it is dropped on.
enum class NodeDropPlacement : std::uint8_t { Before, After, Inside };

struct NodeScope {
  core::WorkspaceId workspace_id;
  core::KnowledgeBaseId knowledge_base_id;
};

struct CreateNodeRequest {
  NodeScope scope;
  core::KnowledgeNodeId node_id;
  core::AccountId account_id;
  std::optional<core::KnowledgeNodeId> parent;
  core::KnowledgeNodeKind kind = core::KnowledgeNodeKind::Document;
  std::string name;
  platform::base::Uuid content_id;  // documents only
};

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> create_node_job(WriterContext& ctx,
                                                                                const CreateNodeRequest& request);

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> rename_node_job(WriterContext& ctx,
                                                                                const NodeScope& scope,
                                                                                const core::KnowledgeNodeId& node_id,
                                                                                const std::string& name);

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> set_node_icon_job(
    WriterContext& ctx, const NodeScope& scope, const core::KnowledgeNodeId& node_id,
    const std::optional<core::IconRef>& icon);

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> move_node_job(WriterContext& ctx,
                                                                              const NodeScope& scope,
                                                                              const core::KnowledgeNodeId& node_id,
                                                                              const core::KnowledgeNodeId& target_id,
                                                                              NodeDropPlacement placement);

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> trash_node_job(WriterContext& ctx,
                                                                               const NodeScope& scope,
                                                                               const core::KnowledgeNodeId& node_id);

[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> restore_node_job(WriterContext& ctx,
                                                                                 const NodeScope& scope,
                                                                                 const core::KnowledgeNodeId& node_id);

}  // namespace brelo::storage_sqlite
