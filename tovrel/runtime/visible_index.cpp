#include "tovrel/runtime/visible_index.h"

#include <algorithm>

namespace tovrel::runtime {

VisibleIndex VisibleIndex::rebuild(const StructureIndex& s) {
  VisibleIndex v;
  v.rebuild_from(s);
  return v;
}

void VisibleIndex::rebuild_from(const StructureIndex& s) {
  const std::size_t n = s.len();
  folded.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (s.flags[i] & core::kBlockFlagFolded) folded.insert(s.ids[i]);
  }
  ids.clear();
  structure_positions.clear();
  visible_of_structure.resize(n);
  if (folded.empty()) {
    ids.assign(s.ids.begin(), s.ids.end());
    structure_positions.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      structure_positions[i] = i;
      visible_of_structure[i] = static_cast<std::uint32_t>(i);
    }
  } else {
    std::fill(visible_of_structure.begin(), visible_of_structure.end(), kHidden);
    std::size_t p = 0;
    while (p < n) {
      visible_of_structure[p] = static_cast<std::uint32_t>(ids.size());
      ids.push_back(s.ids[p]);
      structure_positions.push_back(p);
      std::size_t h = 0;
      if (s.flags[p] & core::kBlockFlagFolded) h = fold_range_end(s, p);
      p = std::max(p + 1, h);
    }
  }
  structure_version = s.structure_version;
  visibility_version = 0;
}

std::size_t VisibleIndex::next_visible(const StructureIndex& s, std::size_t position) const {
  std::size_t next = position + 1;
  if (position < s.len() && (s.flags[position] & core::kBlockFlagFolded)) {
    next = std::max(next, fold_range_end(s, position));
  }
  return std::min(next, s.len());
}

std::optional<VisibleRepresentative> VisibleIndex::visible_representative(const StructureIndex& s, BlockId id) const {
  if (auto p = position_of(s, id)) return VisibleRepresentative{id, id, *p, false};
  auto b = s.position_of(id);
  if (!b) return std::nullopt;
  // The innermost visible folded block whose range covers b.
  std::optional<std::size_t> best;
  for (BlockId f : folded) {
    auto fv = position_of(s, f);
    auto fp = s.position_of(f);
    if (!fv || !fp || *fp >= *b) continue;
    if (*b < fold_range_end(s, *fp) && (!best || *fp > *best)) best = *fp;
  }
  if (best) return VisibleRepresentative{id, s.ids[*best], *position_of(s, s.ids[*best]), true};
  std::optional<BlockId> parent = s.parents[*b];
  while (parent) {
    if (auto pv = position_of(s, *parent)) return VisibleRepresentative{id, *parent, *pv, true};
    auto pp = s.position_of(*parent);
    if (!pp) return std::nullopt;
    parent = s.parents[*pp];
  }
  return std::nullopt;
}

}  // namespace tovrel::runtime
