// tovrel/runtime/page_layout.h — the visible blocks grouped into pages.
//
// Pages of consecutive visible blocks (at most `max_blocks`, aiming at
// `target_height`) with their summed heights in a second Fenwick tree, so the
// virtual scroll can reason page by page about a very long document.
//
//   auto pages = PageLayout::build_pages(heights, PagePolicy::stored_document());
//   // 2500 blocks of 10 px → pages of 1000, 1000 and 500 blocks
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

struct PageRecord {
  std::uint64_t page_index = 0;
  std::uint64_t block_start_index = 0;
  std::uint64_t block_count = 0;
  double height = 0.0;
  double max_error_hint = 0.0;
  float measured_ratio = 0.0f;
  std::uint8_t confidence = 0;
  bool dirty = false;
  friend bool operator==(const PageRecord&, const PageRecord&) = default;
};

struct PagePolicy {
  std::uint64_t max_blocks = 1000;
  double target_height = 30000.0;
  std::uint64_t max_wide_costs[2] = {262144, 20000};
  std::uint64_t max_flagged = 32;
  std::uint32_t max_units = 10000;

  // The policy of stored documents (and of every rebuild).
  static PagePolicy stored_document() { return {}; }
  friend bool operator==(const PagePolicy& a, const PagePolicy& b) {
    return a.max_blocks == b.max_blocks && a.target_height == b.target_height &&
           a.max_wide_costs[0] == b.max_wide_costs[0] && a.max_wide_costs[1] == b.max_wide_costs[1] &&
           a.max_flagged == b.max_flagged && a.max_units == b.max_units;
  }
};

struct PageLayoutIdentity {
  std::uint64_t document_id = 0;
  std::uint64_t structure_version = 0;
  std::uint64_t visibility_version = 0;
  std::uint64_t layout_key_hash = 0;
  std::uint64_t page_policy_version = 0;
  std::uint64_t page_index = 0;
  friend bool operator==(const PageLayoutIdentity&, const PageLayoutIdentity&) = default;
};
// "PageLayoutIdentity { document_id: 1, structure_version: 2, … }"
std::string debug_string(const PageLayoutIdentity& id);

namespace page_layout_error {
struct InvalidPagePolicy {
  std::string message;
  friend bool operator==(const InvalidPagePolicy&, const InvalidPagePolicy&) = default;
};
struct InvalidHeight {
  double height = 0.0;
  friend bool operator==(const InvalidHeight&, const InvalidHeight&) = default;
};
struct PageOutOfBounds {
  std::uint64_t page = 0;
  std::uint64_t len = 0;
  friend bool operator==(const PageOutOfBounds&, const PageOutOfBounds&) = default;
};
struct CoverageGapOrOverlap {
  std::uint64_t expected_start = 0;
  std::uint64_t actual_start = 0;
  friend bool operator==(const CoverageGapOrOverlap&, const CoverageGapOrOverlap&) = default;
};
struct CoverageTailMismatch {
  std::uint64_t covered = 0;
  std::uint64_t total = 0;
  friend bool operator==(const CoverageTailMismatch&, const CoverageTailMismatch&) = default;
};
struct CachedPageIndexMismatch {
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;
  friend bool operator==(const CachedPageIndexMismatch&, const CachedPageIndexMismatch&) = default;
};
struct EmptyCachedPage {
  std::uint64_t page = 0;
  friend bool operator==(const EmptyCachedPage&, const EmptyCachedPage&) = default;
};
struct CoverageOverflow {
  std::uint64_t page = 0;
  friend bool operator==(const CoverageOverflow&, const CoverageOverflow&) = default;
};
struct InvalidMeasuredRatio {
  float ratio = 0.0f;
  friend bool operator==(const InvalidMeasuredRatio&, const InvalidMeasuredRatio&) = default;
};
struct InvalidMaxErrorHint {
  double hint = 0.0;
  friend bool operator==(const InvalidMaxErrorHint&, const InvalidMaxErrorHint&) = default;
};
struct MissingPageIdentity {
  friend bool operator==(const MissingPageIdentity&, const MissingPageIdentity&) = default;
};
struct PageIdentityMismatch {
  PageLayoutIdentity cached;
  PageLayoutIdentity expected;
  friend bool operator==(const PageIdentityMismatch&, const PageIdentityMismatch&) = default;
};
struct InvalidLocalRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t len = 0;
  friend bool operator==(const InvalidLocalRange&, const InvalidLocalRange&) = default;
};
struct LocalReplacementLengthMismatch {
  std::uint64_t range_len = 0;
  std::uint64_t replacement_len = 0;
  friend bool operator==(const LocalReplacementLengthMismatch&, const LocalReplacementLengthMismatch&) = default;
};
struct InvalidPageSplit {
  std::uint64_t page = 0;
  std::uint64_t split_at = 0;
  std::uint64_t block_count = 0;
  friend bool operator==(const InvalidPageSplit&, const InvalidPageSplit&) = default;
};
}  // namespace page_layout_error
using PageLayoutError =
    std::variant<page_layout_error::InvalidPagePolicy, page_layout_error::InvalidHeight,
                 page_layout_error::PageOutOfBounds, page_layout_error::CoverageGapOrOverlap,
                 page_layout_error::CoverageTailMismatch, page_layout_error::CachedPageIndexMismatch,
                 page_layout_error::EmptyCachedPage, page_layout_error::CoverageOverflow,
                 page_layout_error::InvalidMeasuredRatio, page_layout_error::InvalidMaxErrorHint,
                 page_layout_error::MissingPageIdentity, page_layout_error::PageIdentityMismatch,
                 page_layout_error::InvalidLocalRange, page_layout_error::LocalReplacementLengthMismatch,
                 page_layout_error::InvalidPageSplit>;
