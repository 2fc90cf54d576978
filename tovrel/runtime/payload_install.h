// tovrel/runtime/payload_install.h — fitting an entering payload to its block.
//
// A stored payload does not always fit its kind (a block turned into a table
// still holding rich text, a table that lost its cells, a database from a
// version without ids). After normalisation a Table block always has a usable
// table and a Database block a collection with a valid active view.
//
//   coerce_payload_to_kind(Table, rich("abc"))  → 3 × 3 table, top-left "abc"
//   normalize_payload_for_kind(record)          → the record, payload fitted
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

// The plain text kept for a text-bearing resident block.
struct TextModel {
  std::string text;
  std::vector<std::uint64_t> second;
};
using TextModels = std::unordered_map<BlockId, TextModel>;

core::TablePayload default_table_payload(std::optional<std::string> seed);
core::CollectionPayload default_collection_payload(BlockId block_id, std::string title);
core::BlockPayload coerce_payload_to_kind(const core::RichBlockKind& kind, core::BlockPayload payload);
// The table rule, then the database rule (`DocumentRuntime::install_payload`).
core::BlockPayloadRecord normalize_payload_for_kind(core::BlockPayloadRecord record);
void update_text_model(TextModels& models, const core::BlockPayloadRecord& record);

std::uint64_t estimated_table_bytes(const core::TablePayload& table);
std::uint64_t estimated_payload_bytes(const core::BlockPayload& payload);
std::uint64_t resident_block_estimated_bytes(const core::BlockPayloadRecord& record);

}  // namespace tovrel::runtime
