// platform/text/paragraph_cache.h — shaped paragraphs kept per thread, so a
// paragraph laid out again with the same text, styles, runs and inline boxes
// (re-wrapping at another width, a repaint, an unchanged block of a note) is
// copied instead of analysed and shaped again (internal; LayoutContext owns
// one through its ShapingCache).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/layout.h"

namespace platform::text {

struct StyleRunSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  StyleIndex style = 0;
  bool operator==(const StyleRunSpan&) const = default;
};

class ParagraphCache {
 public:
  // Bounded by entries and by an estimate of their bytes; a paragraph bigger
  // than the byte bound is never kept.
  explicit ParagraphCache(std::size_t max_entries = 64, std::size_t max_bytes = 96u << 20);

  struct Query {
    std::string_view text;
    std::span<const TextStyle> styles;
    std::span<const StyleRunSpan> spans;
    std::span<const InlineBox> boxes;  // sorted as the layout keeps them
    std::uint64_t font_generation = 0;
  };
  // The layout built for exactly this input (compared in full, not by hash
  // alone), or null.
  const Layout* find(const Query& query);
  // Keeps a copy of `layout`, built (unbroken) for `query`.
  void insert(const Query& query, const Layout& layout);
  void clear();

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::uint64_t font_generation = 0;
    std::vector<StyleRunSpan> spans;
    Layout layout;
    std::size_t bytes = 0;
    std::uint64_t last_use = 0;
  };
  static std::uint64_t hash_of(const Query& query);
  static std::size_t bytes_of(const Layout& layout);

  std::vector<Entry> entries_;
  std::size_t max_entries_;
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  std::uint64_t tick_ = 0;
};

}  // namespace platform::text
