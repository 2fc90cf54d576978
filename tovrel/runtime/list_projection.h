// tovrel/runtime/list_projection.h — list numbers and block markers.
//
// Numbered lists are not stored with their numbers: a NumberedList block's
// number follows from its neighbours. One entry per block, in document order,
// built from depths and kind tags alone.
//
//   depths 0, 1, 1, 0, 1 all numbered → ordinals 1, 1, 2, 2, 1
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovrel/runtime/splice_regions.h"
#include "tovrel/runtime/structure_index.h"

namespace tovrel::runtime {

struct ListMarker {
  enum class Tag : std::uint8_t { None, Bullet, Number, Todo, Callout, Heading, Toggle };
  Tag tag = Tag::None;
  std::uint64_t value = 0;  // Bullet: depth; Number: ordinal
  std::uint8_t detail = 0;  // Todo: checked; Callout: variant; Heading/Toggle: 0
  friend bool operator==(const ListMarker&, const ListMarker&) = default;
};

// Packed into 16 bytes: the cache is rebuilt for every block after each
// structural change, and at 100,000 blocks its size is what that rebuild
// costs. The second ordinal and depth are equal to the first when built and
// nothing changes them afterwards; an ordinal is never 0 (numbering starts at
// 1 and saturates), so 0 stands for none; Bullet and Number markers carry the
// depth and the ordinal, which are read from the entry itself.
class ListProjectionEntry {
 public:
  ListProjectionEntry() = default;
  ListProjectionEntry(std::optional<std::uint64_t> ordinal, std::uint16_t depth, ListMarker::Tag marker_tag,
                      std::uint8_t marker_detail, bool has_children)
      : ordinal_(ordinal.value_or(0)), depth_(depth), marker_tag_(marker_tag), marker_detail_(marker_detail),
        has_children_(has_children) {}

  std::optional<std::uint64_t> ordinal() const {
    return ordinal_ == 0 ? std::nullopt : std::optional<std::uint64_t>(ordinal_);
  }
  std::uint64_t depth() const { return depth_; }
  std::optional<std::uint64_t> ordinal_copy() const { return ordinal(); }
  std::uint64_t depth_copy() const { return depth_; }
  ListMarker marker() const {
    std::uint64_t value = 0;
    if (marker_tag_ == ListMarker::Tag::Bullet) value = depth_;
    if (marker_tag_ == ListMarker::Tag::Number) value = ordinal_;
    return {marker_tag_, value, marker_detail_};
  }
  bool has_children() const { return has_children_; }
  // Whether the next block is deeper changes when blocks after this one do.
  void set_has_children(bool has_children) { has_children_ = has_children; }
  bool extra() const { return extra_; }
  friend bool operator==(const ListProjectionEntry&, const ListProjectionEntry&) = default;

 private:
  std::uint64_t ordinal_ = 0;
  std::uint16_t depth_ = 0;
  ListMarker::Tag marker_tag_ = ListMarker::Tag::None;
  std::uint8_t marker_detail_ = 0;
  bool has_children_ = false;
  bool extra_ = false;
};
static_assert(sizeof(ListProjectionEntry) == 16);

struct ListProjectionCache {
  std::vector<ListProjectionEntry> entries;
  std::uint64_t structure_version = 0;
};

ListProjectionCache build_list_projection(const StructureIndex& structure);
// The same into an existing cache, reusing its buffer (numbering depends on
// depths and kind tags only, so a fold never needs it).
void rebuild_list_projection(const StructureIndex& structure, ListProjectionCache& cache);
// The same result for a cache built before `regions` changed the structure:
// the regions are renumbered, and after each one only the blocks whose
// numbering it changed (up to where the old and new numbering agree again).
void update_list_projection(const StructureIndex& structure, ListProjectionCache& cache,
                            std::span<const SpliceRegion> regions);

}  // namespace tovrel::runtime
