// platform/text/paragraph_cache.cpp
#include "platform/text/paragraph_cache.h"

#include <algorithm>
#include <functional>

namespace platform::text {

ParagraphCache::ParagraphCache(std::size_t max_entries, std::size_t max_bytes)
    : max_entries_(max_entries), max_bytes_(max_bytes) {}

std::uint64_t ParagraphCache::hash_of(const Query& query) {
  std::uint64_t h = std::hash<std::string_view>{}(query.text);
  auto mix = [&h](std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(query.font_generation);
  mix(query.styles.size());
  mix(query.boxes.size());
  for (const StyleRunSpan& span : query.spans) mix((static_cast<std::uint64_t>(span.end) << 16) | span.style);
  return h;
}

std::size_t ParagraphCache::bytes_of(const Layout& layout) {
  return sizeof(Layout) + layout.text().size() + layout.styles().size_bytes() + layout.runs().size_bytes() +
         layout.clusters().size() * (sizeof(Cluster) + 2 * sizeof(float)) + layout.glyphs().size_bytes() +
         layout.inline_boxes().size() * (sizeof(InlineBox) + 1) +
         layout.lines().size() * sizeof(Line) + layout.line_items().size() * (sizeof(LineItem) + 4);
}

const Layout* ParagraphCache::find(const Query& query) {
  if (entries_.empty()) return nullptr;
  const std::uint64_t hash = hash_of(query);
  for (Entry& entry : entries_) {
    if (entry.hash != hash || entry.font_generation != query.font_generation) continue;
    const Layout& layout = entry.layout;
    if (layout.text() != query.text || !std::ranges::equal(entry.spans, query.spans) ||
        !std::ranges::equal(layout.styles(), query.styles) || !std::ranges::equal(layout.inline_boxes(), query.boxes)) {
      continue;
    }
    entry.last_use = ++tick_;
    return &layout;
  }
  return nullptr;
}

void ParagraphCache::insert(const Query& query, const Layout& layout) {
  const std::size_t bytes = bytes_of(layout);
  if (bytes > max_bytes_ || max_entries_ == 0) return;
  // Results for fonts that have since changed can never be found again.
  std::erase_if(entries_, [&](const Entry& e) {
    const bool stale = e.font_generation != query.font_generation;
    if (stale) bytes_ -= e.bytes;
    return stale;
  });
  while (!entries_.empty() && (entries_.size() >= max_entries_ || bytes_ + bytes > max_bytes_)) {
    auto oldest = std::ranges::min_element(entries_, {}, &Entry::last_use);
    bytes_ -= oldest->bytes;
    entries_.erase(oldest);
  }
  entries_.push_back(Entry{hash_of(query), query.font_generation,
                           std::vector<StyleRunSpan>(query.spans.begin(), query.spans.end()), layout, bytes, ++tick_});
  bytes_ += bytes;
}

void ParagraphCache::clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace platform::text
