// brelo/storage_sqlite/metadata_outbox.h — appending metadata events to the outbox.
//
// Called after a mutation's own statements and before its COMMIT, so a change
// and its event are stored together or not at all:
//   PLATFORM_TRY_VOID(append_knowledge_node_event(ctx, node, "node_renamed", now,
//                                              node_event::Renamed{node.name}));
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "brelo/core/knowledge_node.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/metadata_event.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

// Advances the aggregate's clock and inserts the outbox row.
[[nodiscard]] std::expected<void, DatabaseWorkerError> append_metadata_outbox(WriterContext& ctx,
                                                                              const MetadataEventEnvelope& envelope,
                                                                              std::string_view event_type,
                                                                              std::string_view aggregate_kind);

// Builds the envelope of a node event (actor = the node's creator, version =
// the node's version as stored after the change) and appends it; placing
// payloads also record the node's declared order key.
[[nodiscard]] std::expected<void, DatabaseWorkerError> append_knowledge_node_event(WriterContext& ctx,
                                                                                   const core::KnowledgeNode& node,
                                                                                   std::string_view event_type,
                                                                                   std::int64_t now_ms,
                                                                                   KnowledgeNodeEvent event);

}  // namespace brelo::storage_sqlite
