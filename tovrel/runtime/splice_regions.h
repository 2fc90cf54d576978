// tovrel/runtime/splice_regions.h — a run of splices as disjoint changed regions.
//
// Splices are applied one after the other, each counted in the structure the
// previous one left. The derived columns want the net effect instead: the
// stretches of the old column that were replaced, in ascending order, each
// with the stretch of the new column that replaces it. Everything between two
// regions is unchanged and only moved by the regions before it.
//
//   compose_splices({{5, 1, 0}, {20, 0, 1}}, 30)
//     → [old 5..6 → new 5..5], [old 21..21 → new 20..21]
//   splice_column(column, regions, 30)   // moves the unchanged stretches; the
//                                        // caller fills each region's new part
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tovrel/runtime/structure_splice.h"

namespace tovrel::runtime {

struct SpliceRegion {
  std::size_t old_start = 0;
  std::size_t old_end = 0;
  std::size_t new_start = 0;
  std::size_t new_end = 0;
  // How far the unchanged stretch after this region moved.
  std::ptrdiff_t shift() const {
    return static_cast<std::ptrdiff_t>(new_end) - static_cast<std::ptrdiff_t>(old_end);
  }
  friend bool operator==(const SpliceRegion&, const SpliceRegion&) = default;
};

// Beyond this many splices, composing them costs more than rebuilding.
inline constexpr std::size_t kMaxIncrementalSplices = 64;

// The regions of `splices` applied to a column that has `new_len` entries once
// all of them are applied. None when a splice reaches past the column it
// applies to (the splices do not describe a structure of `new_len` entries).
std::optional<std::vector<SpliceRegion>> compose_splices(std::span<const StructureSplice> splices,
                                                         std::size_t new_len);

// Rearranges `column` (the old column the regions were composed against) into
// `new_len` entries: every unchanged stretch lands at its new place, each
// region's new part is left for the caller to fill. Unchanged stretches that
// move left are moved first, front to back, then those that move right, back
// to front, so no stretch is overwritten before it moved.
template <class T, class Alloc>
void splice_column(std::vector<T, Alloc>& column, std::span<const SpliceRegion> regions, std::size_t new_len) {
  const std::size_t old_len = column.size();
  if (new_len > old_len) column.resize(new_len);
  auto stretch = [&](std::size_t k, std::size_t& from, std::size_t& to, std::size_t& dest) {
    from = regions[k].old_end;
    to = k + 1 < regions.size() ? regions[k + 1].old_start : old_len;
    dest = regions[k].new_end;
  };
  for (std::size_t k = 0; k < regions.size(); ++k) {
    std::size_t from, to, dest;
    stretch(k, from, to, dest);
    if (dest < from && from < to) std::copy(column.begin() + from, column.begin() + to, column.begin() + dest);
  }
  for (std::size_t k = regions.size(); k-- > 0;) {
    std::size_t from, to, dest;
    stretch(k, from, to, dest);
    if (dest > from && from < to) {
      std::copy_backward(column.begin() + from, column.begin() + to, column.begin() + dest + (to - from));
    }
  }
  if (new_len < old_len) column.resize(new_len);
}

}  // namespace tovrel::runtime
