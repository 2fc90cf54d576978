#include "tovrel/runtime/splice_regions.h"

#include <cstdint>

namespace tovrel::runtime {

std::optional<std::vector<SpliceRegion>> compose_splices(std::span<const StructureSplice> splices,
                                                         std::size_t new_len) {
  // Counts far beyond any column are refused before they can overflow.
  constexpr std::size_t kLimit = std::size_t{1} << 48;
  if (new_len > kLimit) return std::nullopt;
  std::ptrdiff_t old_len = static_cast<std::ptrdiff_t>(new_len);
  for (const auto& s : splices) {
    if (s.position > kLimit || s.removed > kLimit || s.inserted > kLimit) return std::nullopt;
    old_len -= static_cast<std::ptrdiff_t>(s.inserted) - static_cast<std::ptrdiff_t>(s.removed);
  }
  if (old_len < 0) return std::nullopt;
  std::vector<SpliceRegion> regions;
  std::size_t len = static_cast<std::size_t>(old_len);
  for (const auto& s : splices) {
    if (s.position > len || s.removed > len - s.position) return std::nullopt;
    len = len - s.removed + s.inserted;
    if (s.removed == 0 && s.inserted == 0) continue;
    const std::size_t p = s.position, e = p + s.removed;
    // Regions i .. j-1 overlap or touch the removed stretch and merge with it.
    std::size_t i = 0;
    while (i < regions.size() && regions[i].new_end < p) ++i;
    std::size_t j = i;
    while (j < regions.size() && regions[j].new_start <= e) ++j;
    const std::ptrdiff_t before = i > 0 ? regions[i - 1].shift() : 0;
    const std::ptrdiff_t after = j > 0 ? regions[j - 1].shift() : 0;
    SpliceRegion m;
    if (j > i && regions[i].new_start <= p) {
      m.new_start = regions[i].new_start;
      m.old_start = regions[i].old_start;
    } else {
      m.new_start = p;
      m.old_start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) - before);
    }
    std::size_t end = e;
    if (j > i && regions[j - 1].new_end >= e) {
      end = regions[j - 1].new_end;
      m.old_end = regions[j - 1].old_end;
    } else {
      m.old_end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e) - after);
    }
    m.new_end = end - s.removed + s.inserted;
    for (std::size_t k = j; k < regions.size(); ++k) {
      regions[k].new_start = regions[k].new_start - s.removed + s.inserted;
      regions[k].new_end = regions[k].new_end - s.removed + s.inserted;
    }
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i), regions.begin() + static_cast<std::ptrdiff_t>(j));
    // An empty region moves nothing differently from its neighbours.
    if (m.old_start != m.old_end || m.new_start != m.new_end) {
      regions.insert(regions.begin() + static_cast<std::ptrdiff_t>(i), m);
    }
  }
  return regions;
}

}  // namespace tovrel::runtime
