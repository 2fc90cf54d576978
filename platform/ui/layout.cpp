#include "platform/ui/layout.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>

namespace platform::ui {
namespace {

using Opt = std::optional<float>;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Cache keys are packed into plain words so a lookup is a few integer
// compares: an unset dimension is a NaN pattern no computation produces.
constexpr std::uint32_t kUnset = 0x7fc0'0001u;
std::uint32_t pack(std::optional<float> v) { return v ? std::bit_cast<std::uint32_t>(*v) : kUnset; }

struct CacheKey {
  std::uint32_t known_w, known_h, parent_w, parent_h, avail_w, avail_h, kinds;
  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

CacheKey make_key(KnownDimensions known, KnownDimensions parent, AvailableSize avail, int unclamped) {
  return {pack(known.width),
          pack(known.height),
          pack(parent.width),
          pack(parent.height),
          std::bit_cast<std::uint32_t>(avail.width.value),
          std::bit_cast<std::uint32_t>(avail.height.value),
          static_cast<std::uint32_t>(avail.width.kind) | static_cast<std::uint32_t>(avail.height.kind) << 2 |
              static_cast<std::uint32_t>(unclamped + 1) << 4};
}

struct SizeCacheEntry {
  CacheKey key;
  Size result;
};
// Sizing results kept per node and frame: a node is asked a handful of
// different questions (base size, min-content, cross size) and deep trees
// would otherwise recompute subtrees once per ancestor question.
constexpr std::uint32_t kSizeCacheWays = 8;

struct MeasureCacheEntry {
  KnownDimensions known;
  AvailableSize available;
  Size result;
};

struct Measured {
  MeasureFn fn;
  std::vector<MeasureCacheEntry> cache;
};

struct Node {
  LayoutStyle style;
  std::uint32_t first_child = 0;
  std::uint32_t child_count = 0;
  std::uint32_t measure = UINT32_MAX;      // index into Impl::measures
  std::uint32_t cache_block = UINT32_MAX;  // index into Impl::size_cache, in blocks of kSizeCacheWays
  std::uint8_t cache_count = 0;
  std::uint8_t cache_next = 0;             // the slot to overwrite when full (oldest first)
  Point location;                          // relative to the parent's border box
  Size size;
  Size content;
  Point absolute;                          // relative to the computed root
};

// A growable array of trivially copyable entries that never zero-fills:
// the cache blocks are written before they are read.
template <class T>
class RawPool {
 public:
  std::uint32_t allocate(std::uint32_t n) {
    if (size_ + n > capacity_) {
      std::size_t cap = std::max<std::size_t>(capacity_ * 2, size_ + n + 1024);
      std::unique_ptr<T[]> grown(new T[cap]);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), sizeof(T) * size_);
      data_ = std::move(grown);
      capacity_ = cap;
    }
    auto at = static_cast<std::uint32_t>(size_);
    size_ += n;
    return at;
  }
  T* at(std::uint32_t i) { return data_.get() + i; }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

Opt clamp_opt(Opt v, Opt lo, Opt hi) {
  if (!v) return v;
  float r = *v;
  if (hi) r = std::min(r, *hi);
  if (lo) r = std::max(r, *lo);
  return r;
}
float clamp_f(float v, Opt lo, Opt hi) { return *clamp_opt(v, lo, hi); }
Opt sub(Opt v, float d) { return v ? Opt(std::max(0.f, *v - d)) : Opt(); }

AvailableSpace shrink_space(AvailableSpace a, float d) {
  if (a.is_definite()) return AvailableSpace::definite(std::max(0.f, a.value - d));
  return a;
}

struct Item {
  std::uint32_t node;
  Opt size_main, size_cross, min_main, max_main, min_cross, max_cross;
  float margin_main_start, margin_main_end, margin_cross_start, margin_cross_end;
  bool auto_main_start, auto_main_end, auto_cross_start, auto_cross_end;
  AlignItems align;
  float grow, shrink;
  float basis = 0, hyp_main = 0, target_main = 0;
  float hyp_cross = 0, target_cross = 0;
  float offset_main = 0, offset_cross = 0;
  bool frozen = false;
  float violation = 0;
  float outer_hyp() const { return hyp_main + margin_main_start + margin_main_end; }
  float outer_target() const { return target_main + margin_main_start + margin_main_end; }
  float margins_cross() const { return margin_cross_start + margin_cross_end; }
};

struct Line {
  std::size_t begin, end;
  float cross = 0;
  float offset_cross = 0;
};

// Per-depth scratch lists of a flex pass, reused across nodes and frames
// (flex recurses: each depth has its own).
struct FlexScratch {
  std::vector<Item> items;
  std::vector<Line> lines;
  std::vector<std::uint32_t> absolutes;
};

}  // namespace

struct LayoutEngine::Impl {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> child_ids;
  std::vector<Measured> measures;
  RawPool<SizeCacheEntry> size_cache;
  std::deque<FlexScratch> scratch;  // a deque: references stay valid while it grows
  std::size_t depth = 0;
};

// The algorithm proper, as a friend so it can reach the engine's settings.
struct LayoutAlgorithm {
  LayoutEngine& engine;
  LayoutEngine::Impl& d;

