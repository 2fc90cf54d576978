// brelo/tovrel_adapter/payload_store.h — writing and batch-reading block payload rows.
//
//   store_block_payload(conn, doc_key, now, record)   // inside the caller's transaction
//   read_block_payloads(conn, document_id, ids)       // runs of ≤ 500 ids, padded to fixed sizes
#pragma once

#include <cstdint>
#include <span>

#include "brelo/tovrel_adapter/storage_keys.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

[[nodiscard]] StorageStatus store_block_payload(platform::sqlite::Connection& conn, const StorageKey& document,
                                                std::int64_t now, const BlockPayloadRecord& record);

[[nodiscard]] StorageResult<PayloadLoad> read_block_payloads(platform::sqlite::Connection& conn,
                                                             std::uint64_t document_id,
                                                             std::span<const std::uint64_t> block_ids);

}  // namespace brelo::tovrel_adapter
