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

// A range laid over a live text: marks (value: index into the model's mark
// table), selections and similar. Edits of the text shift it.
struct LiveTextRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t value = 0;
  friend bool operator==(const LiveTextRange&, const LiveTextRange&) = default;
};

// The live text kept for a text-bearing resident block: its UTF-8 bytes and
// the ranges over them. A rich model keeps its inline marks as ranges; a plain
// model (code, HTML source) has no marks.
struct TextModel {
  enum class Kind : std::uint8_t { Plain, Rich };
  std::string text;
  std::vector<LiveTextRange> ranges;
  Kind kind = Kind::Plain;
  std::vector<core::InlineMark> marks;
};
using TextModels = std::unordered_map<BlockId, TextModel>;

core::TablePayload default_table_payload(std::optional<std::string> seed);
core::CollectionPayload default_collection_payload(BlockId block_id, std::string title);
core::BlockPayload coerce_payload_to_kind(const core::RichBlockKind& kind, core::BlockPayload payload);
// The table rule, then the database rule (`DocumentRuntime::install_payload`).
core::BlockPayloadRecord normalize_payload_for_kind(core::BlockPayloadRecord record);
// The live text of rich spans: the text, one mark range per run of a mark.
TextModel rich_text_model(const std::vector<core::InlineSpan>& spans);
void update_text_model(TextModels& models, const core::BlockPayloadRecord& record);

std::uint64_t estimated_table_bytes(const core::TablePayload& table);
std::uint64_t estimated_payload_bytes(const core::BlockPayload& payload);
std::uint64_t resident_block_estimated_bytes(const core::BlockPayloadRecord& record);

}  // namespace tovrel::runtime