  Opt resolve(Length l, Opt basis) const {
    switch (l.kind) {
      case Length::Kind::Px: return l.value;
      case Length::Kind::Rems: return l.value * engine.rem_size_;
      case Length::Kind::Fraction: return basis ? Opt(*basis * l.value) : Opt();
      case Length::Kind::Auto: return {};
    }
    return {};
  }
  float resolve0(Length l, Opt basis) const { return resolve(l, basis).value_or(0.f); }
  Edges resolve_edges(const EdgesOf<Length>& e, Opt width) const {
    return {resolve0(e.top, width), resolve0(e.right, width), resolve0(e.bottom, width), resolve0(e.left, width)};
  }

  std::span<const std::uint32_t> children(const Node& n) const {
    return {d.child_ids.data() + n.first_child, n.child_count};
  }

  Size measure_leaf(Node& n, KnownDimensions known, AvailableSize avail) {
    Measured& m = d.measures[n.measure];
    for (const auto& e : m.cache) {
      if (e.known == known && e.available == avail) return e.result;
    }
    ++engine.measure_calls_;
    Size r = m.fn(known, avail);
    m.cache.push_back({known, avail, r});
    return r;
  }

  // `unclamped` names an axis (0 = width, 1 = height) on which the node's own
  // min and max are ignored: a flex base size is measured that way.
  Size compute_node(std::uint32_t id, KnownDimensions known, KnownDimensions parent, AvailableSize avail,
                    bool perform, int unclamped = -1) {
    Node& n = d.nodes[id];
    const LayoutStyle& st = n.style;
    if (st.display == Display::None) {
      if (perform) {
        n.size = {};
        n.content = {};
      }
      return {};
    }
    Opt min_w = resolve(st.min_size.width, parent.width), max_w = resolve(st.max_size.width, parent.width);
    Opt min_h = resolve(st.min_size.height, parent.height), max_h = resolve(st.max_size.height, parent.height);
    if (unclamped == 0) min_w = max_w = {};
    if (unclamped == 1) min_h = max_h = {};
    if (!known.width) known.width = clamp_opt(resolve(st.size.width, parent.width), min_w, max_w);
    if (!known.height) known.height = clamp_opt(resolve(st.size.height, parent.height), min_h, max_h);
    if (st.aspect_ratio && *st.aspect_ratio > 0) {
      if (known.width && !known.height) known.height = *known.width / *st.aspect_ratio;
      if (known.height && !known.width) known.width = *known.height * *st.aspect_ratio;
    }
    // A leaf without a measure callback is cheaper to size than to look up.
    const bool cached = !perform && (n.child_count > 0 || n.measure != UINT32_MAX);
    CacheKey key;
    if (cached) {
      key = make_key(known, parent, avail, unclamped);
      if (n.cache_block != UINT32_MAX) {
        const SizeCacheEntry* e = d.size_cache.at(n.cache_block);
        for (std::uint32_t i = 0; i < n.cache_count; ++i) {
          if (e[i].key == key) return e[i].result;
        }
      }
    }
    Size r = n.child_count == 0 ? leaf(n, known, parent, avail, min_w, max_w, min_h, max_h)
                                : flex(id, known, parent, avail, perform, min_w, max_w, min_h, max_h);
    Node& done = d.nodes[id];
    if (perform) {
      done.size = r;
    } else if (cached) {
      if (done.cache_block == UINT32_MAX) done.cache_block = d.size_cache.allocate(kSizeCacheWays);
      std::uint32_t slot;
      if (done.cache_count < kSizeCacheWays) {
        slot = done.cache_count++;
      } else {
        slot = done.cache_next;
        done.cache_next = static_cast<std::uint8_t>((slot + 1) % kSizeCacheWays);
      }
      *d.size_cache.at(done.cache_block + slot) = {key, r};
    }
    return r;
  }

