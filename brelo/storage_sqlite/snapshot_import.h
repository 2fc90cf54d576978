// brelo/storage_sqlite/snapshot_import.h — taking in a workspace tree snapshot.
//
// Cloud sync hands over the parsed workspace.json in two steps:
//   PLATFORM_CO_TRY(auto header, co_await ensure_workspace_from_snapshot(store, ws, snapshot));
//   PLATFORM_CO_TRY(auto tree, co_await apply_workspace_tree_snapshot(store, snapshot));
//
// The snapshot comes from another device, so apply checks it whole before it
// writes: every node must belong to the target workspace and knowledge base,
// every value must pass the rules the row readers apply, and the nodes must
// form a valid tree; a bad snapshot fails as a whole and changes nothing.
#pragma once

#include <expected>
#include <string_view>

#include "brelo/storage_sqlite/product_store.h"
#include "platform/json/value.h"

namespace brelo::storage_sqlite {

StoreTask<WorkspaceHeader> ensure_workspace_from_snapshot(ProductStore& store,
                                                          core::WorkspaceId expected_workspace_id,
                                                          platform::json::Value snapshot);

StoreTask<WorkspaceTree> apply_workspace_tree_snapshot(ProductStore& store,
                                                       platform::json::Value snapshot);

// The 16 bytes of a required UUID text member, or "snapshot field <name> is
// missing" / the UUID parser's message.
[[nodiscard]] std::expected<platform::base::Uuid, DatabaseWorkerError> read_snapshot_uuid_field(
    const platform::json::Value& object, std::string_view member);

// The job of apply_workspace_tree_snapshot (one transaction).
[[nodiscard]] std::expected<WorkspaceTree, DatabaseWorkerError> apply_snapshot_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id,
    const platform::json::Value& snapshot);

}  // namespace brelo::storage_sqlite
