// brelo/tovrel_adapter/block_rows.h — decoding block rows and the visible-index snapshot.
//
// Row decoders read their columns by name, so a query's column order does not
// matter:
//   decode_block_index_row(stmt)   → BlockIndexRecord, or Corrupt("depth is out of range: 70000")
//   decode_block_attrs_row(stmt)   → (block id, StoredBlockAttrs)
// The snapshot text is {"format":"block_index_json_v1","records":[…]}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brelo/tovrel_adapter/storage_error.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/sqlite/statement.h"

namespace brelo::tovrel_adapter {

inline constexpr std::string_view kBlockIndexSnapshotFormat = "block_index_json_v1";

// The index of a named column of the statement's result, or a driver error.
[[nodiscard]] StorageResult<int> column_index(const platform::sqlite::Statement& stmt, std::string_view name);

// The runtime id of a block key in column `col`; Corrupt("{label} {uuid} is
// outside runtime namespace") when the key is not a block key.
[[nodiscard]] StorageResult<std::uint64_t> read_block_key(const platform::sqlite::Statement& stmt, int col,
                                                          std::string_view label);

[[nodiscard]] StorageResult<BlockIndexRecord> decode_block_index_row(const platform::sqlite::Statement& stmt);
[[nodiscard]] StorageResult<std::pair<std::uint64_t, StoredBlockAttrs>> decode_block_attrs_row(
    const platform::sqlite::Statement& stmt);
// get_non_negative_column: the named integer column, Corrupt("{column} is negative: {value}") below 0.
[[nodiscard]] StorageResult<std::uint64_t> get_non_negative_column(const platform::sqlite::Statement& stmt,
                                                                   std::string_view name);

// The snapshot text of `records` (compact, "format" then "records").
std::string write_index_snapshot_json(const std::vector<BlockIndexRecord>& records);
// The records of a snapshot text; nullopt when it does not read or has another format.
std::optional<std::vector<BlockIndexRecord>> read_index_snapshot_json(std::string_view text);

[[nodiscard]] StorageResult<std::string> stored_attrs_json(const StoredBlockAttrs& attrs);

}  // namespace brelo::tovrel_adapter
