// brelo/tovrel_adapter/document_rows.h — the row reads the load and the checkpoint share.
#pragma once

#include <utility>
#include <vector>

#include "brelo/tovrel_adapter/storage_keys.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

// The live documents row; NotFound("document", id) when absent or deleted.
[[nodiscard]] StorageResult<StoredDocumentMetadata> read_document_row(platform::sqlite::Connection& conn,
                                                                      std::uint64_t document_id);
// The live block rows in sort-key order.
[[nodiscard]] StorageResult<std::vector<BlockIndexRecord>> read_block_rows(platform::sqlite::Connection& conn,
                                                                           const StorageKey& doc);
// The attribute rows of live blocks.
[[nodiscard]] StorageResult<std::vector<std::pair<std::uint64_t, StoredBlockAttrs>>> read_block_attrs(
    platform::sqlite::Connection& conn, const StorageKey& doc);

}  // namespace brelo::tovrel_adapter
