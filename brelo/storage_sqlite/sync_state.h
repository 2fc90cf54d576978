// brelo/storage_sqlite/sync_state.h — device id, aggregate clocks and node sync order.
//
// Written by the event appenders inside the mutation's transaction:
//   PLATFORM_TRY(Uuid device, ensure_sync_device_id(ctx, workspace_id, now));
//   PLATFORM_TRY_VOID(upsert_aggregate_clock(ctx, aggregate_id, version, occurred_at, device, op));
//   PLATFORM_TRY_VOID(upsert_node_sync_order(ctx, node_id, key, op));
#pragma once

#include <cstdint>
#include <expected>

#include "brelo/core/ids.h"
#include "brelo/core/order_key.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

// The workspace's sync device id, made (version 7) and stored on first use.
[[nodiscard]] std::expected<platform::base::Uuid, DatabaseWorkerError> ensure_sync_device_id(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, std::int64_t now_ms);

// Replaces the aggregate's clock row with this event's stamp (logical 0).
[[nodiscard]] std::expected<void, DatabaseWorkerError> upsert_aggregate_clock(
    WriterContext& ctx, const platform::base::Uuid& aggregate_id, std::uint64_t aggregate_version,
    std::int64_t occurred_at, const platform::base::Uuid& device_id, const platform::base::Uuid& operation_id);

// Records the order key a placing event declared, with the event id as tie breaker.
[[nodiscard]] std::expected<void, DatabaseWorkerError> upsert_node_sync_order(WriterContext& ctx,
                                                                              const core::KnowledgeNodeId& node_id,
                                                                              const core::OrderKey& key,
                                                                              const platform::base::Uuid& operation_id);

}  // namespace brelo::storage_sqlite
