// tovrel/runtime/structure_index.h — the block structure in document order, as columns.
//
// Parallel columns (ids, parents, depths, kind tags, flags, layout metadata),
// one entry per block, plus an id → position map. Built once from the stored
// index records; `index_records` turns it back into rows.
//
//   auto idx = build_structure_index(doc_id, std::move(records), version);
//   idx->position_of(7)      → 0
//   fold_range_end(*idx, 0)  → the position just past what block 0 hides when folded
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

struct StructureIndexError {
  enum class Kind : std::uint8_t { DuplicateBlockId, LayoutMetaBlockIdMismatch };
  Kind kind = Kind::DuplicateBlockId;
  BlockId record_id = 0;      // DuplicateBlockId: the id
  BlockId meta_block_id = 0;  // LayoutMetaBlockIdMismatch only
  // "DuplicateBlockId(7)" / "LayoutMetaBlockIdMismatch { record_id: 1, meta_block_id: 2 }"
  std::string debug() const;
  friend bool operator==(const StructureIndexError&, const StructureIndexError&) = default;
};

struct StructureIndex {
  std::vector<BlockId> ids;
  std::vector<std::optional<BlockId>> parents;
  std::vector<std::uint16_t> depths;
  std::vector<std::uint16_t> kind_tags;
  std::vector<std::uint32_t> flags;
  std::vector<core::BlockLayoutMeta> layout_metas;
  std::unordered_map<BlockId, std::size_t> positions;
  std::uint64_t document_id = 0;
  std::uint64_t structure_version = 0;
  // Set once the parents and depths passed the full validation walk; an
  // in-place transaction then only checks what it changed. Unknown (false)
  // for a structure built from stored records.
  bool tree_verified = false;

  std::size_t len() const { return ids.size(); }
  std::optional<std::size_t> position_of(BlockId id) const {
    if (positions.empty()) return std::nullopt;
    auto it = positions.find(id);
    return it == positions.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  }
  std::vector<core::BlockIndexRecord> index_records() const;
  // One row of the columns, read or overwritten in every column.
  core::BlockIndexRecord record(std::size_t p) const {
    return {ids[p], parents[p], depths[p], kind_tags[p], flags[p], layout_metas[p]};
  }
  void set_record(std::size_t p, const core::BlockIndexRecord& r) {
    ids[p] = r.id;
    parents[p] = r.parent_id;
    depths[p] = r.depth;
    kind_tags[p] = r.kind_tag;
    flags[p] = r.flags;
    layout_metas[p] = r.layout_meta;
  }
};

// The records are only read (their fields are plain values), so a caller may
// still inspect them after a refusal.
[[nodiscard]] std::expected<StructureIndex, StructureIndexError> build_structure_index(
    std::uint64_t document_id, const std::vector<core::BlockIndexRecord>& records, std::uint64_t structure_version);

// The index of `records` when `previous` is the index they were edited from:
// the id → position map is taken over from `previous` and only the entries of
// the changed stretch (and the shifted tail) are rewritten. Refuses what
// build_structure_index refuses (when records hold several faults, the one
// named may differ); `previous` then keeps its map, otherwise it is left
// without one (see restore_positions).
[[nodiscard]] std::expected<StructureIndex, StructureIndexError> rebuild_structure_index(
    StructureIndex& previous, std::uint64_t document_id, const std::vector<core::BlockIndexRecord>& records,
    std::uint64_t structure_version);
// Refills the id → position map from the ids.
void restore_positions(StructureIndex& index);

// Heading level of a kind tag (2 → 1, 26..30 → 2..6), 0 for any other tag.
inline std::uint8_t heading_level_of_tag(std::uint16_t tag) {
  if (tag == 2) return 1;
  if (tag >= 26 && tag <= 30) return static_cast<std::uint8_t>(tag - 24);
  return 0;
}

// The position just past the range that the block at `position` hides when
// folded: a heading hides its outline section, any other block its children.
std::size_t fold_range_end(const StructureIndex& index, std::size_t position);
std::optional<std::size_t> fold_range_end_of(const StructureIndex& index, BlockId id);

}  // namespace tovrel::runtime
