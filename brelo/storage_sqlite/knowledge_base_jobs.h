// brelo/storage_sqlite/knowledge_base_jobs.h — the notebooks of a workspace, for the agent.
//
//   describe_knowledge_bases_job(ctx, ws)
//     -> "Notebooks (1):\n\n- Notes (id: 00000000-0000-0000-0000-000000000002, icon: )"
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "brelo/core/ids.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> describe_knowledge_bases_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id);

[[nodiscard]] std::expected<std::vector<core::KnowledgeBaseId>, DatabaseWorkerError> list_knowledge_base_ids_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id);

// Inserts a live knowledge base with a key no row of the workspace holds.
[[nodiscard]] std::expected<core::KnowledgeBaseId, DatabaseWorkerError> create_knowledge_base_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id,
    const std::string& trimmed_name, std::int64_t now_ms);

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> rename_knowledge_base_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id,
    const std::string& trimmed_name, std::int64_t now_ms);

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> delete_knowledge_base_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id, std::int64_t now_ms);

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> set_knowledge_base_icon_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& id, const std::string& icon,
    std::int64_t now_ms);

}  // namespace brelo::storage_sqlite