  Size leaf(Node& n, KnownDimensions known, KnownDimensions parent, AvailableSize avail, Opt min_w, Opt max_w,
            Opt min_h, Opt max_h) {
    const LayoutStyle& st = n.style;
    Edges pad = resolve_edges(st.padding, parent.width);
    float pb_w = pad.left + pad.right + st.border.left + st.border.right;
    float pb_h = pad.top + pad.bottom + st.border.top + st.border.bottom;
    float w = known.width.value_or(pb_w), h = known.height.value_or(pb_h);
    if (n.measure != UINT32_MAX && (!known.width || !known.height)) {
      KnownDimensions inner{sub(known.width, pb_w), sub(known.height, pb_h)};
      AvailableSize inner_avail{known.width ? AvailableSpace::definite(*inner.width) : shrink_space(avail.width, pb_w),
                                known.height ? AvailableSpace::definite(*inner.height)
                                             : shrink_space(avail.height, pb_h)};
      Size s = measure_leaf(n, inner, inner_avail);
      if (!known.width) w = s.width + pb_w;
      if (!known.height) h = s.height + pb_h;
    }
    if (!known.width) w = clamp_f(w, min_w, max_w);
    if (!known.height) h = clamp_f(h, min_h, max_h);
    n.content = {w, h};
    return {std::max(w, pb_w), std::max(h, pb_h)};
  }

  static Opt& main_of(KnownDimensions& k, bool row) { return row ? k.width : k.height; }
  static Opt& cross_of(KnownDimensions& k, bool row) { return row ? k.height : k.width; }
  static float main_of(Size s, bool row) { return row ? s.width : s.height; }
  static float cross_of(Size s, bool row) { return row ? s.height : s.width; }
  static AvailableSpace& main_of(AvailableSize& a, bool row) { return row ? a.width : a.height; }
  static AvailableSpace& cross_of(AvailableSize& a, bool row) { return row ? a.height : a.width; }

