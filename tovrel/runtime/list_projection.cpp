#include "tovrel/runtime/list_projection.h"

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

void rebuild_list_projection(const StructureIndex& s, ListProjectionCache& cache) {
  cache.structure_version = s.structure_version;
  const std::size_t n = s.len();
  cache.entries.resize(n);
  const std::uint16_t* depths = s.depths.data();
  const std::uint16_t* tags = s.kind_tags.data();
  ListProjectionEntry* out = cache.entries.data();
  std::vector<std::uint64_t> counters;
  counters.reserve(64);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t d = depths[i];
    const std::uint16_t tag = tags[i];
    if (counters.size() != d + 1) counters.resize(d + 1, 0);
    std::optional<std::uint64_t> ordinal;
    if (tag == kNumberedTag) {
      counters[d] = platform::base::saturating_add<std::uint64_t>(counters[d], 1);
      ordinal = counters[d];
    } else {
      counters[d] = 0;
    }
    // Kinds decoded from tags carry their default parameters: the Note
    // callout variant and an unchecked to-do.
    ListMarker::Tag marker = ListMarker::Tag::None;
    std::uint8_t detail = 0;
    if (heading_level_of_tag(tag) != 0) {
      marker = ListMarker::Tag::Heading;
    } else if (tag == kCalloutTag) {
      marker = ListMarker::Tag::Callout;
      detail = static_cast<std::uint8_t>(core::CalloutVariant::Note);
    } else if (tag == kTodoTag) {
      marker = ListMarker::Tag::Todo;
    } else if (tag == kBulletTag) {
      marker = ListMarker::Tag::Bullet;
    } else if (tag == kNumberedTag) {
      marker = ListMarker::Tag::Number;
    } else if (tag == kToggleTag) {
      marker = ListMarker::Tag::Toggle;
    }
    const bool has_children = i + 1 < n && depths[i + 1] > d;
    out[i] = ListProjectionEntry(ordinal, depths[i], marker, detail, has_children);
  }
}

}  // namespace tovrel::runtime
