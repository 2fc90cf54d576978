// brelo/tovrel_adapter/index_services.h — the query-index and asset services every save calls.
//
// The structure save calls these inside (or, for load_page_assets, just
// before) its transaction. What is built here: the asset manifest upsert, the
// page-asset rows of a role, and the full-text rows of saved payloads. Page
// asset resolution from icon/cover JSON (files under the managed assets
// directory) and the document-link extraction belong to the query-index and
// asset subsystem: load_page_assets answers Keep for both roles until it
// lands, and write_query_index leaves document_links as they are.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "brelo/tovrel_adapter/storage_keys.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/sqlite/connection.h"
#include "tovrel/core/asset_edit_operation.h"

namespace brelo::tovrel_adapter {

struct PageAssetKeep {};
struct PageAssetClear {};
struct PageAssetSet {
  std::string file_name;
  std::string media_type;
  std::uint64_t size_bytes = 0;
  std::string local_source;
  std::string content_hash;
};
using PageAssetChange = std::variant<PageAssetKeep, PageAssetClear, PageAssetSet>;

struct PageAssetChanges {
  PageAssetChange icon;
  PageAssetChange cover;
};

// PageChrome::load_assets (resolution seam: Keep, Keep).
[[nodiscard]] StorageResult<PageAssetChanges> load_page_assets(platform::sqlite::Connection& conn,
                                                               std::string_view store_directory,
                                                               std::uint64_t document_id,
                                                               const std::optional<std::string>& icon_json,
                                                               const std::optional<std::string>& cover_json);

// PageChrome::store_assets for one role ("page_icon" or "page_cover").
[[nodiscard]] StorageStatus store_page_assets(platform::sqlite::Connection& conn, std::string_view role,
                                              const PageAssetChange& change, const StorageKey& document,
                                              const StorageKey& workspace, std::int64_t now);

// QueryIndex::write_document: the full-text rows of the given payloads.
[[nodiscard]] StorageStatus write_query_index(platform::sqlite::Connection& conn, std::uint64_t document_id,
                                              const StorageKey& workspace, std::span<const BlockPayloadRecord> payloads,
                                              std::int64_t now);

// AssetManifest::insert_asset: upserts the snapshot's assets row.
[[nodiscard]] StorageStatus insert_asset(platform::sqlite::Connection& conn, const tovrel::core::AssetSnapshot& asset,
                                         const StorageKey& workspace, std::int64_t now);

}  // namespace brelo::tovrel_adapter