  Size flex(std::uint32_t id, KnownDimensions known, KnownDimensions parent, AvailableSize avail, bool perform,
            Opt min_w, Opt max_w, Opt min_h, Opt max_h) {
    // Nodes are not added during a compute, so the reference stays valid.
    const LayoutStyle& st = d.nodes[id].style;
    if (d.depth == d.scratch.size()) d.scratch.emplace_back();
    FlexScratch& scratch = d.scratch[d.depth];
    struct Depth {
      std::size_t& depth;
      ~Depth() { --depth; }
    } depth_guard{++d.depth};
    const bool block = st.display == Display::Block;
    const bool row = !block && st.flex_direction == FlexDirection::Row;
    const bool wrap = !block && st.flex_wrap == FlexWrap::Wrap;
    Edges pad = resolve_edges(st.padding, parent.width);
    const Edges& bor = st.border;
    const float pb_l = pad.left + bor.left, pb_t = pad.top + bor.top;
    const float pb_w = pb_l + pad.right + bor.right, pb_h = pb_t + pad.bottom + bor.bottom;
    const float pb_main = row ? pb_w : pb_h, pb_cross = row ? pb_h : pb_w;
    Opt own_min_main = row ? min_w : min_h, own_max_main = row ? max_w : max_h;
    Opt own_min_cross = row ? min_h : min_w, own_max_cross = row ? max_h : max_w;

    KnownDimensions inner{sub(known.width, pb_w), sub(known.height, pb_h)};
    AvailableSize inner_avail{
        inner.width ? AvailableSpace::definite(*inner.width) : shrink_space(avail.width, pb_w),
        inner.height ? AvailableSpace::definite(*inner.height) : shrink_space(avail.height, pb_h)};
    const float gap_main = resolve0(row ? st.gap.width : st.gap.height, main_of(inner, row));
    const float gap_cross = resolve0(row ? st.gap.height : st.gap.width, cross_of(inner, row));

    // Collect the in-flow items and their flex base sizes.
    std::vector<Item>& items = scratch.items;
    std::vector<std::uint32_t>& absolutes = scratch.absolutes;
    items.clear();
    absolutes.clear();
    for (std::uint32_t c : children(d.nodes[id])) {
      const LayoutStyle& cs = d.nodes[c].style;
      if (cs.display == Display::None) {
        if (perform) compute_node(c, {}, inner, inner_avail, true);
        continue;
      }
      if (cs.position == Position::Absolute) {
        absolutes.push_back(c);
        continue;
      }
      // Built in place: recursion below uses the next depth's scratch.
      Item& it = items.emplace_back();
      it.node = c;
      SizeOf sz = cs.size, mn = cs.min_size, mx = cs.max_size;
      Opt basis_main = main_of(inner, row), basis_cross = cross_of(inner, row);
      it.size_main = resolve(row ? sz.width : sz.height, basis_main);
      it.size_cross = resolve(row ? sz.height : sz.width, basis_cross);
      it.min_main = resolve(row ? mn.width : mn.height, basis_main);
      it.max_main = resolve(row ? mx.width : mx.height, basis_main);
      it.min_cross = resolve(row ? mn.height : mn.width, basis_cross);
      it.max_cross = resolve(row ? mx.height : mx.width, basis_cross);
      if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
        float ar = row ? *cs.aspect_ratio : 1 / *cs.aspect_ratio;
        if (it.size_cross && !it.size_main) it.size_main = *it.size_cross * ar;
      }
      Edges m = resolve_edges(cs.margin, inner.width);
      const auto& ms = cs.margin;
      it.margin_main_start = row ? m.left : m.top;
      it.margin_main_end = row ? m.right : m.bottom;
      it.margin_cross_start = row ? m.top : m.left;
      it.margin_cross_end = row ? m.bottom : m.right;
      it.auto_main_start = (row ? ms.left : ms.top).is_auto();
      it.auto_main_end = (row ? ms.right : ms.bottom).is_auto();
      it.auto_cross_start = (row ? ms.top : ms.left).is_auto();
      it.auto_cross_end = (row ? ms.bottom : ms.right).is_auto();
      it.align = cs.align_self.value_or(st.align_items);
      it.grow = block ? 0 : cs.flex_grow;
      it.shrink = block ? 0 : cs.flex_shrink;

      // The cross size a stretched item will get, when it is known already.
      Opt stretched_cross = it.size_cross;
      if (!stretched_cross && it.align == AlignItems::Stretch && !it.auto_cross_start && !it.auto_cross_end &&
          cross_of(inner, row)) {
        stretched_cross = clamp_opt(*cross_of(inner, row) - it.margins_cross(), it.min_cross, it.max_cross);
      }
      Edges cpad = resolve_edges(cs.padding, inner.width);
      const float child_pb_main = row ? cpad.left + cpad.right + cs.border.left + cs.border.right
                                      : cpad.top + cpad.bottom + cs.border.top + cs.border.bottom;
      const Node& cn = d.nodes[c];
      // An empty box without a measure callback has no content: its size is
      // its own (or its padding and border), whatever the space offered.
      const bool empty_leaf =
          cn.child_count == 0 && cn.measure == UINT32_MAX && !(cs.aspect_ratio && *cs.aspect_ratio > 0);
      auto content_main = [&](AvailableSpace main_space) {
        if (empty_leaf) return it.size_main ? std::max(*it.size_main, child_pb_main) : child_pb_main;
        KnownDimensions ck;
        cross_of(ck, row) = stretched_cross;
        AvailableSize ca;
        main_of(ca, row) = shrink_space(main_space, it.margin_main_start + it.margin_main_end);
        cross_of(ca, row) = shrink_space(cross_of(inner_avail, row), it.margins_cross());
        return main_of(compute_node(c, ck, inner, ca, false, row ? 0 : 1), row);
      };

      Opt b = cs.flex_basis.is_auto() ? Opt() : resolve(cs.flex_basis, main_of(inner, row));
      if (block) b.reset();
      if (!b) b = it.size_main;
      if (!b) b = content_main(main_of(inner_avail, row));
      it.basis = *b;

      // CSS automatic minimum size: the min-content size for items whose
      // overflow is visible along the main axis, zero for clipping or
      // scrolling items.
      if (!it.min_main && !block) {
        Overflow o = row ? cs.overflow.x : cs.overflow.y;
        if (o == Overflow::Visible) {
          // Heights do not wrap: along a column the min-content size is the
          // content height at the item's width, the question the base size
          // asked (and cached) already.
          float content_min =
              content_main(row ? AvailableSpace::min_content() : main_of(inner_avail, row));
          if (it.size_main) content_min = std::min(content_min, *it.size_main);
          if (it.max_main) content_min = std::min(content_min, *it.max_main);
          it.min_main = content_min;
        }
      }
      it.hyp_main = std::max(clamp_f(it.basis, it.min_main, it.max_main), child_pb_main);
    }

