// tovrel/runtime/height_index.h — heights of the visible blocks in an 8-ary prefix tree.
//
// One height per visible block, in visible order, so that a block's top, the
// total height and the block under a y are found in O(log n) while measured
// heights keep arriving. Each tree node is one cache line holding the running
// sums of its (up to) eight children, so a lookup reads one line per level
// (seven levels for a million blocks, the upper ones staying in cache) and
// picks the child with independent comparisons, where a Fenwick tree's binary
// lifting chases twenty scattered slots through twenty unpredictable branches.
// Tops are always summed top-down in tree order, so `locate(y).top` equals
// `prefix_height(locate(y).index)` bit for bit, and a changed height re-sums
// its ancestors from their children, so no rounding drifts in over time.
//
//   auto idx = HeightIndex::from_heights({10, 0, 0, 5}, {2, 2, 2, 2});
//   idx->prefix_height(1)   → 10
//   idx->locate(10)         → {index 3, top 10, offset 0}  (zero-height blocks are passed over)
#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/splice_regions.h"

namespace tovrel::runtime {

using BlockId = std::uint64_t;

// Height states: 0 measured, 2 estimated, 3 estimated and known stale.
inline constexpr std::uint8_t kHeightMeasured = 0;
inline constexpr std::uint8_t kHeightEstimated = 2;
inline constexpr std::uint8_t kHeightEstimatedDirty = 3;

// A block height is valid when it is +0, -0 or a positive finite number. The
// same rule decides what a document may store and what reopening accepts, so a
// document that was saved always reopens (a zero-height column block included).
inline bool is_valid_block_height(double h) { return std::isfinite(h) && (h > 0.0 || h == 0.0); }

// The height a block's layout record stands for: the measured height when
// present (even 0), else the estimate.
inline double effective_height(const core::BlockLayoutMeta& m) {
  return m.measured_height ? *m.measured_height : m.estimated_height;
}
inline std::uint8_t height_state_of(const core::BlockLayoutMeta& m) {
  if (m.measured_height) return kHeightMeasured;
  return m.dirty ? kHeightEstimatedDirty : kHeightEstimated;
}

namespace height_index_error {
// "block height index out of bounds: index 4, len 4"
struct IndexOutOfBounds {
  std::uint64_t index = 0;
  std::uint64_t len = 0;
  friend bool operator==(const IndexOutOfBounds&, const IndexOutOfBounds&) = default;
};
// "invalid block height range 2..1 for len 4"
struct InvalidRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t len = 0;
  friend bool operator==(const InvalidRange&, const InvalidRange&) = default;
};
// "invalid block height: -1"
struct InvalidHeight {
  double height = 0.0;
  friend bool operator==(const InvalidHeight&, const InvalidHeight&) = default;
};
// "visible block 9 is missing from document index"
struct MissingDocumentBlock {
  BlockId block_id = 0;
  friend bool operator==(const MissingDocumentBlock&, const MissingDocumentBlock&) = default;
};
// "missing layout meta at document index 3"
struct MissingLayoutMeta {
  std::uint64_t position = 0;
  friend bool operator==(const MissingLayoutMeta&, const MissingLayoutMeta&) = default;
};
// "replacement length mismatch: range len 2, replacement len 3"
struct ReplacementLengthMismatch {
  std::uint64_t range_len = 0;
  std::uint64_t replacement_len = 0;
  friend bool operator==(const ReplacementLengthMismatch&, const ReplacementLengthMismatch&) = default;
};
}  // namespace height_index_error
using HeightIndexError =
    std::variant<height_index_error::IndexOutOfBounds, height_index_error::InvalidRange,
                 height_index_error::InvalidHeight, height_index_error::MissingDocumentBlock,
                 height_index_error::MissingLayoutMeta, height_index_error::ReplacementLengthMismatch>;
std::string display(const HeightIndexError& e);

struct HeightChange {
  std::uint64_t index = 0;
  double old_height = 0.0;
  double new_height = 0.0;
  double delta = 0.0;
};

struct HeightLocation {
  std::uint64_t index = 0;
  double top = 0.0;
  double offset = 0.0;
};

// Fenwick helpers shared with the page tree and the projection's local index.
std::vector<double> fenwick_build(const std::vector<double>& values);
double fenwick_prefix(const std::vector<double>& tree, std::uint64_t n);
void fenwick_add(std::vector<double>& tree, std::uint64_t index, double delta);
// The largest count p of leading values whose sum is at most y (binary lifting).
std::uint64_t fenwick_lift(const std::vector<double>& tree, double y);

class HeightIndex {
 public:
  HeightIndex() = default;

