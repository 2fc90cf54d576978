#include "brelo/storage_sqlite/node_rows.h"

#include "brelo/core/icon_json.h"
#include "brelo/core/name_rule.h"

namespace brelo::storage_sqlite {

using core::KnowledgeNode;
using platform::sqlite::StepResult;

namespace {

constexpr int kMaxFreeKeyDraws = 16;

}  // namespace

std::expected<platform::base::Uuid, DatabaseWorkerError> uuid_from_blob(
    std::span<const std::uint8_t> bytes) {
  auto uuid = platform::base::Uuid::from_slice(bytes);
  if (!uuid) return refuse("invalid UUID blob");
  return *uuid;
}

std::expected<core::KnowledgeNodeId, DatabaseWorkerError> node_id_from_blob(
    std::span<const std::uint8_t> bytes) {
  PLATFORM_TRY(auto uuid, uuid_from_blob(bytes));
  return core::KnowledgeNodeId(uuid);
}

std::expected<KnowledgeNode, DatabaseWorkerError> read_knowledge_node_row(
    const platform::sqlite::Statement& row, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  // Step 1: every column in its storage class.
  PLATFORM_TRY(auto id_blob, row.get_blob(0));
  PLATFORM_TRY(auto parent_blob, row.get_optional_blob(1));
  PLATFORM_TRY(std::string_view kind_text, row.get_text(2));
  PLATFORM_TRY(std::string_view name_text, row.get_text(3));
  PLATFORM_TRY(std::string_view key_text, row.get_text(4));
  PLATFORM_TRY(auto created_by_blob, row.get_blob(5));
  PLATFORM_TRY(std::int64_t version, row.get_int64(6));
  if (version < 0) {
    return std::unexpected(platform::sqlite::SqliteError::layer(
        platform::sqlite::SqliteErrorKind::IntegerOutOfRange, 20 /* SQLITE_MISMATCH */,
        "invalid column value at index 6 (version): negative version " + std::to_string(version)));
  }
  PLATFORM_TRY(std::int64_t created_at, row.get_int64(7));
  PLATFORM_TRY(std::int64_t updated_at, row.get_int64(8));
  PLATFORM_TRY(auto deleted_at, row.get_optional_int64(9));
  PLATFORM_TRY(auto icon_text, row.get_optional_text(10));

  KnowledgeNode node;
  if (icon_text) {
    auto icon = core::read_icon_json(*icon_text);
    if (!icon) return refuse(std::move(icon.error()));
    node.icon = std::move(*icon);
  }
  PLATFORM_TRY(node.id, node_id_from_blob(id_blob));
  if (parent_blob) {
    PLATFORM_TRY(node.parent_id, node_id_from_blob(*parent_blob));
  }
  auto kind = core::parse_node_kind(kind_text);
  if (!kind) return refuse("invalid knowledge node kind");
  node.kind = *kind;
  PLATFORM_TRY(node.name, core::check_node_name(name_text));
  PLATFORM_TRY(node.order_key, core::OrderKey::parse(key_text));
  PLATFORM_TRY(auto created_by, uuid_from_blob(created_by_blob));
  node.created_by = core::AccountId(created_by);
  node.workspace_id = workspace_id;
  node.knowledge_base_id = knowledge_base_id;
  node.version = core::Version(static_cast<std::uint64_t>(version));
  node.created_at_ms = created_at;
  node.updated_at_ms = updated_at;
  node.deleted_at_ms = deleted_at;
  PLATFORM_TRY(auto checked, KnowledgeNode::make(std::move(node)));
  return checked;
}

std::expected<std::vector<KnowledgeNode>, DatabaseWorkerError> query_knowledge_nodes(
    WriterContext& ctx, std::string_view sql, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(sql));
  PLATFORM_TRY_VOID(stmt->bind_all(workspace_id.bytes(), knowledge_base_id.bytes()));
  std::vector<KnowledgeNode> nodes;
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt->step());
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto node, read_knowledge_node_row(*stmt, workspace_id, knowledge_base_id));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

std::expected<void, DatabaseWorkerError> insert_knowledge_node(WriterContext& ctx,
                                                               const KnowledgeNode& node) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                           "INSERT INTO knowledge_nodes(id,workspace_id,knowledge_base_id,parent_id,"
                           "kind,name,order_key,created_by,version,created_at_ms,updated_at_ms,"
                           "deleted_at_ms,icon_json) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)"));
  std::optional<core::KnowledgeNodeId::Bytes> parent;
  if (node.parent_id) parent = node.parent_id->bytes();
  std::optional<std::string> icon;
  if (node.icon) icon = core::write_icon_json(*node.icon);
  PLATFORM_TRY_VOID(stmt->bind_all(node.id.bytes(), node.workspace_id.bytes(),
                                node.knowledge_base_id.bytes(), parent,
                                core::node_kind_text(node.kind), node.name, node.order_key.text(),
                                node.created_by.bytes(), node.version.value(), node.created_at_ms,
                                node.updated_at_ms, node.deleted_at_ms, icon));
  PLATFORM_TRY_VOID(stmt->execute());
  return {};
}

std::expected<core::OrderKey, DatabaseWorkerError> allocate_free_order_key(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  for (int attempt = 0; attempt < kMaxFreeKeyDraws; ++attempt) {
    const platform::base::Uuid drawn = ctx.new_v7();
    PLATFORM_TRY(core::OrderKey key, core::OrderKey::parse(drawn.simple()));
    PLATFORM_TRY(auto probe, ctx.db.prepare_cached(
                              "SELECT EXISTS(SELECT 1 FROM knowledge_nodes WHERE workspace_id=?1 AND "
                              "knowledge_base_id=?2 AND order_key=?3)"));
    PLATFORM_TRY_VOID(probe->bind_all(workspace_id.bytes(), knowledge_base_id.bytes(), key.text()));
    PLATFORM_TRY_VOID(probe->step());
    if (probe->column_int64(0) == 0) return key;
  }
  return refuse("could not allocate a free knowledge node order key");
}

std::expected<std::int64_t, DatabaseWorkerError> count_knowledge_nodes(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                           "SELECT COUNT(*) FROM knowledge_nodes WHERE workspace_id=?1 AND "
                           "knowledge_base_id=?2"));
  PLATFORM_TRY_VOID(stmt->bind_all(workspace_id.bytes(), knowledge_base_id.bytes()));
  PLATFORM_TRY_VOID(stmt->step());
  return stmt->column_int64(0);
}

}  // namespace brelo::storage_sqlite