    // Collect lines.
    std::vector<Line>& lines = scratch.lines;
    lines.clear();
    {
      float limit = kInf;
      if (main_of(inner, row)) {
        limit = *main_of(inner, row);
      } else if (main_of(inner_avail, row).is_definite()) {
        limit = main_of(inner_avail, row).value;
      } else if (main_of(inner_avail, row).kind == AvailableSpace::Kind::MinContent) {
        limit = 0;
      }
      std::size_t begin = 0;
      float used = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        float add = items[i].outer_hyp() + (i > begin ? gap_main : 0);
        if (wrap && i > begin && used + add > limit + 0.001f) {
          lines.push_back({begin, i});
          begin = i;
          used = items[i].outer_hyp();
        } else {
          used += add;
        }
      }
      lines.push_back({begin, items.size()});
    }

    // The container's inner main size.
    float inner_main;
    if (main_of(inner, row)) {
      inner_main = *main_of(inner, row);
    } else {
      float longest = 0;
      for (const Line& l : lines) {
        float sum = 0;
        for (std::size_t i = l.begin; i < l.end; ++i) sum += items[i].outer_hyp() + (i > l.begin ? gap_main : 0);
        longest = std::max(longest, sum);
      }
      if (wrap && main_of(inner_avail, row).is_definite() && lines.size() > 1) {
        longest = std::max(longest, main_of(inner_avail, row).value);
      }
      inner_main = std::max(0.f, clamp_f(longest + pb_main, own_min_main, own_max_main) - pb_main);
    }

    for (const Line& l : lines) resolve_flexible_lengths(items, l, inner_main, gap_main);

    // Hypothetical cross sizes.
    for (Item& it : items) {
      if (it.size_cross) {
        it.hyp_cross = clamp_f(*it.size_cross, it.min_cross, it.max_cross);
        continue;
      }
      // A stretched item in a single line of known cross size takes the
      // line's size: its content's cross size cannot change anything.
      if (!wrap && cross_of(inner, row) && it.align == AlignItems::Stretch && !it.auto_cross_start &&
          !it.auto_cross_end) {
        it.hyp_cross = clamp_f(*cross_of(inner, row) - it.margins_cross(), it.min_cross, it.max_cross);
        continue;
      }
      KnownDimensions ck;
      main_of(ck, row) = it.target_main;
      AvailableSize ca;
      main_of(ca, row) = AvailableSpace::definite(it.target_main);
      cross_of(ca, row) = shrink_space(cross_of(inner_avail, row), it.margins_cross());
      KnownDimensions pk = inner;
      main_of(pk, row) = inner_main;
      it.hyp_cross = clamp_f(cross_of(compute_node(it.node, ck, pk, ca, false), row), it.min_cross, it.max_cross);
    }

