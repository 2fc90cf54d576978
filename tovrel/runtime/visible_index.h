// tovrel/runtime/visible_index.h — the blocks that folding leaves visible.
//
// A folded heading hides its outline section, any other folded block its
// subtree; the folded block itself stays visible. The height index and the
// pages are built over `ids`.
//
//   VisibleIndex v = VisibleIndex::rebuild(structure);
//   v.position_of(structure, id)                  → visible position, or none
//   v.visible_representative(structure, hidden)   → the folded block standing for it
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tovrel/runtime/splice_regions.h"
#include "tovrel/runtime/structure_index.h"

namespace tovrel::runtime {

struct VisibleRepresentative {
  BlockId block_id = 0;
  BlockId representative = 0;
  std::uint64_t visible_position = 0;
  bool hidden = false;  // false: the block is visible and stands for itself
  friend bool operator==(const VisibleRepresentative&, const VisibleRepresentative&) = default;
};

struct VisibleIndex {
  std::vector<BlockId> ids;
  // Where each visible block stands in the structure index (ids[i] is at
  // structure position structure_positions[i]).
  std::vector<std::size_t> structure_positions;
  // The inverse, by structure position: the visible position, or kHidden. A
  // dense column written in order, so a rebuild after every fold or insertion
  // is a sequential pass instead of a hash map filled at random.
  std::vector<std::uint32_t> visible_of_structure;
  std::unordered_set<BlockId> folded;
  std::uint64_t structure_version = 0;
  std::uint64_t visibility_version = 0;
  static constexpr std::uint32_t kHidden = ~std::uint32_t{0};

  static VisibleIndex rebuild(const StructureIndex& structure);
  // The same into this index, reusing its buffers.
  void rebuild_from(const StructureIndex& structure);
  // The same result for an index built before `regions` changed the
  // structure (already edited): only the stretches of visible blocks the
  // regions reach are walked again. Answers those stretches as regions of
  // visible positions, and whether the folded set changed.
  struct Update {
    std::vector<SpliceRegion> visible_regions;
    bool folded_changed = false;
  };
  Update update_from(const StructureIndex& structure, std::span<const SpliceRegion> regions);

  std::size_t count() const { return ids.size(); }
  std::optional<std::size_t> position_of(const StructureIndex& structure, BlockId id) const {
    auto p = structure.position_of(id);
    if (!p || *p >= visible_of_structure.size() || visible_of_structure[*p] == kHidden) return std::nullopt;
    return visible_of_structure[*p];
  }
  bool is_folded(BlockId id) const { return !folded.empty() && folded.contains(id); }
  // The next structure position after `position` that is visible (folded
  // ranges skipped); the block count when none follows.
  std::size_t next_visible(const StructureIndex& structure, std::size_t position) const;
  std::optional<VisibleRepresentative> visible_representative(const StructureIndex& structure, BlockId id) const;
};

}  // namespace tovrel::runtime
