#include "brelo/storage_sqlite/metadata_outbox.h"

#include "brelo/storage_sqlite/sync_state.h"

namespace brelo::storage_sqlite {

std::expected<void, DatabaseWorkerError> append_metadata_outbox(
    WriterContext& ctx, const MetadataEventEnvelope& envelope, std::string_view event_type,
    std::string_view aggregate_kind) {
  PLATFORM_TRY_VOID(upsert_aggregate_clock(ctx, envelope.aggregate.id, envelope.aggregate_version,
                                        envelope.occurred_at, envelope.device_id,
                                        envelope.operation_id));
  const std::string json = envelope_json(envelope);
  std::optional<Uuid::Bytes> workspace;
  if (envelope.scope.kind == MetadataScope::Kind::Workspace) workspace = envelope.scope.id.bytes();
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                           "INSERT INTO outbox(operation_id,workspace_id,aggregate_kind,aggregate_id,"
                           "event_type,envelope_json,created_at_ms) VALUES (?1,?2,?3,?4,?5,?6,?7)"));
  PLATFORM_TRY_VOID(stmt->bind_all(envelope.operation_id.bytes(), workspace, aggregate_kind,
                                envelope.aggregate.id.bytes(), event_type, json,
                                envelope.occurred_at));
  PLATFORM_TRY_VOID(stmt->execute());
  return {};
}

std::expected<void, DatabaseWorkerError> append_knowledge_node_event(
    WriterContext& ctx, const core::KnowledgeNode& node, std::string_view event_type,
    std::int64_t now_ms, KnowledgeNodeEvent event) {
  MetadataEventEnvelope envelope;
  envelope.operation_id = ctx.new_v7();
  PLATFORM_TRY(envelope.device_id, ensure_sync_device_id(ctx, node.workspace_id, now_ms));
  envelope.scope = {MetadataScope::Kind::Workspace, node.workspace_id.uuid()};
  envelope.aggregate = {AggregateKind::KnowledgeNode, node.id.uuid()};
  envelope.actor_id = node.created_by;
  envelope.aggregate_version = node.version.value();
  envelope.occurred_at = now_ms;

  PLATFORM_TRY_VOID(upsert_aggregate_clock(ctx, node.id.uuid(), envelope.aggregate_version, now_ms,
                                        envelope.device_id, envelope.operation_id));
  const core::OrderKey* declared = nullptr;
  if (auto* e = std::get_if<node_event::FolderCreated>(&event)) declared = &e->order_key;
  if (auto* e = std::get_if<node_event::DocumentCreated>(&event)) declared = &e->order_key;
  if (auto* e = std::get_if<node_event::Moved>(&event)) declared = &e->order_key;
  if (declared != nullptr) {
    PLATFORM_TRY_VOID(upsert_node_sync_order(ctx, node.id, *declared, envelope.operation_id));
  }
  envelope.event = std::move(event);
  const std::string json = envelope_json(envelope);
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                           "INSERT INTO outbox(operation_id,workspace_id,aggregate_kind,aggregate_id,"
                           "event_type,envelope_json,created_at_ms) VALUES "
                           "(?1,?2,'knowledge_node',?3,?4,?5,?6)"));
  PLATFORM_TRY_VOID(stmt->bind_all(envelope.operation_id.bytes(), node.workspace_id.bytes(),
                                node.id.bytes(), event_type, json, now_ms));
  PLATFORM_TRY_VOID(stmt->execute());
  return {};
}

}  // namespace brelo::storage_sqlite
