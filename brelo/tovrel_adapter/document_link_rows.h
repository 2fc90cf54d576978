// brelo/tovrel_adapter/document_link_rows.h — decoding the parts of a stored
// document link (backlink) row.
//
//   PLATFORM_TRY(auto kind, parse_backlink_kind(row_kind_text));   // "inline_link" | "embed"
//   if (!source_block) return std::unexpected(backlink_source_block_invalid());
#pragma once

#include <string_view>

#include "brelo/tovrel_adapter/storage_error.h"
#include "tovrel/core/document_links.h"

namespace brelo::tovrel_adapter {

StorageError backlink_source_block_invalid();     // "backlink source block id is invalid"
StorageError backlink_target_document_invalid();  // "backlink target document id is invalid"
StorageError backlink_target_block_invalid();     // "backlink target block id is invalid"

// "inline_link" or "embed", exactly; else Corrupt("unknown backlink kind \"<text, escaped>\"").
[[nodiscard]] StorageResult<tovrel::core::DocumentLinkKind> parse_backlink_kind(std::string_view text);

}  // namespace brelo::tovrel_adapter
