// The structure part's own steps: installing, renumbering and re-deriving the
// visible index from the block tree.
#include "tovrel/runtime/structure_state.h"

#include "platform/base/saturating.h"

namespace tovrel::runtime {

void StructureState::install(StructureIndex index, ListProjectionCache lists, VisibleIndex visible) {
  index_ = std::move(index);
  lists_ = std::move(lists);
  visible_ = std::move(visible);
  folded_blocks_ = visible_.folded;
}

void StructureState::rebuild_visible() {
  visible_.rebuild_from(index_);
  folded_blocks_ = visible_.folded;
}

VisibleIndex::Update StructureState::update_from(std::span<const SpliceRegion> regions) {
  update_list_projection(index_, lists_, regions);
  auto update = visible_.update_from(index_, regions);
  // The folded set is the visible index's (a copy, as a rebuild leaves it).
  if (update.folded_changed || folded_blocks_.size() != visible_.folded.size()) folded_blocks_ = visible_.folded;
  return update;
}

bool StructureState::set_folded_flag(std::size_t position, bool folded) {
  std::uint32_t& flags = index_.flags[position];
  const std::uint32_t next = folded ? (flags | core::kBlockFlagFolded) : (flags & ~core::kBlockFlagFolded);
  if (next == flags) return false;
  flags = next;
  return true;
}

void StructureState::restore_slot(std::size_t position, const BlockSlot& slot) {
  index_.kind_tags[position] = slot.kind_tag;
  index_.flags[position] = slot.flags;
  index_.layout_metas[position] = slot.meta;
}

void StructureState::retype_block(std::size_t position, std::uint16_t kind_tag, bool can_fold, double estimated_height,
                                  bool bump_layout_version) {
  index_.kind_tags[position] = kind_tag;
  if (!can_fold) index_.flags[position] &= ~core::kBlockFlagFolded;
  auto& meta = index_.layout_metas[position];
  meta.estimated_height = estimated_height;
  meta.measured_height.reset();
  meta.dirty = true;
  if (bump_layout_version) meta.layout_version = platform::base::saturating_add<std::uint64_t>(meta.layout_version, 1);
}

}  // namespace tovrel::runtime
