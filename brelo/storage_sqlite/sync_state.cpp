#include "brelo/storage_sqlite/sync_state.h"

#include "brelo/storage_sqlite/node_rows.h"

namespace brelo::storage_sqlite {

using platform::base::Uuid;
using platform::sqlite::StepResult;

std::expected<Uuid, DatabaseWorkerError> ensure_sync_device_id(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, std::int64_t now_ms) {
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                             "SELECT device_id FROM sync_device_state WHERE workspace_id=?1"));
    PLATFORM_TRY_VOID(stmt->bind_all(workspace_id.bytes()));
    PLATFORM_TRY(StepResult step, stmt->step());
    if (step == StepResult::Row) {
      if (stmt->column_type(0) != platform::sqlite::ColumnType::Blob) return refuse("invalid UUID blob");
      return uuid_from_blob(stmt->column_blob(0));
    }
  }
  const Uuid device = ctx.new_v7();
  PLATFORM_TRY(auto insert, ctx.db.prepare_cached(
                             "INSERT INTO sync_device_state(workspace_id,device_id,created_at_ms) "
                             "VALUES (?1,?2,?3)"));
  PLATFORM_TRY_VOID(insert->bind_all(workspace_id.bytes(), device.bytes(), now_ms));
  PLATFORM_TRY_VOID(insert->execute());
  return device;
}

std::expected<void, DatabaseWorkerError> upsert_aggregate_clock(
    WriterContext& ctx, const Uuid& aggregate_id, std::uint64_t aggregate_version,
    std::int64_t occurred_at, const Uuid& device_id, const Uuid& operation_id) {
  PLATFORM_TRY(auto stmt,
            ctx.db.prepare_cached(
                "INSERT INTO metadata_aggregate_clocks(aggregate_id,aggregate_version,"
                "hlc_physical_ms,hlc_logical,hlc_device_id,operation_id) VALUES (?1,?2,?3,0,?4,?5) "
                "ON CONFLICT(aggregate_id) DO UPDATE SET aggregate_version=excluded.aggregate_version,"
                "hlc_physical_ms=excluded.hlc_physical_ms,hlc_logical=excluded.hlc_logical,"
                "hlc_device_id=excluded.hlc_device_id,operation_id=excluded.operation_id"));
  PLATFORM_TRY_VOID(stmt->bind_all(aggregate_id.bytes(), aggregate_version, occurred_at,
                                device_id.bytes(), operation_id.bytes()));
  PLATFORM_TRY_VOID(stmt->execute());
  return {};
}

std::expected<void, DatabaseWorkerError> upsert_node_sync_order(
    WriterContext& ctx, const core::KnowledgeNodeId& node_id, const core::OrderKey& key,
    const Uuid& operation_id) {
  PLATFORM_TRY(auto stmt,
            ctx.db.prepare_cached(
                "INSERT INTO knowledge_node_sync_order(node_id,declared_order_key,tie_breaker) "
                "VALUES (?1,?2,?3) ON CONFLICT(node_id) DO UPDATE SET "
                "declared_order_key=excluded.declared_order_key,tie_breaker=excluded.tie_breaker"));
  PLATFORM_TRY_VOID(stmt->bind_all(node_id.bytes(), key.text(), operation_id.bytes()));
  PLATFORM_TRY_VOID(stmt->execute());
  return {};
}

}  // namespace brelo::storage_sqlite
