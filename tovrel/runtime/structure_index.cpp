#include "tovrel/runtime/structure_index.h"

#include "platform/base/format.h"

namespace tovrel::runtime {

std::string StructureIndexError::debug() const {
  if (kind == Kind::DuplicateBlockId) return fmt::format("DuplicateBlockId({})", record_id);
  return fmt::format("LayoutMetaBlockIdMismatch {{ record_id: {}, meta_block_id: {} }}", record_id, meta_block_id);
}

std::expected<StructureIndex, StructureIndexError> build_structure_index(std::uint64_t document_id,
                                                                         std::vector<core::BlockIndexRecord> records,
                                                                         std::uint64_t structure_version) {
  StructureIndex idx;
  const std::size_t n = records.size();
  idx.ids.reserve(n);
  idx.parents.reserve(n);
  idx.depths.reserve(n);
  idx.kind_tags.reserve(n);
  idx.flags.reserve(n);
  idx.layout_metas.reserve(n);
  idx.positions.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto& r = records[i];
    if (!idx.positions.emplace(r.id, i).second) {
      return std::unexpected(StructureIndexError{StructureIndexError::Kind::DuplicateBlockId, r.id, 0});
    }
    if (r.layout_meta.block_id != r.id) {
      return std::unexpected(
          StructureIndexError{StructureIndexError::Kind::LayoutMetaBlockIdMismatch, r.id, r.layout_meta.block_id});
    }
    idx.ids.push_back(r.id);
    idx.parents.push_back(r.parent_id);
    idx.depths.push_back(r.depth);
    idx.kind_tags.push_back(r.kind_tag);
    idx.flags.push_back(r.flags);
    idx.layout_metas.push_back(std::move(r.layout_meta));
  }
  idx.document_id = document_id;
  idx.structure_version = structure_version;
  return idx;
}

std::vector<core::BlockIndexRecord> StructureIndex::index_records() const {
  std::vector<core::BlockIndexRecord> out;
  out.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out.push_back({ids[i], parents[i], depths[i], kind_tags[i], flags[i], layout_metas[i]});
  }
  return out;
}

std::size_t fold_range_end(const StructureIndex& index, std::size_t a) {
  const std::size_t n = index.len();
  if (a >= index.depths.size()) return a;
  const std::uint16_t d = index.depths[a];
  const std::uint8_t level = a < index.kind_tags.size() ? heading_level_of_tag(index.kind_tags[a]) : 0;
  if (level != 0) {
    for (std::size_t i = a + 1; i < n; ++i) {
      if (index.depths[i] < d) return i;
      if (index.depths[i] == d) {
        const std::uint8_t l = heading_level_of_tag(index.kind_tags[i]);
        if (l != 0 && l <= level) return i;
      }
    }
    return n;
  }
  for (std::size_t i = a + 1; i < n; ++i) {
    if (index.depths[i] <= d) return i;
  }
  return std::max(a + 1, n);
}

std::optional<std::size_t> fold_range_end_of(const StructureIndex& index, BlockId id) {
  auto p = index.position_of(id);
  if (!p) return std::nullopt;
  return fold_range_end(index, *p);
}

}  // namespace tovrel::runtime
