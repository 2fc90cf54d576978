// Rebuilding what derives from the structure after it changed (a fold, an
// insertion): visible index, list numbering, height index and pages, from
// scratch or from the splices that changed the structure.
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/splice_regions.h"

namespace tovrel::runtime {

// Every step rebuilds into the buffers of the previous state: a rebuild of a
// 100,000-block document otherwise spends most of its time faulting in fresh
// multi-megabyte columns.
std::expected<void, RuntimeError> DocumentRuntime::rebuild_derived_indexes() {
  structure_.rebuild_lists();
  return rebuild_visibility();
}

// Each step edits the state the previous structure left, and only where the
// splices reach; a state that does not describe a structure of the old length
// (a rebuild that failed half-way) is rebuilt instead.
std::expected<void, RuntimeError> DocumentRuntime::update_derived_indexes(std::span<const StructureSplice> splices) {
  if (splices.size() + layout_.stale_blocks().size() > kMaxIncrementalSplices) return rebuild_derived_indexes();
  // Blocks whose layout records the height index has not followed are read
  // again: an in-place change after the splices, where they are now.
  std::vector<StructureSplice> all(splices.begin(), splices.end());
  for (BlockId id : layout_.stale_blocks()) {
    if (auto p = structure_.index().position_of(id)) all.push_back({*p, 1, 1});
  }
  auto regions = compose_splices(all, structure_.index().len());
  if (!regions) return rebuild_derived_indexes();
  const auto old_len = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(structure_.index().len()) -
                                                (regions->empty() ? 0 : regions->back().shift()));
  const auto& pages = layout_.pages().pages();
  const std::uint64_t covered = pages.empty() ? 0 : pages.back().block_start_index + pages.back().block_count;
  const std::size_t visible = structure_.visible().count();
  if (structure_.lists().entries.size() != old_len || structure_.visible().visible_of_structure.size() != old_len ||
      structure_.visible().structure_positions.size() != visible || layout_.heights().len() != visible ||
      covered != visible) {
    return rebuild_derived_indexes();
  }

  const auto update = structure_.update_from(*regions);
  auto updated =
      layout_.update(structure_.index().layout_metas, structure_.visible().structure_positions, update.visible_regions);
  if (!updated) return std::unexpected(updated.error());
  // A refused height: the rebuild refuses it the same way and leaves what a
  // refused rebuild leaves.
  if (!*updated) return rebuild_derived_indexes();
  return install_page_layout();
}

void DocumentRuntime::note_stale_layout(BlockId id) { layout_.note_stale(id); }

std::expected<void, RuntimeError> DocumentRuntime::rebuild_visibility() {
  structure_.rebuild_visible();
  return rebuild_page_layout();
}

std::expected<void, RuntimeError> DocumentRuntime::set_block_folded(BlockId id, bool folded) {
  auto p = structure_.index().position_of(id);
  if (!p) return std::unexpected(runtime_error::Scroll{scroll_target_error::UnknownBlock{id}});
  if (!structure_.set_folded_flag(*p, folded)) return {};
  data_.mark_index_dirty();
  // Folding changes what is visible, never the numbering.
  return rebuild_visibility();
}

}  // namespace tovrel::runtime
