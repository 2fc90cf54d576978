// brelo/tovrel_adapter/stored_layout.h — applying stored block heights and reading cached pages.
#pragma once

#include <optional>
#include <vector>

#include "brelo/tovrel_adapter/storage_keys.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

// apply_stored_block_layout: the number of records changed (layout hits).
[[nodiscard]] StorageResult<std::size_t> apply_stored_block_layout(platform::sqlite::Connection& conn,
                                                                   const StorageKey& document, const LayoutKey& key,
                                                                   std::vector<BlockIndexRecord>& records);

// load_stored_page_layout: the cached pages of one identity, absent when
// missing or invalid.
[[nodiscard]] StorageResult<std::optional<StoredPageLayout>> load_stored_page_layout(
    platform::sqlite::Connection& conn, const StorageKey& document, std::uint64_t visible_index_version,
    std::uint64_t structure_version, const LayoutKey& key, std::uint64_t page_policy_version);

// The page-list check: indexes 0, 1, 2…, ranges without gaps up to the total,
// finite heights, ratios within 0..1 (the runtime's PageLayout::from_blocks rules).
bool page_list_is_valid(const std::vector<StoredPage>& pages, std::size_t total_blocks);

}  // namespace brelo::tovrel_adapter
