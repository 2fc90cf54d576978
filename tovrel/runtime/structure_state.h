// tovrel/runtime/structure_state.h — the block tree and what is derived from it alone.
//
// The structure index (every block, always whole), the visible index that
// folding leaves, the list numbering and the folded blocks. Owned by
// DocumentRuntime; the transaction path edits the index in place through a
// StructureEditor and then updates the derived indexes from its splices.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>

#include "platform/base/saturating.h"
#include "tovrel/runtime/list_projection.h"
#include "tovrel/runtime/structure_index.h"
#include "tovrel/runtime/visible_index.h"

namespace tovrel::runtime {

class StructureState {
 public:
  const StructureIndex& index() const { return index_; }
  const VisibleIndex& visible() const { return visible_; }
  const ListProjectionCache& lists() const { return lists_; }
  const std::unordered_set<BlockId>& folded_blocks() const { return folded_blocks_; }

  // ---- building and rebuilding (structure_state.cpp) ----
  // Installs a freshly built index with its numbering and visible index.
  void install(StructureIndex index, ListProjectionCache lists, VisibleIndex visible);
  // Renumbers the lists from scratch, reusing the buffers.
  void rebuild_lists() { rebuild_list_projection(index_, lists_); }
  // The visible index from scratch (after a fold): the folded set follows it.
  void rebuild_visible();
  // Numbering and the visible index after `regions` changed the index (already
  // edited), only where they reach; answers the visible regions that changed.
  VisibleIndex::Update update_from(std::span<const SpliceRegion> regions);
  // Sets or clears the folded flag of the block at `position`; answers whether
  // it changed (the visible index is rebuilt by the caller).
  bool set_folded_flag(std::size_t position, bool folded);
  // Records a measured height in the block's layout record (its layout
  // version goes up).
  void set_measured_height(std::size_t position, double height) {
    auto& meta = index_.layout_metas[position];
    meta.measured_height = height;
    meta.dirty = false;
    meta.layout_version = platform::base::saturating_add<std::uint64_t>(meta.layout_version, 1);
  }

  // One block's columns as an in-place kind change saves and restores them.
  struct BlockSlot {
    std::uint16_t kind_tag = 0;
    std::uint32_t flags = 0;
    core::BlockLayoutMeta meta;
  };
  BlockSlot slot(std::size_t position) const {
    return {index_.kind_tags[position], index_.flags[position], index_.layout_metas[position]};
  }
  void restore_slot(std::size_t position, const BlockSlot& slot);
  // Gives the block at `position` a new kind in place (outside the
  // transaction path): kinds that cannot fold lose the folded flag, the
  // layout record takes the new estimate and is measured again.
  void retype_block(std::size_t position, std::uint16_t kind_tag, bool can_fold, double estimated_height,
                    bool bump_layout_version);
  // A journaled text edit changed the block's layout: marked dirty, its layout
  // version bumped when it still is `expected` (always when none).
  void mark_layout_dirty(std::size_t position, std::optional<std::uint64_t> expected) {
    auto& meta = index_.layout_metas[position];
    if (!expected || meta.layout_version == *expected) {
      meta.layout_version = platform::base::saturating_add<std::uint64_t>(meta.layout_version, 1);
    }
    meta.dirty = true;
  }
  // A content-only transaction writes back the layout record it staged.
  void set_layout_meta(std::size_t position, const core::BlockLayoutMeta& meta) {
    index_.layout_metas[position] = meta;
  }
  void set_layout_version(std::size_t position, std::uint64_t version) {
    index_.layout_metas[position].layout_version = version;
  }

  // The index as the transaction path edits it in place: a StructureEditor
  // with its rollback journal, then update_from with the splices. Outside
  // that path the index changes only through the named methods above.
  StructureIndex& edit_index() { return index_; }

 private:
  StructureIndex index_;
  VisibleIndex visible_;
  ListProjectionCache lists_;
  std::unordered_set<BlockId> folded_blocks_;
};

}  // namespace tovrel::runtime