    // Line and container cross sizes.
    float lines_cross = 0;
    for (Line& l : lines) {
      for (std::size_t i = l.begin; i < l.end; ++i) l.cross = std::max(l.cross, items[i].hyp_cross + items[i].margins_cross());
      lines_cross += l.cross;
    }
    lines_cross += gap_cross * static_cast<float>(lines.size() - 1);
    float inner_cross = cross_of(inner, row)
                            ? *cross_of(inner, row)
                            : std::max(0.f, clamp_f(lines_cross + pb_cross, own_min_cross, own_max_cross) - pb_cross);
    if (!wrap) lines[0].cross = inner_cross;

    // Stretch, then place along both axes.
    float line_offset = 0;
    for (Line& l : lines) {
      l.offset_cross = line_offset;
      line_offset += l.cross + gap_cross;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        Item& it = items[i];
        bool stretch = it.align == AlignItems::Stretch && !it.size_cross && !it.auto_cross_start && !it.auto_cross_end;
        it.target_cross = stretch ? clamp_f(l.cross - it.margins_cross(), it.min_cross, it.max_cross) : it.hyp_cross;
        float free = l.cross - it.target_cross - it.margins_cross();
        int autos = int(it.auto_cross_start) + int(it.auto_cross_end);
        if (autos > 0 && free > 0) {
          it.offset_cross = it.auto_cross_start ? free / float(autos) : 0;
        } else if (it.align == AlignItems::Center) {
          it.offset_cross = free / 2;
        } else if (it.align == AlignItems::End) {
          it.offset_cross = free;
        } else {
          it.offset_cross = 0;
        }
        it.offset_cross += l.offset_cross + it.margin_cross_start;
      }
      place_main(items, l, inner_main, gap_main, st.justify_content);
    }

    Size result = row ? Size{inner_main + pb_w, inner_cross + pb_h} : Size{inner_cross + pb_w, inner_main + pb_h};
    if (!perform) return result;

    // Final layout of the children.
    KnownDimensions content_known{result.width - pb_w, result.height - pb_h};
    float extent_x = 0, extent_y = 0;
    for (const Item& it : items) {
      KnownDimensions ck;
      main_of(ck, row) = it.target_main;
      cross_of(ck, row) = it.target_cross;
      compute_node(it.node, ck, content_known,
                   {AvailableSpace::definite(*ck.width), AvailableSpace::definite(*ck.height)}, true);
      Node& cn = d.nodes[it.node];
      cn.location = row ? Point{pb_l + it.offset_main, pb_t + it.offset_cross}
                        : Point{pb_l + it.offset_cross, pb_t + it.offset_main};
      extent_x = std::max(extent_x, cn.location.x + cn.size.width + (row ? it.margin_main_end : it.margin_cross_end));
      extent_y = std::max(extent_y, cn.location.y + cn.size.height + (row ? it.margin_cross_end : it.margin_main_end));
    }
    for (std::uint32_t c : absolutes) place_absolute(c, result, bor, pb_l, pb_t);
    d.nodes[id].content = {std::max(result.width, extent_x + pad.right + bor.right),
                           std::max(result.height, extent_y + pad.bottom + bor.bottom)};
    return result;
  }

  // CSS flexbox §9.7: grow or shrink the unfrozen items until every item
  // respects its min and max.
  static void resolve_flexible_lengths(std::vector<Item>& items, const Line& l, float inner_main, float gap) {
    float gaps = gap * static_cast<float>(l.end - l.begin - (l.end > l.begin ? 1 : 0));
    float hyp_sum = gaps;
    for (std::size_t i = l.begin; i < l.end; ++i) hyp_sum += items[i].outer_hyp();
    const bool growing = hyp_sum < inner_main;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      it.target_main = it.hyp_main;
      float factor = growing ? it.grow : it.shrink;
      it.frozen = factor == 0 || (growing && it.basis > it.hyp_main) || (!growing && it.basis < it.hyp_main);
    }
    auto free_space = [&] {
      float used = gaps;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        const Item& it = items[i];
        used += (it.frozen ? it.target_main : it.basis) + it.margin_main_start + it.margin_main_end;
      }
      return inner_main - used;
    };
    const float initial_free = free_space();
    for (int guard = 0; guard < 64; ++guard) {
      bool any = false;
      for (std::size_t i = l.begin; i < l.end; ++i) any |= !items[i].frozen;
      if (!any) break;
      float free = free_space();
      float factors = 0;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        if (!items[i].frozen) factors += growing ? items[i].grow : items[i].shrink;
      }
      if (factors < 1) {
        float scaled = initial_free * factors;
        if (std::abs(scaled) < std::abs(free)) free = scaled;
      }
      if (growing) {
        for (std::size_t i = l.begin; i < l.end; ++i) {
          Item& it = items[i];
          if (!it.frozen) it.target_main = it.basis + (factors > 0 ? free * it.grow / factors : 0);
        }
      } else {
        float scaled_sum = 0;
        for (std::size_t i = l.begin; i < l.end; ++i) {
          if (!items[i].frozen) scaled_sum += items[i].shrink * items[i].basis;
        }
        for (std::size_t i = l.begin; i < l.end; ++i) {
          Item& it = items[i];
          if (it.frozen) continue;
          it.target_main = scaled_sum > 0 ? it.basis + free * (it.shrink * it.basis) / scaled_sum : it.basis;
        }
      }
      float total_violation = 0;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float clamped = std::max(0.f, clamp_f(it.target_main, it.min_main, it.max_main));
        it.violation = clamped - it.target_main;
        it.target_main = clamped;
        total_violation += it.violation;
      }
      for (std::size_t i = l.begin; i < l.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        if (total_violation == 0 || (total_violation > 0 && it.violation > 0) ||
            (total_violation < 0 && it.violation < 0)) {
          it.frozen = true;
        }
      }
    }
  }

  static void place_main(std::vector<Item>& items, const Line& l, float inner_main, float gap, JustifyContent justify) {
    std::size_t count = l.end - l.begin;
    if (count == 0) return;
    float used = gap * static_cast<float>(count - 1);
    int autos = 0;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      used += items[i].outer_target();
      autos += int(items[i].auto_main_start) + int(items[i].auto_main_end);
    }
    float free = inner_main - used;
    float auto_share = 0, start = 0, between = 0;
    if (autos > 0 && free > 0) {
      auto_share = free / float(autos);
    } else {
      switch (justify) {
        case JustifyContent::Start: break;
        case JustifyContent::Center: start = free / 2; break;
        case JustifyContent::End: start = free; break;
        case JustifyContent::SpaceBetween:
          if (free > 0 && count > 1) between = free / float(count - 1);
          break;
        case JustifyContent::SpaceAround:
          if (free > 0) {
            between = free / float(count);
            start = between / 2;
          } else {
            start = free / 2;
          }
          break;
        case JustifyContent::SpaceEvenly:
          if (free > 0) {
            between = free / float(count + 1);
            start = between;
          } else {
            start = free / 2;
          }
          break;
      }
    }
    float pos = start;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      pos += it.margin_main_start + (it.auto_main_start ? auto_share : 0);
      it.offset_main = pos;
      pos += it.target_main + it.margin_main_end + (it.auto_main_end ? auto_share : 0) + gap + between;
    }
  }

  // Absolutely positioned children are placed against the padding box.
  void place_absolute(std::uint32_t c, Size container, const Edges& bor, float pb_l, float pb_t) {
    const LayoutStyle& cs = d.nodes[c].style;
    Size cb{container.width - bor.left - bor.right, container.height - bor.top - bor.bottom};
    KnownDimensions cbk{cb.width, cb.height};
    Opt left = resolve(cs.inset.left, cb.width), right = resolve(cs.inset.right, cb.width);
    Opt top = resolve(cs.inset.top, cb.height), bottom = resolve(cs.inset.bottom, cb.height);
    Edges m = resolve_edges(cs.margin, cb.width);
    Opt w = clamp_opt(resolve(cs.size.width, cb.width), resolve(cs.min_size.width, cb.width),
                      resolve(cs.max_size.width, cb.width));
    Opt h = clamp_opt(resolve(cs.size.height, cb.height), resolve(cs.min_size.height, cb.height),
                      resolve(cs.max_size.height, cb.height));
    if (!w && left && right) w = std::max(0.f, cb.width - *left - *right - m.left - m.right);
    if (!h && top && bottom) h = std::max(0.f, cb.height - *top - *bottom - m.top - m.bottom);
    AvailableSize ca{AvailableSpace::definite(cb.width), AvailableSpace::definite(cb.height)};
    if (!w || !h) {
      Size s = compute_node(c, {w, h}, cbk, ca, false);
      if (!w) w = s.width;
      if (!h) h = s.height;
    }
    compute_node(c, {w, h}, cbk, {AvailableSpace::definite(*w), AvailableSpace::definite(*h)}, true);
    Node& cn = d.nodes[c];
    float x = left ? bor.left + *left + m.left : right ? bor.left + cb.width - *right - *w - m.right : pb_l + m.left;
    float y = top ? bor.top + *top + m.top : bottom ? bor.top + cb.height - *bottom - *h - m.bottom : pb_t + m.top;
    cn.location = {x, y};
  }

  void finalize(std::uint32_t id, Point origin) {
    Node& n = d.nodes[id];
    n.absolute = origin;
    for (std::uint32_t c : children(n)) finalize(c, origin + d.nodes[c].location);
  }
};

