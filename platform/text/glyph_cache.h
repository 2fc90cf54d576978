// platform/text/glyph_cache.h — rasterised glyphs kept by (font, glyph,
// size, subpixel offset, flags), and the RGBA canvas they are drawn into.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/result.h"
#include "platform/text/glyph_scaler.h"

namespace platform::text {

// A horizontal device position cut into a whole pixel and a quarter-pixel
// variant (0..3): four rasters per glyph and size cover every position.
struct SubpixelPosition {
  std::int32_t pixel = 0;
  std::uint8_t variant = 0;
  float offset() const { return variant * 0.25f; }
};
SubpixelPosition quantize_x(float device_x);

struct GlyphRequest {
  FontRef font{};
  std::uint32_t glyph = 0;
  float size = 0;  // device pixels per em
  std::uint8_t subpixel_variant = 0;
  bool hint = true;
  float embolden = 0;  // outline growth, device pixels
  std::optional<float> skew{};  // degrees
  std::vector<std::int16_t> coords{};
  bool color_glyph = false;
  std::uint32_t foreground = 0xFF000000;  // 0xAARRGGBB; only colour glyphs depend on it
};

struct GlyphCacheStats {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t evictions = 0;
};

// Least-recently-used cache of glyph images, bounded by entries and bytes.
// One per thread (it is not locked).
class GlyphCache {
 public:
  explicit GlyphCache(std::size_t max_entries = 4096, std::size_t max_bytes = 16u << 20);
  ~GlyphCache();

  // The image of a glyph, rasterised on the first request; null when the
  // glyph has nothing to draw (a space). Blank results are cached too.
  [[nodiscard]] base::Result<std::shared_ptr<const GlyphImage>, ScaleError> get(ScaleContext& context,
                                                                                const GlyphRequest& request);
  GlyphCacheStats stats() const;
  void clear();

 private:
  struct Key {
    std::uint64_t blob_id;
    std::uint32_t face_index;
    std::uint32_t glyph;
    std::uint32_t size_bits;
    std::uint32_t embolden_bits;
    std::uint32_t skew_bits;
    std::uint32_t foreground;
    std::uint64_t coords_hash;
    std::uint8_t variant;
    std::uint8_t flags;
    bool operator==(const Key&) const = default;
  };
  static std::uint64_t hash_of(const Key& k);
  // Entries live in a flat array, linked in recency order by index; an
  // open-addressed table (linear probing) maps keys to them.
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Entry {
    Key key;
    std::uint64_t hash = 0;
    std::shared_ptr<const GlyphImage> image;
    std::size_t cost = 0;
    std::uint32_t older = kNone;  // towards the least recently used
    std::uint32_t newer = kNone;
  };
  std::uint32_t find(const Key& key, std::uint64_t hash) const;
  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_); }
  void insert_slot(std::uint32_t entry);
  void erase_slot(std::uint32_t entry);
  void grow();
  void unlink(std::uint32_t entry);
  void link_newest(std::uint32_t entry);

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;   // unused indices of entries_
  std::vector<std::uint32_t> table_;  // entry index + 1, 0 = empty
  int shift_ = 64;
  std::size_t count_ = 0;
  std::uint32_t oldest_ = kNone;
  std::uint32_t newest_ = kNone;
  std::size_t max_entries_;
  std::size_t max_bytes_;
  GlyphCacheStats stats_;
};

// An image of premultiplied RGBA pixels.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  static RgbaImage filled(std::uint32_t width, std::uint32_t height, std::uint32_t argb);
};

// Draws a glyph image with its origin at device pixel (x, y) on the
// baseline: masks in `argb`, colour images as they are (their alpha times
// the colour's alpha). Source-over; clipped to the image.
void draw_glyph(RgbaImage& target, const GlyphImage& glyph, std::int32_t x, std::int32_t y, std::uint32_t argb);
// Fills a rectangle (device pixels) with partial coverage on its edges.
void fill_rect(RgbaImage& target, float x, float y, float width, float height, std::uint32_t argb);

}  // namespace platform::text
