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

namespace {

// One stretch of the structure walked again: from a block that was visible
// before the regions (the walk up to it is unchanged) to the first block after
// them that the old walk visited too (from there the walks agree).
struct WalkedStretch {
  SpliceRegion structure;    // structure positions
  std::size_t old_visible_start = 0, old_visible_end = 0;
  std::size_t visited_start = 0, visited_end = 0;  // in the visited list
};

}  // namespace

VisibleIndex::Update VisibleIndex::update_from(const StructureIndex& s, std::span<const SpliceRegion> regions) {
  const std::size_t n = s.len();
  const bool had_folds = !folded.empty();
  Update out;
  // A folded block can only have gone (or changed) where blocks were removed.
  const bool removed_any =
      std::any_of(regions.begin(), regions.end(), [](const SpliceRegion& r) { return r.old_end > r.old_start; });
  if (had_folds && removed_any) {
    out.folded_changed = std::erase_if(folded, [&](BlockId id) {
                           auto p = s.position_of(id);
                           return !p || !(s.flags[*p] & core::kBlockFlagFolded);
                         }) > 0;
  }
  for (const auto& r : regions) {
    for (std::size_t i = r.new_start; i < r.new_end; ++i) {
      if (s.flags[i] & core::kBlockFlagFolded) out.folded_changed |= folded.insert(s.ids[i]).second;
    }
  }
  structure_version = s.structure_version;
  visibility_version = 0;

  if (!had_folds && folded.empty()) {
    // Every block visible before and after: the regions are the visible change.
    splice_column(ids, regions, n);
    for (const auto& r : regions) {
      std::copy(s.ids.begin() + r.new_start, s.ids.begin() + r.new_end, ids.begin() + r.new_start);
    }
    const std::size_t old_len = structure_positions.size();
    structure_positions.resize(n);
    visible_of_structure.resize(n);
    for (std::size_t i = old_len; i < n; ++i) {
      structure_positions[i] = i;
      visible_of_structure[i] = static_cast<std::uint32_t>(i);
    }
    out.visible_regions.assign(regions.begin(), regions.end());
    return out;
  }

  const std::size_t old_len = visible_of_structure.size();
  const std::size_t old_count = ids.size();
  std::vector<WalkedStretch> stretches;
  std::vector<std::size_t> visited;
  std::size_t k = 0;
  while (k < regions.size()) {
    // Start at the last block before the region that the old walk visited:
    // every fold jump before it landed at or before it, reading only blocks
    // the regions left alone. Position 0 is always visited.
    WalkedStretch w;
    const std::size_t v = static_cast<std::size_t>(
        std::lower_bound(structure_positions.begin(), structure_positions.end(), regions[k].old_start) -
        structure_positions.begin());
    if (v > 0) {
      w.old_visible_start = v - 1;
      w.structure.old_start = structure_positions[v - 1];
      w.structure.new_start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(w.structure.old_start) +
                                                       (k > 0 ? regions[k - 1].shift() : 0));
    }
    w.visited_start = visited.size();
    const std::size_t first_region = k;
    bool synced = false;
    std::size_t p = w.structure.new_start;
    while (p < n) {
      while (k < regions.size() && regions[k].new_end <= p) ++k;
      // Past a region, in an unchanged stretch, at a block the old walk
      // visited: from here to the next region the walks agree.
      if (k > first_region && (k == regions.size() || p < regions[k].new_start)) {
        const auto o = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) - regions[k - 1].shift());
        if (visible_of_structure[o] != kHidden) {
          w.structure.old_end = o;
          w.structure.new_end = p;
          w.old_visible_end = visible_of_structure[o];
          synced = true;
          break;
        }
      }
      visited.push_back(p);
      std::size_t next = p + 1;
      if (s.flags[p] & core::kBlockFlagFolded) next = std::max(next, fold_range_end(s, p));
      p = next;
    }
    if (!synced) {
      w.structure.old_end = old_len;
      w.structure.new_end = n;
      w.old_visible_end = old_count;
    }
    w.visited_end = visited.size();
    stretches.push_back(w);
    if (!synced) break;
  }

  auto& visible_regions = out.visible_regions;
  std::vector<SpliceRegion> structure_regions;
  std::ptrdiff_t visible_shift = 0;
  for (const auto& w : stretches) {
    const auto start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(w.old_visible_start) + visible_shift);
    const std::size_t end = start + (w.visited_end - w.visited_start);
    visible_regions.push_back({w.old_visible_start, w.old_visible_end, start, end});
    structure_regions.push_back(w.structure);
    visible_shift = visible_regions.back().shift();
  }
  const auto count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old_count) + visible_shift);

  // By structure position: unchanged stretches keep their visibility, their
  // visible positions moved by the visible change before them.
  splice_column(visible_of_structure, structure_regions, n);
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    const std::size_t first = structure_regions[j].new_end;
    const std::size_t last = j + 1 < stretches.size() ? structure_regions[j + 1].new_start : n;
    const std::ptrdiff_t shift = visible_regions[j].shift();
    if (shift == 0) continue;
    const auto add = static_cast<std::uint32_t>(shift);  // modulo 2^32, as the positions are
    std::uint32_t* v = visible_of_structure.data();
    for (std::size_t i = first; i < last; ++i) v[i] += v[i] == kHidden ? 0 : add;
  }
  // By visible position: unchanged stretches moved in the structure.
  splice_column(ids, visible_regions, count);
  splice_column(structure_positions, visible_regions, count);
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    const std::size_t first = visible_regions[j].new_end;
    const std::size_t last = j + 1 < stretches.size() ? visible_regions[j + 1].new_start : count;
    const std::ptrdiff_t shift = structure_regions[j].shift();
    if (shift == 0) continue;
    for (std::size_t i = first; i < last; ++i) {
      structure_positions[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(structure_positions[i]) + shift);
    }
  }
  // The walked stretches themselves.
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    const auto& w = stretches[j];
    std::fill(visible_of_structure.begin() + w.structure.new_start, visible_of_structure.begin() + w.structure.new_end,
              kHidden);
    std::size_t vp = visible_regions[j].new_start;
    for (std::size_t t = w.visited_start; t < w.visited_end; ++t, ++vp) {
      const std::size_t p = visited[t];
      visible_of_structure[p] = static_cast<std::uint32_t>(vp);
      ids[vp] = s.ids[p];
      structure_positions[vp] = p;
    }
  }
  return out;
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