LayoutEngine::LayoutEngine() : impl_(std::make_unique<Impl>()) {}
LayoutEngine::~LayoutEngine() = default;

void LayoutEngine::clear() {
  impl_->nodes.clear();
  impl_->child_ids.clear();
  impl_->measures.clear();
  impl_->size_cache.clear();
  measure_calls_ = 0;
}

LayoutId LayoutEngine::add_node(const LayoutStyle& style, std::span<const LayoutId> children) {
  auto id = static_cast<std::uint32_t>(impl_->nodes.size());
  impl_->nodes.push_back(Node{.style = style,
                              .first_child = static_cast<std::uint32_t>(impl_->child_ids.size()),
                              .child_count = static_cast<std::uint32_t>(children.size())});
  for (LayoutId c : children) {
    assert(c.value < id);
    impl_->child_ids.push_back(c.value);
  }
  return {id};
}

LayoutId LayoutEngine::add_measured_node(const LayoutStyle& style, MeasureFn measure) {
  LayoutId id = add_node(style, {});
  impl_->nodes[id.value].measure = static_cast<std::uint32_t>(impl_->measures.size());
  impl_->measures.push_back({std::move(measure), {}});
  return id;
}

void LayoutEngine::compute(LayoutId root, AvailableSize available) {
  LayoutAlgorithm alg{*this, *impl_};
  const LayoutStyle& st = impl_->nodes[root.value].style;
  KnownDimensions known;
  KnownDimensions parent;
  if (available.width.is_definite()) parent.width = available.width.value;
  if (available.height.is_definite()) parent.height = available.height.value;
  if (st.size.width.is_auto() && available.width.is_definite()) known.width = available.width.value;
  if (st.size.height.is_auto() && available.height.is_definite()) known.height = available.height.value;
  // A root whose size is given needs no sizing pass before the real one.
  if (!known.width || !known.height) {
    Size s = alg.compute_node(root.value, known, parent, available, false);
    known = {s.width, s.height};
  }
  alg.compute_node(root.value, known, parent, available, true);
  impl_->nodes[root.value].location = {};
  alg.finalize(root.value, {});
}

Bounds LayoutEngine::bounds(LayoutId id) const {
  const Node& n = impl_->nodes.at(id.value);
  float l = round_to_device(n.absolute.x, scale_), t = round_to_device(n.absolute.y, scale_);
  float r = round_to_device(n.absolute.x + n.size.width, scale_);
  float b = round_to_device(n.absolute.y + n.size.height, scale_);
  return {{l, t}, {r - l, b - t}};
}

Size LayoutEngine::content_size(LayoutId id) const { return impl_->nodes.at(id.value).content; }
const LayoutStyle& LayoutEngine::style(LayoutId id) const { return impl_->nodes.at(id.value).style; }
std::size_t LayoutEngine::node_count() const { return impl_->nodes.size(); }

}  // namespace platform::ui
