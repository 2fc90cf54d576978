// Rebuilding what derives from the structure after it changed (a fold, an
// insertion): visible index, list numbering, height index and pages, from
// scratch or from the splices that changed the structure.
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/splice_regions.h"

namespace tovrel::runtime {

// Every step rebuilds into the buffers of the previous state: a rebuild of a
// 100,000-block document otherwise spends most of its time faulting in fresh
// multi-megabyte columns.
std::expected<void, std::string> DocumentRuntime::rebuild_derived_indexes() {
  rebuild_list_projection(structure_index, list_projection);
  return rebuild_visibility();
}

// Each step edits the state the previous structure left, and only where the
// splices reach; a state that does not describe a structure of the old length
// (a rebuild that failed half-way) is rebuilt instead.
std::expected<void, std::string> DocumentRuntime::update_derived_indexes(std::span<const StructureSplice> splices) {
  if (splices.size() + stale_layout_blocks.size() > kMaxIncrementalSplices) return rebuild_derived_indexes();
  // Blocks whose layout records the height index has not followed are read
  // again: an in-place change after the splices, where they are now.
  std::vector<StructureSplice> all(splices.begin(), splices.end());
  for (BlockId id : stale_layout_blocks) {
    if (auto p = structure_index.position_of(id)) all.push_back({*p, 1, 1});
  }
  auto regions = compose_splices(all, structure_index.len());
  if (!regions) return rebuild_derived_indexes();
  const auto old_len = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(structure_index.len()) -
                                                (regions->empty() ? 0 : regions->back().shift()));
  const auto& pages = page_layout.pages();
  const std::uint64_t covered = pages.empty() ? 0 : pages.back().block_start_index + pages.back().block_count;
  const std::size_t visible = visible_index.count();
  if (list_projection.entries.size() != old_len || visible_index.visible_of_structure.size() != old_len ||
      visible_index.structure_positions.size() != visible || height_index.len() != visible || covered != visible) {
    return rebuild_derived_indexes();
  }

  update_list_projection(structure_index, list_projection, *regions);
  const auto update = visible_index.update_from(structure_index, *regions);
  // The runtime's folded set is the visible index's (a copy, as a rebuild leaves it).
  if (update.folded_changed || folded_blocks.size() != visible_index.folded.size()) {
    folded_blocks = visible_index.folded;
  }
  auto change = height_index.splice_from_positions(structure_index.layout_metas, visible_index.structure_positions,
                                                   update.visible_regions);
  // A refused height: the rebuild refuses it the same way and leaves what a
  // refused rebuild leaves.
  if (!change) return rebuild_derived_indexes();
  if (auto ok = page_layout.rebuild_from(height_index, PagePolicy::stored_document(), *change); !ok) {
    return std::unexpected(display(ok.error()));
  }
  stale_layout_blocks.clear();
  return install_page_layout();
}

void DocumentRuntime::note_stale_layout(BlockId id) {
  // Past the splice limit an update rebuilds everything anyway; a typing
  // burst notes the same block over and over.
  if (stale_layout_blocks.size() > kMaxIncrementalSplices) return;
  if (!stale_layout_blocks.empty() && stale_layout_blocks.back() == id) return;
  stale_layout_blocks.push_back(id);
}

std::expected<void, std::string> DocumentRuntime::rebuild_visibility() {
  visible_index.rebuild_from(structure_index);
  folded_blocks = visible_index.folded;
  return rebuild_page_layout();
}

std::expected<void, std::string> DocumentRuntime::set_block_folded(BlockId id, bool folded) {
  auto p = structure_index.position_of(id);
  if (!p) return std::unexpected(display(scroll_target_error::UnknownBlock{id}));
  std::uint32_t& flags = structure_index.flags[*p];
  const std::uint32_t next = folded ? (flags | core::kBlockFlagFolded) : (flags & ~core::kBlockFlagFolded);
  if (next == flags) return {};
  flags = next;
  index_dirty = true;
  // Folding changes what is visible, never the numbering.
  return rebuild_visibility();
}

}  // namespace tovrel::runtime
