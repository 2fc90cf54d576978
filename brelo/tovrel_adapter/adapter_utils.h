// brelo/tovrel_adapter/adapter_utils.h — small stateless helpers that the query
// index, the repository import, the workspace sync and the properties load share.
//
//   BRELO_TRY(auto kind, parse_backlink_kind(row_kind_text));          // "inline_link" | "embed"
//   BRELO_TRY(auto id, check_runtime_document_id(stored));             // > 0
//   auto tmp = temp_document_json_path(target);   // dir/.document.json.sync-<pid>-<uuid>.tmp
//   pair_records_by_id(payloads, relinks);        // Image/File sources → new references
//   BRELO_TRY(auto json, parse_optional_json_field(text, relinks));   // strings relinked
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "brelo/tovrel_adapter/storage_types.h"
#include "tovrel/core/document_links.h"
#include "tovrel/core/repository_records.h"

namespace brelo::tovrel_adapter {

// Errors of query-index hit decoding.
StorageError search_block_id_invalid();           // "workspace search block id is invalid"
StorageError search_block_kind_invalid();         // "search block kind is invalid"
StorageError substring_result_without_binding();  // "workspace substring result has no binding"
StorageError substring_block_id_invalid();        // "workspace substring block id is invalid"

// Errors of document link row decoding.
StorageError backlink_source_block_invalid();     // "backlink source block id is invalid"
StorageError backlink_target_document_invalid();  // "backlink target document id is invalid"
StorageError backlink_target_block_invalid();     // "backlink target block id is invalid"

// "inline_link" or "embed", exactly; else Corrupt("unknown backlink kind \"<text, escaped>\"").
StorageResult<tovrel::core::DocumentLinkKind> parse_backlink_kind(std::string_view text);

// A stored runtime document id: the value when above 0, else
// Corrupt("invalid runtime document id <value>").
StorageResult<std::uint64_t> check_runtime_document_id(std::int64_t value);

// A unique sibling of `path` for an atomic write:
// ".<name>.sync-<pid>-<random v4 uuid>.tmp", where <name> is the final
// component, or "document.json" when there is none or it is not UTF-8.
std::filesystem::path temp_document_json_path(const std::filesystem::path& path);

// An imported asset and the reference it was given in this store.
struct AssetRelink {
  tovrel::core::RepositoryDocumentAsset asset;
  std::string new_reference;
};

// Points each Image or File payload at the new reference of the first relink
// of its block; other payloads (Video included) keep their sources.
void pair_records_by_id(std::span<BlockPayloadRecord> payloads, std::span<const AssetRelink> relinks);

// Rewrites every string value (never a key) equal to a relink's original
// source to that relink's new reference, and writes the JSON back compactly
// with members in their read order. Absent stays absent; unreadable JSON is
// Corrupt with the reader's text.
StorageResult<std::optional<std::string>> parse_optional_json_field(const std::optional<std::string>& text,
                                                                   std::span<const AssetRelink> relinks);

}  // namespace brelo::tovrel_adapter
