// brelo/storage_sqlite/tag_jobs.h — workspace tags and document tags.
//
// A tag name is unique among the live tags of a workspace; a deleted tag gives
// its name back, so it can be created again.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "brelo/core/ids.h"
#include "brelo/core/name_rule.h"
#include "brelo/core/version.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

struct WorkspaceTag {
  platform::base::Uuid id;
  core::WorkspaceId workspace_id;
  core::TagName name;
  std::uint32_t color = 0;
  core::Version version;
  std::int64_t created_at_ms = 0;
  std::int64_t updated_at_ms = 0;
  std::optional<std::int64_t> deleted_at_ms;
  friend bool operator==(const WorkspaceTag&, const WorkspaceTag&) = default;
};

struct TagActor {
  core::WorkspaceId workspace_id;
  core::AccountId account_id;
};

[[nodiscard]] std::expected<std::vector<WorkspaceTag>, DatabaseWorkerError> list_tags_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id);

[[nodiscard]] std::expected<WorkspaceTag, DatabaseWorkerError> create_tag_job(WriterContext& ctx, const TagActor& actor,
                                                                              const platform::base::Uuid& tag_id,
                                                                              const std::string& name,
                                                                              std::uint32_t color);

[[nodiscard]] std::expected<WorkspaceTag, DatabaseWorkerError> rename_tag_job(WriterContext& ctx, const TagActor& actor,
                                                                              const platform::base::Uuid& tag_id,
                                                                              const std::string& name);

[[nodiscard]] std::expected<WorkspaceTag, DatabaseWorkerError> delete_tag_job(WriterContext& ctx, const TagActor& actor,
                                                                              const platform::base::Uuid& tag_id);

[[nodiscard]] std::expected<void, DatabaseWorkerError> set_document_tags_job(
    WriterContext& ctx, const TagActor& actor, const core::KnowledgeNodeId& document_node_id,
    const std::vector<platform::base::Uuid>& tag_ids);

[[nodiscard]] std::expected<std::vector<WorkspaceTag>, DatabaseWorkerError> list_document_tags_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeNodeId& document_node_id);

}  // namespace brelo::storage_sqlite