// "page index out of bounds: page 3, len 2", …
std::string display(const PageLayoutError& e);
// The structured debug form ("PageOutOfBounds { page: 3, len: 2 }").
std::string debug_string(const PageLayoutError& e);

struct PageLocalIndex {
  bool dirty = false;
  std::vector<double> heights;
  std::vector<std::uint8_t> states;
  std::vector<double> error_hints;
  std::vector<double> tree;
  std::uint64_t page_index = 0;
  std::uint64_t block_start_index = 0;
  double total() const { return fenwick_prefix(tree, heights.size()); }
};

class PageLayout {
 public:
  [[nodiscard]] static std::expected<PageLayout, PageLayoutError> build_pages(const HeightIndex& heights,
                                                                              const PagePolicy& policy);
  // The same result as build_pages for pages built before `changes` (regions
  // of visible positions) changed the heights: a page that starts in an
  // unchanged stretch where an old page started, and whose closing block
  // (the first after it) is unchanged too, is taken over moved; the others
  // are built again. Pages refreshed since the build count as changed. The
  // identity is cleared.
  [[nodiscard]] std::expected<void, PageLayoutError> rebuild_from(const HeightIndex& heights, const PagePolicy& policy,
                                                                  std::span<const SpliceRegion> changes);
  [[nodiscard]] static std::expected<PageLayout, PageLayoutError> from_cached_pages(std::vector<PageRecord> pages,
                                                                                    const PagePolicy& policy,
                                                                                    std::uint64_t visible_block_count);
  [[nodiscard]] std::expected<PageLocalIndex, PageLayoutError> page_local_index(std::uint64_t page,
                                                                                const HeightIndex& heights) const;
  // Re-synchronises one page from the height index; answers the new local index.
  [[nodiscard]] std::expected<PageLocalIndex, PageLayoutError> refresh_page(std::uint64_t page,
                                                                            const HeightIndex& heights);

  const std::vector<PageRecord>& pages() const { return pages_; }
  const PagePolicy& policy() const { return policy_; }
  const std::optional<PageLayoutIdentity>& identity() const { return identity_; }
  void set_identity(std::optional<PageLayoutIdentity> id) { identity_ = id; }
  double total() const { return fenwick_prefix(tree_, pages_.size()); }
  double page_top(std::uint64_t page) const { return fenwick_prefix(tree_, page); }
  // The page whose block range holds a visible position (binary search).
  std::optional<std::uint64_t> page_of_block(std::uint64_t position) const;
  // The page under y, located like blocks: (page, page top, offset in the page).
  struct Located {
    std::uint64_t page = 0;
    double top = 0.0;
    double offset = 0.0;
  };
  std::optional<Located> locate(double y) const;
  friend bool operator==(const PageLayout&, const PageLayout&) = default;

 private:
  // Builds pages_ over the heights, taking over the pages of `old` (built
  // before `changes`) wherever that gives the same page.
  void build_over(const HeightIndex& heights, std::span<const PageRecord> old, std::span<const SpliceRegion> changes);

  std::optional<PageLayoutIdentity> identity_;
  std::vector<PageRecord> pages_;
  // The first and last pages refresh_page changed since the build: their
  // records no longer read as the build left them.
  std::uint64_t first_refreshed_ = ~std::uint64_t{0};
  std::uint64_t last_refreshed_ = 0;
  std::vector<double> tree_ = {0.0};
  PagePolicy policy_;
};

// clamp(viewport height × 0.5, 180, 360): the blank space below the last block.
double bottom_padding(double viewport_height);

}  // namespace tovrel::runtime