  // From the document: one height per visible id, looked up through the
  // position map in the layout records. Lookup errors come before height errors.
  [[nodiscard]] static std::expected<HeightIndex, HeightIndexError> from_document(
      const std::unordered_map<BlockId, std::size_t>& positions, const std::vector<core::BlockLayoutMeta>& metas,
      const std::vector<BlockId>& visible_ids);
  // The same from positions already resolved (the visible index keeps them).
  [[nodiscard]] static std::expected<HeightIndex, HeightIndexError> from_positions(
      const std::vector<core::BlockLayoutMeta>& metas, const std::vector<std::size_t>& positions);
  [[nodiscard]] static std::expected<HeightIndex, HeightIndexError> from_heights(std::vector<double> heights,
                                                                                 std::vector<std::uint8_t> states);
  // Rebuilds this index in place from resolved positions, reusing its buffers
  // (a structural rebuild runs after every fold and insertion). On error the
  // index is left empty.
  [[nodiscard]] std::expected<void, HeightIndexError> assign_from_positions(
      const std::vector<core::BlockLayoutMeta>& metas, const std::vector<std::size_t>& positions);
  // The same result for an index built before `regions` (of visible
  // positions) changed which blocks are visible: the unchanged entries move,
  // only the regions' heights are read, and only the nodes from the first
  // region on are summed again. Layout records of blocks outside the regions
  // are taken to be what the index was built from. Answers where the index
  // now differs from the one the pages were last built over: the regions,
  // widened by the entries `set` since.
  [[nodiscard]] std::expected<std::vector<SpliceRegion>, HeightIndexError> splice_from_positions(
      const std::vector<core::BlockLayoutMeta>& metas, const std::vector<std::size_t>& positions,
      std::span<const SpliceRegion> regions);

  std::uint64_t len() const { return heights_.size(); }
  bool empty() const { return heights_.empty(); }
  double total() const { return total_; }
  std::optional<double> prefix_height(std::uint64_t n) const;
  [[nodiscard]] std::expected<HeightChange, HeightIndexError> set(std::uint64_t index, double height);
  std::optional<HeightLocation> locate(double y) const;

  const std::vector<double>& heights() const { return heights_; }
  const std::vector<std::uint8_t>& states() const { return states_; }
  // Equal heights, states and sums (a rebuilt index equals an updated one).
  friend bool operator==(const HeightIndex&, const HeightIndex&) = default;

 private:
  static constexpr std::size_t kFanout = 8;
  static constexpr unsigned kFanoutBits = 3;
  // Cache-line-aligned storage for the nodes.
  template <class T>
  struct LineAllocator {
    using value_type = T;
    LineAllocator() = default;
    template <class U>
    LineAllocator(const LineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
    void deallocate(T* p, std::size_t n) { ::operator delete(p, n * sizeof(T), std::align_val_t{64}); }
    friend bool operator==(const LineAllocator&, const LineAllocator&) { return true; }
  };
  // Level l (0 = just above the heights) has node_counts_[l] nodes of eight
  // slots from node_starts_[l] (in nodes): slot k holds the sum of children
  // 0..k; slots past the last child hold +infinity. The top level is one node.
  void build_nodes() { build_nodes_from(0); }
  // Re-sums the nodes over heights from `first` on; the nodes before it are
  // kept (their heights must be unchanged and were all present before).
  void build_nodes_from(std::size_t first);
  // Reads the heights and states of entries first..last-1 from the records
  // at their positions; stops at the first refused one.
  [[nodiscard]] std::expected<void, HeightIndexError> gather(const std::vector<core::BlockLayoutMeta>& metas,
                                                             const std::vector<std::size_t>& positions,
                                                             std::size_t first, std::size_t last);
  void resum_node(std::size_t level, std::size_t node, std::size_t from);
  std::size_t child_count(std::size_t level, std::size_t node) const;
  const double* node(std::size_t level, std::size_t index) const {
    return nodes_.data() + (node_starts_[level] + index) * kFanout;
  }

  std::vector<double> heights_;
  std::vector<std::uint8_t> states_;
  std::vector<double, LineAllocator<double>> nodes_;
  std::vector<double> node_totals_;  // each node's sum of all its children, by node
  std::vector<std::size_t> node_starts_;
  std::vector<std::size_t> node_counts_;
  double total_ = 0.0;  // kept with the nodes
  // The lowest and highest entries `set` changed since the index was last
  // built: the pages built with the index no longer describe them.
  std::uint64_t lowest_set_ = ~std::uint64_t{0};
  std::uint64_t highest_set_ = 0;
};

}  // namespace tovrel::runtime
