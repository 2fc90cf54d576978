// brelo/storage_sqlite/node_rows.h — reading and writing knowledge_nodes rows.
//
// Every node query selects kNodeSelect's eleven columns, with ?1 the
// workspace id and ?2 the knowledge base id; read_knowledge_node_row checks
// each stored value again and refuses a bad row (nothing is repaired):
//   PLATFORM_TRY(auto nodes, query_knowledge_nodes(ctx, std::string(kNodeSelect) +
//                         " AND deleted_at_ms IS NULL ORDER BY order_key,id", ws, kb));
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brelo/core/knowledge_node.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"
#include "platform/sqlite/statement.h"

namespace brelo::storage_sqlite {

inline constexpr std::string_view kNodeSelect =
    "SELECT id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,"
    "deleted_at_ms,icon_json FROM knowledge_nodes WHERE workspace_id=?1 AND knowledge_base_id=?2";
inline constexpr std::string_view kLiveNodesSql =
    "SELECT id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,"
    "deleted_at_ms,icon_json FROM knowledge_nodes WHERE workspace_id=?1 AND knowledge_base_id=?2 "
    "AND deleted_at_ms IS NULL ORDER BY order_key,id";
inline constexpr std::string_view kAllNodesSql =
    "SELECT id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,"
    "deleted_at_ms,icon_json FROM knowledge_nodes WHERE workspace_id=?1 AND knowledge_base_id=?2 "
    "ORDER BY order_key,id";
inline constexpr std::string_view kTrashedNodesSql =
    "SELECT id,parent_id,kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,"
    "deleted_at_ms,icon_json FROM knowledge_nodes WHERE workspace_id=?1 AND knowledge_base_id=?2 "
    "AND deleted_at_ms IS NOT NULL ORDER BY deleted_at_ms DESC,id";

// Decodes the current row of a node query.
[[nodiscard]] std::expected<core::KnowledgeNode, DatabaseWorkerError> read_knowledge_node_row(
    const platform::sqlite::Statement& row, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id);

// Runs a node query (one of the statements above) and decodes every row; the
// first bad row fails the whole call.
[[nodiscard]] std::expected<std::vector<core::KnowledgeNode>, DatabaseWorkerError> query_knowledge_nodes(
    WriterContext& ctx, std::string_view sql, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id);

// Inserts the node as one row; checks nothing itself.
[[nodiscard]] std::expected<void, DatabaseWorkerError> insert_knowledge_node(WriterContext& ctx,
                                                                             const core::KnowledgeNode& node);

// A key no node of the knowledge base holds (live or trashed, any parent),
// drawn from version 7 ids; "could not allocate a free knowledge node order
// key" after 16 taken draws.
[[nodiscard]] std::expected<core::OrderKey, DatabaseWorkerError> allocate_free_order_key(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id);

// Every node of the knowledge base, trashed ones counted.
[[nodiscard]] std::expected<std::int64_t, DatabaseWorkerError> count_knowledge_nodes(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id);

// A 16-byte id, or "invalid UUID blob".
[[nodiscard]] std::expected<core::KnowledgeNodeId, DatabaseWorkerError> node_id_from_blob(
    std::span<const std::uint8_t> bytes);

// The 16 bytes of a stored id column, or "invalid UUID blob".
[[nodiscard]] std::expected<platform::base::Uuid, DatabaseWorkerError> uuid_from_blob(
    std::span<const std::uint8_t> bytes);

}  // namespace brelo::storage_sqlite
