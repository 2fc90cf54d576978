// Rebuilding what derives from the structure after it changed (a fold, an
// insertion): visible index, list numbering, height index and pages.
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

// Every step rebuilds into the buffers of the previous state: a rebuild of a
// 100,000-block document otherwise spends most of its time faulting in fresh
// multi-megabyte columns.
std::expected<void, std::string> DocumentRuntime::rebuild_derived_indexes() {
  rebuild_list_projection(structure_index, list_projection);
  return rebuild_visibility();
}

std::expected<void, std::string> DocumentRuntime::update_derived_indexes(std::span<const StructureSplice>) {
  return rebuild_derived_indexes();
}

std::expected<void, std::string> DocumentRuntime::rebuild_visibility() {
  visible_index.rebuild_from(structure_index);
  folded_blocks = visible_index.folded;
  return rebuild_page_layout();
}

std::expected<void, std::string> DocumentRuntime::set_block_folded(BlockId id, bool folded) {
  auto p = structure_index.position_of(id);
  if (!p) return std::unexpected(scroll_target_error_text(ScrollTargetError::unknown_block(id)));
  std::uint32_t& flags = structure_index.flags[*p];
  const std::uint32_t next = folded ? (flags | core::kBlockFlagFolded) : (flags & ~core::kBlockFlagFolded);
  if (next == flags) return {};
  flags = next;
  index_dirty = true;
  // Folding changes what is visible, never the numbering.
  return rebuild_visibility();
}

}  // namespace tovrel::runtime
