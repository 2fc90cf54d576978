#include "tovrel/runtime/page_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/base/debug_format.h"
#include "platform/base/format.h"

namespace tovrel::runtime {

using platform::base::display_float;

namespace {

namespace ple = page_layout_error;

[[nodiscard]] std::expected<void, PageLayoutError> check_policy(const PagePolicy& p) {
  if (p.max_blocks == 0) return std::unexpected(ple::InvalidPagePolicy{"max_blocks must be > 0"});
  if (!(std::isfinite(p.target_height) && p.target_height > 0.0)) {
    return std::unexpected(ple::InvalidPagePolicy{"target_height must be finite and > 0"});
  }
  return {};
}

// The least certain state wins: the one whose value XOR 3 is smaller.
std::uint8_t worse_state(std::uint8_t a, std::uint8_t b) { return (a ^ 3) < (b ^ 3) ? a : b; }

std::vector<double> page_tree(const std::vector<PageRecord>& pages) {
  std::vector<double> h;
  h.reserve(pages.size());
  for (const auto& p : pages) h.push_back(p.height);
  return fenwick_build(h);
}

}  // namespace

std::string debug_string(const PageLayoutIdentity& id) {
  return fmt::format(
      "PageLayoutIdentity {{ document_id: {}, structure_version: {}, visibility_version: {}, layout_key_hash: {}, "
      "page_policy_version: {}, page_index: {} }}",
      id.document_id, id.structure_version, id.visibility_version, id.layout_key_hash, id.page_policy_version,
      id.page_index);
}

namespace {

using platform::base::debug_float;

// Each alternative's display text, then its debug form.
std::string text_of(const ple::InvalidPagePolicy& e) { return "invalid page policy: " + e.message; }
std::string debug_of(const ple::InvalidPagePolicy& e) {
  return "InvalidPagePolicy(" + platform::base::debug_quoted(e.message) + ")";
}
std::string text_of(const ple::InvalidHeight& e) { return "invalid page height: " + display_float(e.height); }
std::string debug_of(const ple::InvalidHeight& e) { return "InvalidHeight(" + debug_float(e.height) + ")"; }
std::string text_of(const ple::PageOutOfBounds& e) {
  return fmt::format("page index out of bounds: page {}, len {}", e.page, e.len);
}
std::string debug_of(const ple::PageOutOfBounds& e) {
  return fmt::format("PageOutOfBounds {{ page: {}, len: {} }}", e.page, e.len);
}
std::string text_of(const ple::CoverageGapOrOverlap& e) {
  return fmt::format("page coverage gap/overlap: expected block_start {}, actual {}", e.expected_start, e.actual_start);
}
std::string debug_of(const ple::CoverageGapOrOverlap& e) {
  return fmt::format("CoverageGapOrOverlap {{ expected_start: {}, actual_start: {} }}", e.expected_start,
                     e.actual_start);
}
std::string text_of(const ple::CoverageTailMismatch& e) {
  return fmt::format("page coverage tail mismatch: covered {}, total {}", e.covered, e.total);
}
std::string debug_of(const ple::CoverageTailMismatch& e) {
  return fmt::format("CoverageTailMismatch {{ covered: {}, total: {} }}", e.covered, e.total);
}
std::string text_of(const ple::CachedPageIndexMismatch& e) {
  return fmt::format("cached page index mismatch: expected {}, actual {}", e.expected, e.actual);
}
std::string debug_of(const ple::CachedPageIndexMismatch& e) {
  return fmt::format("CachedPageIndexMismatch {{ expected: {}, actual: {} }}", e.expected, e.actual);
}
std::string text_of(const ple::EmptyCachedPage& e) { return fmt::format("cached page {} contains no blocks", e.page); }
std::string debug_of(const ple::EmptyCachedPage& e) { return fmt::format("EmptyCachedPage {{ page: {} }}", e.page); }
std::string text_of(const ple::CoverageOverflow& e) {
  return fmt::format("cached page {} block coverage overflows usize", e.page);
}
std::string debug_of(const ple::CoverageOverflow& e) { return fmt::format("CoverageOverflow {{ page: {} }}", e.page); }
std::string text_of(const ple::InvalidMeasuredRatio& e) { return "invalid measured ratio: " + display_float(e.ratio); }
std::string debug_of(const ple::InvalidMeasuredRatio& e) { return "InvalidMeasuredRatio(" + debug_float(e.ratio) + ")"; }
std::string text_of(const ple::InvalidMaxErrorHint& e) { return "invalid max error hint: " + display_float(e.hint); }
std::string debug_of(const ple::InvalidMaxErrorHint& e) { return "InvalidMaxErrorHint(" + debug_float(e.hint) + ")"; }
std::string text_of(const ple::MissingPageIdentity&) { return "page layout identity is missing"; }
std::string debug_of(const ple::MissingPageIdentity&) { return "MissingPageIdentity"; }
std::string text_of(const ple::PageIdentityMismatch& e) {
  return "page layout identity mismatch: cached " + debug_string(e.cached) + ", expected " + debug_string(e.expected);
}
std::string debug_of(const ple::PageIdentityMismatch& e) {
  return "PageIdentityMismatch { cached: " + debug_string(e.cached) + ", expected: " + debug_string(e.expected) + " }";
}
std::string text_of(const ple::InvalidLocalRange& e) {
  return fmt::format("invalid page-local range {}..{} for len {}", e.start, e.end, e.len);
}
std::string debug_of(const ple::InvalidLocalRange& e) {
  return fmt::format("InvalidLocalRange {{ start: {}, end: {}, len: {} }}", e.start, e.end, e.len);
}
std::string text_of(const ple::LocalReplacementLengthMismatch& e) {
  return fmt::format("page-local replacement length mismatch: range {}, replacement {}", e.range_len,
                     e.replacement_len);
}
std::string debug_of(const ple::LocalReplacementLengthMismatch& e) {
  return fmt::format("LocalReplacementLengthMismatch {{ range_len: {}, replacement_len: {} }}", e.range_len,
                     e.replacement_len);
}
std::string text_of(const ple::InvalidPageSplit& e) {
  return fmt::format("invalid split for page {}: split {}, block count {}", e.page, e.split_at, e.block_count);
}
std::string debug_of(const ple::InvalidPageSplit& e) {
  return fmt::format("InvalidPageSplit {{ page: {}, split_at: {}, block_count: {} }}", e.page, e.split_at,
                     e.block_count);
}

}  // namespace

std::string display(const PageLayoutError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

std::string debug_string(const PageLayoutError& e) {
  return std::visit([](const auto& alternative) { return debug_of(alternative); }, e);
}

double bottom_padding(double viewport_height) {
  if (std::isnan(viewport_height)) return viewport_height;
  return std::min(std::max(viewport_height * 0.5, 180.0), 360.0);
}

std::expected<PageLayout, PageLayoutError> PageLayout::build_pages(const HeightIndex& heights,
                                                                   const PagePolicy& policy) {
  if (auto ok = check_policy(policy); !ok) return std::unexpected(ok.error());
  PageLayout out;
  out.policy_ = policy;
  out.build_over(heights, {}, {});
  out.tree_ = page_tree(out.pages_);
  return out;
}

std::expected<void, PageLayoutError> PageLayout::rebuild_from(const HeightIndex& heights, const PagePolicy& policy,
                                                              std::span<const SpliceRegion> changes) {
  if (auto ok = check_policy(policy); !ok) return std::unexpected(ok.error());
  std::vector<PageRecord> old;
  std::vector<SpliceRegion> regions(changes.begin(), changes.end());
  if (policy == policy_) {
    old = std::move(pages_);
    if (first_refreshed_ < old.size()) {
      // The refreshed pages are an in-place change before the others.
      const PageRecord& a = old[first_refreshed_];
      const PageRecord& b = old[std::min<std::uint64_t>(last_refreshed_, old.size() - 1)];
      const std::uint64_t len = b.block_start_index + b.block_count - a.block_start_index;
      std::vector<StructureSplice> splices{{a.block_start_index, len, len}};
      for (const auto& r : changes) splices.push_back({r.new_start, r.old_end - r.old_start, r.new_end - r.new_start});
      auto composed = compose_splices(splices, heights.len());
      if (composed) {
        regions = std::move(*composed);
      } else {
        old.clear();
      }
    }
  }
  pages_.clear();
  policy_ = policy;
  identity_.reset();
  build_over(heights, old, regions);
  tree_ = page_tree(pages_);
  return {};
}

void PageLayout::build_over(const HeightIndex& heights, std::span<const PageRecord> old,
                            std::span<const SpliceRegion> changes) {
  first_refreshed_ = ~std::uint64_t{0};
  last_refreshed_ = 0;
  const auto& hs = heights.heights();
  const auto& st = heights.states();
  // A HeightIndex holds valid heights only (every way in checks them), so
  // they are not checked again here.
  const std::uint64_t n = std::min(hs.size(), st.size());
  // Blocks built from the height index cost one unit each and no wide cost, so
  // only max_blocks, target_height and max_units can close a page here: a
  // page takes blocks while its running height stays within the target, up
  // to the block limit.
  const std::uint64_t most = std::min<std::uint64_t>(policy_.max_blocks, policy_.max_units);
  const double target_height = policy_.target_height;
  const double* h = hs.data();
  const std::uint8_t* s = st.data();
  const std::uint64_t old_len = old.empty() ? 0 : old.back().block_start_index + old.back().block_count;
  std::size_t k = 0, o = 0;  // the next change not wholly before i; the next old page
  std::uint64_t i = 0;
  while (i < n) {
    if (!old.empty()) {
      // In an unchanged stretch, an old page that started at the same block
      // and was closed by a block of the same stretch closes alike here.
      while (k < changes.size() && changes[k].new_end <= i) ++k;
      if (k == changes.size() || i < changes[k].new_start) {
        const std::ptrdiff_t shift = k > 0 ? changes[k - 1].shift() : 0;
        const auto at = static_cast<std::uint64_t>(static_cast<std::ptrdiff_t>(i) - shift);
        const std::uint64_t stretch_end = k < changes.size() ? changes[k].old_start : old_len;
        while (o < old.size() && old[o].block_start_index < at) ++o;
        if (o < old.size() && old[o].block_start_index == at) {
          const std::uint64_t closer = at + old[o].block_count;
          if (closer < stretch_end || (k == changes.size() && closer == stretch_end)) {
            PageRecord r = old[o];
            r.page_index = pages_.size();
            r.block_start_index = i;
            pages_.push_back(r);
            i += r.block_count;
            continue;
          }
        }
      }
    }
    const std::uint64_t start = i;
    const std::uint64_t limit = n - start > most ? start + most : n;
    // The least certain state wins: the one whose value XOR 3 is smallest.
    // The state counts ride along the running height, whose additions are
    // the loop's one chain.
    double height = h[i];
    std::uint64_t measured = s[i] == kHeightMeasured;
    std::uint8_t least_certain = s[i] ^ 3;
    for (++i; i < limit && !(height + h[i] > target_height); ++i) {
      height += h[i];
      measured += s[i] == kHeightMeasured;
      least_certain = std::min<std::uint8_t>(least_certain, s[i] ^ 3);
    }
    PageRecord r;
    r.page_index = pages_.size();
    r.block_start_index = start;
    r.block_count = i - start;
    r.height = height;
    r.max_error_hint = 0.0;
    r.measured_ratio = static_cast<float>(static_cast<double>(measured) / static_cast<double>(r.block_count));
    r.confidence = least_certain ^ 3;
    r.dirty = r.confidence != 0;
    pages_.push_back(r);
  }
}

std::expected<PageLayout, PageLayoutError> PageLayout::from_cached_pages(std::vector<PageRecord> pages,
                                                                        const PagePolicy& policy,
                                                                        std::uint64_t visible_block_count) {
  if (auto ok = check_policy(policy); !ok) return std::unexpected(ok.error());
  for (std::uint64_t p = 0; p < pages.size(); ++p) {
    const auto& r = pages[p];
    if (r.page_index != p) return std::unexpected(ple::CachedPageIndexMismatch{p, r.page_index});
    if (!is_valid_block_height(r.height)) return std::unexpected(ple::InvalidHeight{r.height});
    if (!std::isfinite(r.measured_ratio) || r.measured_ratio < 0.0f || r.measured_ratio > 1.0f) {
      return std::unexpected(ple::InvalidMeasuredRatio{r.measured_ratio});
    }
    if (!is_valid_block_height(r.max_error_hint)) {
      return std::unexpected(ple::InvalidMaxErrorHint{r.max_error_hint});
    }
    if (r.block_count == 0) return std::unexpected(ple::EmptyCachedPage{p});
  }
  std::uint64_t s = 0;
  for (const auto& r : pages) {
    if (r.block_start_index != s) return std::unexpected(ple::CoverageGapOrOverlap{s, r.block_start_index});
    if (__builtin_add_overflow(s, r.block_count, &s)) return std::unexpected(ple::CoverageOverflow{r.page_index});
  }
  if (s != visible_block_count) return std::unexpected(ple::CoverageTailMismatch{s, visible_block_count});
  PageLayout out;
  out.policy_ = policy;
  out.tree_ = page_tree(pages);
  out.pages_ = std::move(pages);
  out.first_refreshed_ = 0;  // not what a build of the heights would give
  out.last_refreshed_ = ~std::uint64_t{0};
  return out;
}

std::expected<PageLocalIndex, PageLayoutError> PageLayout::page_local_index(std::uint64_t page,
                                                                           const HeightIndex& heights) const {
  if (page >= pages_.size()) return std::unexpected(ple::PageOutOfBounds{page, pages_.size()});
  const auto& r = pages_[page];
  const std::uint64_t start = r.block_start_index;
  const std::uint64_t end = start + r.block_count;
  if (end > heights.len()) return std::unexpected(ple::CoverageTailMismatch{heights.len(), end});
  PageLocalIndex local;
  local.page_index = r.page_index;
  local.block_start_index = start;
  local.heights.assign(heights.heights().begin() + start, heights.heights().begin() + end);
  local.states.assign(heights.states().begin() + start, heights.states().begin() + end);
  std::uint64_t unmeasured = 0;
  for (std::size_t i = 0; i < local.heights.size(); ++i) {
    if (!is_valid_block_height(local.heights[i])) return std::unexpected(ple::InvalidHeight{local.heights[i]});
    if (local.states[i] != kHeightMeasured) ++unmeasured;
  }
  local.error_hints.resize(local.heights.size(), 0.0);
  if (unmeasured > 0) {
    const double share = r.max_error_hint / static_cast<double>(unmeasured);
    for (std::size_t i = 0; i < local.states.size(); ++i) {
      if (local.states[i] != kHeightMeasured) local.error_hints[i] = share;
    }
  }
  local.tree = fenwick_build(local.heights);
  return local;
}

std::expected<PageLocalIndex, PageLayoutError> PageLayout::refresh_page(std::uint64_t page,
                                                                       const HeightIndex& heights) {
  auto local = page_local_index(page, heights);
  if (!local) return local;
  if (local->page_index >= pages_.size()) {
    return std::unexpected(ple::PageOutOfBounds{local->page_index, pages_.size()});
  }
  PageRecord& r = pages_[local->page_index];
  if (r.block_start_index != local->block_start_index || r.block_count != local->heights.size()) {
    return std::unexpected(ple::CoverageGapOrOverlap{r.block_start_index, local->block_start_index});
  }
  const double old = r.height;
  std::uint64_t measured = 0;
  std::uint8_t confidence = 0;
  double hints = 0.0;
  for (std::size_t i = 0; i < local->states.size(); ++i) {
    if (local->states[i] == kHeightMeasured) ++measured;
    confidence = i == 0 ? local->states[i] : worse_state(confidence, local->states[i]);
    hints += local->error_hints[i];
  }
  r.height = local->total();
  r.measured_ratio =
      static_cast<float>(static_cast<double>(measured) / static_cast<double>(std::max<std::uint64_t>(r.block_count, 1)));
  r.confidence = confidence;
  r.dirty = confidence != 0 || local->dirty;
  r.max_error_hint = hints;
  fenwick_add(tree_, r.page_index, r.height - old);
  first_refreshed_ = std::min(first_refreshed_, r.page_index);
  last_refreshed_ = std::max(last_refreshed_, r.page_index);
  return local;
}

std::optional<std::uint64_t> PageLayout::page_of_block(std::uint64_t position) const {
  auto it = std::upper_bound(pages_.begin(), pages_.end(), position,
                             [](std::uint64_t p, const PageRecord& r) { return p < r.block_start_index; });
  if (it == pages_.begin()) return std::nullopt;
  --it;
  if (position - it->block_start_index >= it->block_count) return std::nullopt;
  return static_cast<std::uint64_t>(it - pages_.begin());
}

std::optional<PageLayout::Located> PageLayout::locate(double y) const {
  const std::uint64_t n = pages_.size();
  if (n == 0) return std::nullopt;
  const double total = this->total();
  const double yc = std::isnan(y) ? y : std::min(std::max(total, 0.0), std::max(y, 0.0));
  if (yc >= total) return Located{n - 1, fenwick_prefix(tree_, n - 1), pages_[n - 1].height};
  std::uint64_t p = std::min(fenwick_lift(tree_, yc), n - 1);
  const double top = fenwick_prefix(tree_, p);
  return Located{p, top, yc - top};
}

}  // namespace tovrel::runtime
