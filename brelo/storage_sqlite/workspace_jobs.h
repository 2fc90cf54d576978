// brelo/storage_sqlite/workspace_jobs.h — workspace-level jobs and the start-up jobs.
//
// create_workspace_job writes the workspace, its owner membership and its
// first knowledge base "Notes" (key 2^127) in one transaction; it appends no
// event and does not change the scope.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "brelo/core/icon_ref.h"
#include "brelo/core/ids.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/workspace_tree.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

struct WorkspaceSummary {
  core::WorkspaceId id;
  std::string name;
  friend bool operator==(const WorkspaceSummary&, const WorkspaceSummary&) = default;
};

// The current workspace with its first live knowledge base.
struct WorkspaceHeader {
  core::WorkspaceId workspace_id;
  std::string workspace_name;
  std::optional<core::IconRef> icon;
  core::KnowledgeBaseId knowledge_base_id;
  std::string knowledge_base_name;
  friend bool operator==(const WorkspaceHeader&, const WorkspaceHeader&) = default;
};

[[nodiscard]] std::expected<core::WorkspaceId, DatabaseWorkerError> create_workspace_job(
    WriterContext& ctx, const std::string& name, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id, const core::AccountId& account_id);

[[nodiscard]] std::expected<std::vector<WorkspaceSummary>, DatabaseWorkerError> list_account_workspaces_job(
    WriterContext& ctx, const core::AccountId& account_id);

// The membership check and the first live knowledge base of select_workspace
// ("workspace not found", "workspace has no knowledge base").
[[nodiscard]] std::expected<core::KnowledgeBaseId, DatabaseWorkerError> first_knowledge_base_of_member(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::AccountId& account_id);

// None when the workspace is missing or deleted or has no live knowledge base.
[[nodiscard]] std::expected<std::optional<WorkspaceHeader>, DatabaseWorkerError> load_workspace_header_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id);

// The workspace's sync device id, made on first use (one transaction).
[[nodiscard]] std::expected<platform::base::Uuid, DatabaseWorkerError> product_db_start_job_body(
    WriterContext& ctx, const core::WorkspaceId& workspace_id);

// Seeds account, workspace, membership, "Notes" and the starter documents as
// needed, re-roots live nodes under trashed parents, and reads the tree.
[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> bootstrap_product_tree_job(
    WriterContext& ctx, const std::string& trimmed_name, const std::optional<core::IconRef>& icon,
    const core::AccountId& account_id, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id);

}  // namespace brelo::storage_sqlite
