#include "tovrel/runtime/structure_index.h"

#include <optional>

#include "platform/base/format.h"

namespace tovrel::runtime {

std::string StructureIndexError::debug() const {
  if (kind == Kind::DuplicateBlockId) return fmt::format("DuplicateBlockId({})", record_id);
  return fmt::format("LayoutMetaBlockIdMismatch {{ record_id: {}, meta_block_id: {} }}", record_id, meta_block_id);
}

namespace {

// The columns of `records`, without the position map.
StructureIndex columns_of(const std::vector<core::BlockIndexRecord>& records) {
  StructureIndex idx;
  const std::size_t n = records.size();
  idx.ids.resize(n);
  idx.parents.resize(n);
  idx.depths.resize(n);
  idx.kind_tags.resize(n);
  idx.flags.resize(n);
  idx.layout_metas.resize(n);
  for (std::size_t i = 0; i < n; ++i) idx.set_record(i, records[i]);
  return idx;
}

}  // namespace

std::expected<StructureIndex, StructureIndexError> build_structure_index(
    std::uint64_t document_id, const std::vector<core::BlockIndexRecord>& records, std::uint64_t structure_version) {
  StructureIndex idx = columns_of(records);
  idx.positions.reserve(idx.ids.size());
  for (std::size_t i = 0; i < idx.ids.size(); ++i) {
    const BlockId id = idx.ids[i];
    if (!idx.positions.emplace(id, i).second) {
      return std::unexpected(StructureIndexError{StructureIndexError::Kind::DuplicateBlockId, id, 0});
    }
    if (idx.layout_metas[i].block_id != id) {
      return std::unexpected(
          StructureIndexError{StructureIndexError::Kind::LayoutMetaBlockIdMismatch, id, idx.layout_metas[i].block_id});
    }
  }
  idx.document_id = document_id;
  idx.structure_version = structure_version;
  return idx;
}

void restore_positions(StructureIndex& index) {
  index.positions.clear();
  index.positions.reserve(index.ids.size());
  for (std::size_t i = 0; i < index.ids.size(); ++i) index.positions.emplace(index.ids[i], i);
}

std::expected<StructureIndex, StructureIndexError> rebuild_structure_index(
    StructureIndex& previous, std::uint64_t document_id, const std::vector<core::BlockIndexRecord>& records,
    std::uint64_t structure_version) {
  StructureIndex idx = columns_of(records);
  const std::size_t n = records.size();
  // The stretch that differs: the common head and tail keep their entries
  // (the tail shifted by the change of length).
  const std::size_t m = previous.len();
  std::size_t head = 0;
  while (head < n && head < m && idx.ids[head] == previous.ids[head]) ++head;
  std::size_t tail = 0;
  while (tail < n - head && tail < m - head && idx.ids[n - 1 - tail] == previous.ids[m - 1 - tail]) ++tail;
  auto positions = std::move(previous.positions);
  previous.positions = {};
  using Node = std::unordered_map<BlockId, std::size_t>::node_type;
  std::vector<Node> spare;
  spare.reserve(m - tail - head);
  for (std::size_t i = head; i < m - tail; ++i) {
    if (auto node = positions.extract(previous.ids[i])) spare.push_back(std::move(node));
  }
  std::optional<StructureIndexError> refused;
  for (std::size_t i = head; i < n - tail && !refused; ++i) {
    bool inserted = false;
    if (!spare.empty()) {
      Node node = std::move(spare.back());
      spare.pop_back();
      node.key() = idx.ids[i];
      node.mapped() = i;
      inserted = positions.insert(std::move(node)).inserted;
    } else {
      inserted = positions.emplace(idx.ids[i], i).second;
    }
    if (!inserted) refused = StructureIndexError{StructureIndexError::Kind::DuplicateBlockId, idx.ids[i], 0};
  }
  for (std::size_t i = 0; i < n && !refused; ++i) {
    if (idx.layout_metas[i].block_id != idx.ids[i]) {
      refused = StructureIndexError{StructureIndexError::Kind::LayoutMetaBlockIdMismatch, idx.ids[i],
                                    idx.layout_metas[i].block_id};
      break;
    }
  }
  if (refused) {
    restore_positions(previous);
    return std::unexpected(*refused);
  }
  if (n != m) {
    for (std::size_t i = n - tail; i < n; ++i) positions.find(idx.ids[i])->second = i;
  }
  idx.positions = std::move(positions);
  idx.document_id = document_id;
  idx.structure_version = structure_version;
  return idx;
}

std::vector<core::BlockIndexRecord> StructureIndex::index_records() const {
  std::vector<core::BlockIndexRecord> out;
  out.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) out.push_back(record(i));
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
