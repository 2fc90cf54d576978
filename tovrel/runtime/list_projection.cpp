#include "tovrel/runtime/list_projection.h"

#include <utility>

#include "platform/base/saturating.h"

namespace tovrel::runtime {

namespace {
// The kind tags of the list-like kinds (the model's tag table).
constexpr std::uint16_t kCalloutTag = 4, kTodoTag = 5, kBulletTag = 6, kNumberedTag = 7, kToggleTag = 8;
}  // namespace

ListProjectionCache build_list_projection(const StructureIndex& s) {
  ListProjectionCache cache;
  rebuild_list_projection(s, cache);
  return cache;
}

namespace {

// The marker a kind tag stands for. Kinds decoded from tags carry their
// default parameters: the Note callout variant and an unchecked to-do.
std::pair<ListMarker::Tag, std::uint8_t> marker_of_tag(std::uint16_t tag) {
  if (heading_level_of_tag(tag) != 0) return {ListMarker::Tag::Heading, 0};
  switch (tag) {
    case kCalloutTag: return {ListMarker::Tag::Callout, static_cast<std::uint8_t>(core::CalloutVariant::Note)};
    case kTodoTag: return {ListMarker::Tag::Todo, 0};
    case kBulletTag: return {ListMarker::Tag::Bullet, 0};
    case kNumberedTag: return {ListMarker::Tag::Number, 0};
    case kToggleTag: return {ListMarker::Tag::Toggle, 0};
    default: return {ListMarker::Tag::None, 0};
  }
}

// The entry of block i. `counters` holds, per depth up to the previous
// block's, the number of the last numbered block at that depth in the current
// run (0 when the run was broken); it is brought to block i's state.
ListProjectionEntry entry_at(const StructureIndex& s, std::size_t i, std::vector<std::uint64_t>& counters) {
  const std::size_t n = s.depths.size();
  const std::uint64_t d = s.depths[i];
  const std::uint16_t tag = s.kind_tags[i];
  if (counters.size() != d + 1) counters.resize(d + 1, 0);
  std::optional<std::uint64_t> ordinal;
  if (tag == kNumberedTag) {
    counters[d] = platform::base::saturating_add<std::uint64_t>(counters[d], 1);
    ordinal = counters[d];
  } else {
    counters[d] = 0;
  }
  const auto [marker, detail] = marker_of_tag(tag);
  const bool has_children = i + 1 < n && s.depths[i + 1] > d;
  return ListProjectionEntry(ordinal, s.depths[i], marker, detail, has_children);
}

// The counters after the entries before `end`, read back from the entries:
// the counter of depth k is set by the last block of depth at most k, and
// only when its depth is k and it is numbered.
std::vector<std::uint64_t> counters_before(const std::vector<ListProjectionEntry>& entries, std::size_t end) {
  std::vector<std::uint64_t> counters;
  if (end == 0) return counters;
  const std::uint64_t top = entries[end - 1].depth();
  counters.assign(top + 1, 0);
  std::uint64_t open = top + 1;  // depths 0 .. open-1 are still to be set
  for (std::size_t j = end; j-- > 0 && open > 0;) {
    const std::uint64_t d = entries[j].depth();
    if (d >= open) continue;
    counters[d] = entries[j].ordinal().value_or(0);
    open = d;
  }
  return counters;
}

}  // namespace

void rebuild_list_projection(const StructureIndex& s, ListProjectionCache& cache) {
  cache.structure_version = s.structure_version;
  const std::size_t n = s.len();
  cache.entries.resize(n);
  ListProjectionEntry* out = cache.entries.data();
  std::vector<std::uint64_t> counters;
  counters.reserve(64);
  for (std::size_t i = 0; i < n; ++i) out[i] = entry_at(s, i, counters);
}

void update_list_projection(const StructureIndex& s, ListProjectionCache& cache,
                            std::span<const SpliceRegion> regions) {
  cache.structure_version = s.structure_version;
  auto& entries = cache.entries;
  const std::size_t n = s.len();
  // The counters after each region's old end, read before the entries move:
  // numbering after a region only needs redoing at the depths where the new
  // counters differ from these.
  std::vector<std::vector<std::uint64_t>> old_after(regions.size());
  for (std::size_t k = 0; k < regions.size(); ++k) old_after[k] = counters_before(entries, regions[k].old_end);
  splice_column(entries, regions, n);

  std::vector<std::uint64_t> counters;
  bool carried = false;  // counters hold the state before the region's start
  std::vector<char> differs;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const std::size_t start = regions[k].new_start, end = regions[k].new_end;
    if (!carried) counters = counters_before(entries, start);
    if (start > 0 && start - 1 < n) {
      entries[start - 1].set_has_children(start < n && s.depths[start] > s.depths[start - 1]);
    }
    for (std::size_t i = start; i < end; ++i) entries[i] = entry_at(s, i, counters);
    // The unchanged blocks after the region: a depth whose counter differs
    // from the old one stays different until a block at that depth settles
    // it or a shallower block ends it, so renumbering stops once none differ.
    const auto& before = old_after[k];
    differs.assign(std::max(counters.size(), before.size()), 0);
    std::size_t open = 0;
    for (std::size_t d = 0; d < differs.size(); ++d) {
      const std::uint64_t a = d < counters.size() ? counters[d] : 0, b = d < before.size() ? before[d] : 0;
      if (a != b) differs[d] = 1, ++open;
    }
    const std::size_t stop = k + 1 < regions.size() ? regions[k + 1].new_start : n;
    std::size_t i = end;
    for (; i < stop && open > 0; ++i) {
      const std::size_t d = s.depths[i];
      for (std::size_t l = d + 1; l < differs.size(); ++l) open -= static_cast<std::size_t>(differs[l]);
      differs.resize(d + 1, 0);
      const auto old_ordinal = entries[i].ordinal();
      entries[i] = entry_at(s, i, counters);
      if (differs[d] && entries[i].ordinal() == old_ordinal) differs[d] = 0, --open;
    }
    carried = i == stop && open > 0;
  }
}

}  // namespace tovrel::runtime
