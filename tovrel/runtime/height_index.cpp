#include "tovrel/runtime/height_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/base/debug_format.h"
#include "platform/base/format.h"

namespace tovrel::runtime {

namespace hie = height_index_error;

namespace {

std::string text_of(const hie::IndexOutOfBounds& e) {
  return fmt::format("block height index out of bounds: index {}, len {}", e.index, e.len);
}
std::string text_of(const hie::InvalidRange& e) {
  return fmt::format("invalid block height range {}..{} for len {}", e.start, e.end, e.len);
}
std::string text_of(const hie::InvalidHeight& e) { return "invalid block height: " + platform::base::display_float(e.height); }
std::string text_of(const hie::MissingDocumentBlock& e) {
  return fmt::format("visible block {} is missing from document index", e.block_id);
}
std::string text_of(const hie::MissingLayoutMeta& e) {
  return fmt::format("missing layout meta at document index {}", e.position);
}
std::string text_of(const hie::ReplacementLengthMismatch& e) {
  return fmt::format("replacement length mismatch: range len {}, replacement len {}", e.range_len, e.replacement_len);
}

}  // namespace

std::string display(const HeightIndexError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

std::vector<double> fenwick_build(const std::vector<double>& values) {
  // Linear construction: each slot passes its sum on to its parent once.
  const std::uint64_t n = values.size();
  std::vector<double> tree(n + 1, 0.0);
  for (std::uint64_t i = 1; i <= n; ++i) {
    tree[i] += values[i - 1];
    const std::uint64_t parent = i + (i & (~i + 1));
    if (parent <= n) tree[parent] += tree[i];
  }
  return tree;
}

double fenwick_prefix(const std::vector<double>& tree, std::uint64_t n) {
  std::uint64_t j = std::min<std::uint64_t>(n, tree.size() - 1);
  double s = 0.0;
  for (; j != 0; j &= j - 1) s += tree[j];
  return s;
}

void fenwick_add(std::vector<double>& tree, std::uint64_t index, double delta) {
  for (std::uint64_t j = index + 1; j < tree.size(); j += j & (~j + 1)) tree[j] += delta;
}

std::uint64_t fenwick_lift(const std::vector<double>& tree, double y) {
  const std::uint64_t n = tree.size() - 1;
  std::uint64_t p = 0;
  double s = 0.0;
  for (std::uint64_t step = n == 0 ? 0 : std::bit_floor(n); step != 0; step >>= 1) {
    if (p + step <= n && s + tree[p + step] <= y) {
      p += step;
      s += tree[p];
    }
  }
  return p;
}

std::expected<HeightIndex, HeightIndexError> HeightIndex::from_document(
    const std::unordered_map<BlockId, std::size_t>& positions, const std::vector<core::BlockLayoutMeta>& metas,
    const std::vector<BlockId>& visible_ids) {
  std::vector<double> heights;
  std::vector<std::uint8_t> states;
  heights.reserve(visible_ids.size());
  states.reserve(visible_ids.size());
  for (BlockId id : visible_ids) {
    auto it = positions.empty() ? positions.end() : positions.find(id);
    if (it == positions.end()) return std::unexpected(hie::MissingDocumentBlock{id});
    if (it->second >= metas.size()) {
      return std::unexpected(hie::MissingLayoutMeta{it->second});
    }
    const auto& m = metas[it->second];
    heights.push_back(effective_height(m));
    states.push_back(height_state_of(m));
  }
  return from_heights(std::move(heights), std::move(states));
}

std::expected<HeightIndex, HeightIndexError> HeightIndex::from_positions(
    const std::vector<core::BlockLayoutMeta>& metas, const std::vector<std::size_t>& positions) {
  HeightIndex idx;
  if (auto ok = idx.assign_from_positions(metas, positions); !ok) return std::unexpected(ok.error());
  return idx;
}

std::expected<void, HeightIndexError> HeightIndex::gather(const std::vector<core::BlockLayoutMeta>& metas,
                                                         const std::vector<std::size_t>& positions, std::size_t first,
                                                         std::size_t last) {
  const core::BlockLayoutMeta* m = metas.data();
  const std::size_t meta_count = metas.size();
  const std::size_t* pos = positions.data();
  double* out = heights_.data();
  std::uint8_t* st = states_.data();
  // The refusal tests are taken at most once; the records are 56 bytes apart
  // and streaming them is the cost.
  for (std::size_t i = first; i < last; ++i) {
    const std::size_t p = pos[i];
    if (p >= meta_count) [[unlikely]] {
      return std::unexpected(hie::MissingLayoutMeta{p});
    }
    const double h = effective_height(m[p]);
    if (!is_valid_block_height(h)) [[unlikely]] return std::unexpected(hie::InvalidHeight{h});
    out[i] = h;
    st[i] = height_state_of(m[p]);
  }
  return {};
}

std::expected<void, HeightIndexError> HeightIndex::assign_from_positions(
    const std::vector<core::BlockLayoutMeta>& metas, const std::vector<std::size_t>& positions) {
  heights_.resize(positions.size());
  states_.resize(positions.size());
  if (auto ok = gather(metas, positions, 0, positions.size()); !ok) {
    *this = HeightIndex();
    return std::unexpected(ok.error());
  }
  build_nodes();
  return {};
}

std::expected<std::vector<SpliceRegion>, HeightIndexError> HeightIndex::splice_from_positions(
    const std::vector<core::BlockLayoutMeta>& metas, const std::vector<std::size_t>& positions,
    std::span<const SpliceRegion> regions) {
  const std::uint64_t lowest_set = lowest_set_, highest_set = highest_set_;
  const std::size_t old_len = heights_.size();
  splice_column(heights_, regions, positions.size());
  splice_column(states_, regions, positions.size());
  for (const auto& r : regions) {
    if (auto ok = gather(metas, positions, r.new_start, r.new_end); !ok) {
      *this = HeightIndex();
      return std::unexpected(ok.error());
    }
  }
  build_nodes_from(regions.empty() ? heights_.size() : regions.front().new_start);
  if (lowest_set > highest_set || highest_set >= old_len) {
    return std::vector<SpliceRegion>(regions.begin(), regions.end());
  }
  // The entries set since are an in-place change before the regions.
  std::vector<StructureSplice> changes{{lowest_set, highest_set + 1 - lowest_set, highest_set + 1 - lowest_set}};
  for (const auto& r : regions) changes.push_back({r.new_start, r.old_end - r.old_start, r.new_end - r.new_start});
  const std::vector<SpliceRegion> everything{{0, old_len, 0, heights_.size()}};
  return compose_splices(changes, heights_.size()).value_or(everything);
}

std::expected<HeightIndex, HeightIndexError> HeightIndex::from_heights(std::vector<double> heights,
                                                                      std::vector<std::uint8_t> states) {
  for (double h : heights) {
    if (!is_valid_block_height(h)) return std::unexpected(hie::InvalidHeight{h});
  }
  states.resize(heights.size(), kHeightEstimated);
  HeightIndex idx;
  idx.heights_ = std::move(heights);
  idx.states_ = std::move(states);
  idx.build_nodes();
  return idx;
}

// Children of level 0 are the heights; of level l, the nodes of level l - 1.
std::size_t HeightIndex::child_count(std::size_t level, std::size_t node) const {
  const std::size_t children = level == 0 ? heights_.size() : node_counts_[level - 1];
  return std::min(kFanout, children - node * kFanout);
}

// Re-sums a node's slots from child `from` on: the slots before it depend only
// on the children before it, so they already hold what a full re-sum gives.
void HeightIndex::resum_node(std::size_t level, std::size_t index, std::size_t from) {
  double* slots = nodes_.data() + (node_starts_[level] + index) * kFanout;
  const std::size_t m = child_count(level, index);
  const std::size_t first_child = index * kFanout;
  double s = from == 0 ? 0.0 : slots[from - 1];
  if (level == 0) {
    for (std::size_t k = from; k < m; ++k) slots[k] = s += heights_[first_child + k];
  } else {
    const double* totals = node_totals_.data() + node_starts_[level - 1] + first_child;
    for (std::size_t k = from; k < m; ++k) slots[k] = s += totals[k];
  }
  for (std::size_t k = std::max(m, from); k < kFanout; ++k) slots[k] = std::numeric_limits<double>::infinity();
  node_totals_[node_starts_[level] + index] = s;
}

void HeightIndex::build_nodes_from(std::size_t first) {
  lowest_set_ = ~std::uint64_t{0};
  highest_set_ = 0;
  node_starts_.clear();
  node_counts_.clear();
  std::size_t total_nodes = 0;
  if (!heights_.empty()) {
    std::size_t size = heights_.size();
    do {
      size = (size + kFanout - 1) / kFanout;
      node_starts_.push_back(total_nodes);
      node_counts_.push_back(size);
      total_nodes += size;
    } while (size > 1);
  }
  nodes_.resize(total_nodes * kFanout);
  node_totals_.resize(total_nodes);
  if (!node_counts_.empty()) {
    // Level 0 holds seven in eight nodes: its full nodes are summed in a
    // straight loop whose eight-add chains the processor overlaps.
    const std::size_t full = heights_.size() / kFanout;
    const double* h = heights_.data();
    double* slots = nodes_.data();
    double* totals = node_totals_.data();
    std::size_t g = first / kFanout;
    static_assert(kFanout == 8);
    for (; g < full; ++g) {
      const double* c = h + g * kFanout;
      double* out = slots + g * kFanout;
      double s = 0.0;  // as resum_node sums, so a -0 first height reads alike
      out[0] = s += c[0];
      out[1] = s += c[1];
      out[2] = s += c[2];
      out[3] = s += c[3];
      out[4] = s += c[4];
      out[5] = s += c[5];
      out[6] = s += c[6];
      out[7] = s += c[7];
      totals[g] = s;
    }
    for (; g < node_counts_[0]; ++g) resum_node(0, g, 0);
  }
  // The upper levels are an eighth of the nodes together: summed whole, as
  // their layout moves whenever the number of level-0 nodes changes.
  for (std::size_t l = 1; l < node_counts_.size(); ++l) {
    for (std::size_t g = 0; g < node_counts_[l]; ++g) resum_node(l, g, 0);
  }
  total_ = node_totals_.empty() ? 0.0 : node_totals_.back();
}

std::optional<double> HeightIndex::prefix_height(std::uint64_t n) const {
  if (n > heights_.size()) return std::nullopt;
  if (n == heights_.size()) return total_;
  // Top-down, in the order `locate` accumulates its running top.
  double s = 0.0;
  for (std::size_t l = node_counts_.size(); l-- > 0;) {
    const std::size_t slot = (n >> (kFanoutBits * l)) & (kFanout - 1);
    if (slot != 0) s += node(l, n >> (kFanoutBits * (l + 1)))[slot - 1];
  }
  return s;
}

std::expected<HeightChange, HeightIndexError> HeightIndex::set(std::uint64_t index, double height) {
  if (!is_valid_block_height(height)) return std::unexpected(hie::InvalidHeight{height});
  if (index >= heights_.size()) return std::unexpected(hie::IndexOutOfBounds{index, heights_.size()});
  const double old = heights_[index];
  heights_[index] = height;
  states_[index] = kHeightMeasured;
  lowest_set_ = std::min<std::uint64_t>(lowest_set_, index);
  highest_set_ = std::max<std::uint64_t>(highest_set_, index);
  for (std::size_t l = 0; l < node_counts_.size(); ++l) {
    resum_node(l, index >> (kFanoutBits * (l + 1)), (index >> (kFanoutBits * l)) & (kFanout - 1));
  }
  total_ = node_totals_.back();
  return HeightChange{index, old, height, height - old};
}

std::optional<HeightLocation> HeightIndex::locate(double y) const {
  const std::uint64_t n = heights_.size();
  if (n == 0) return std::nullopt;
  const double total = total_;
  // NaN stays NaN through the clamp and then compares false everywhere.
  const double yc = std::isnan(y) ? y : std::min(std::max(total, 0.0), std::max(y, 0.0));
  if (yc >= total) {
    const double top = *prefix_height(n - 1);
    return HeightLocation{n - 1, top, heights_[n - 1]};
  }
  // Descend from the top node: pass over every child whose running sum still
  // ends at or before y (zero heights included). The last child of a node is
  // entered unchecked, its parent having already been found not to fit; the
  // comparisons are independent, so they run without a branch each.
  std::size_t i = 0;
  double top = 0.0;
  for (std::size_t l = node_counts_.size(); l-- > 0;) {
    const double* slots = node(l, i);
    std::size_t c = 0;
    for (std::size_t k = 0; k + 1 < kFanout; ++k) c += static_cast<std::size_t>(top + slots[k] <= yc);
    c = std::min(c, child_count(l, i) - 1);
    if (c != 0) top += slots[c - 1];
    i = i * kFanout + c;
  }
  return HeightLocation{i, top, yc - top};
}

}  // namespace tovrel::runtime
