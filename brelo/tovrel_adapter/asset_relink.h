// brelo/tovrel_adapter/asset_relink.h — pointing imported content at the
// references its assets were given in this store.
//
//   pair_records_by_id(payloads, relinks);                            // Image/File sources → new references
//   PLATFORM_TRY(auto json, parse_optional_json_field(text, relinks));   // strings relinked
#pragma once

#include <optional>
#include <span>
#include <string>

#include "brelo/tovrel_adapter/storage_types.h"
#include "tovrel/core/repository_records.h"

namespace brelo::tovrel_adapter {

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
[[nodiscard]] StorageResult<std::optional<std::string>> parse_optional_json_field(
    const std::optional<std::string>& text, std::span<const AssetRelink> relinks);

}  // namespace brelo::tovrel_adapter
