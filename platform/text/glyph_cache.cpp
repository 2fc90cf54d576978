// platform/text/glyph_cache.cpp
#include "platform/text/glyph_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace platform::text {
namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// Source-over of a premultiplied colour with coverage `cov` (0..255).
inline void blend(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  // r, g, b, a premultiplied 0..255
  const std::uint32_t inv = 255 - a;
  dst[0] = static_cast<std::uint8_t>(r + (dst[0] * inv + 127) / 255);
  dst[1] = static_cast<std::uint8_t>(g + (dst[1] * inv + 127) / 255);
  dst[2] = static_cast<std::uint8_t>(b + (dst[2] * inv + 127) / 255);
  dst[3] = static_cast<std::uint8_t>(a + (dst[3] * inv + 127) / 255);
}

inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; }

// a·b/255 rounded, exact for 8-bit operands, without a division (vectorises).
inline std::uint32_t fast_mul255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// a·b/255 rounded in eight 16-bit lanes (a·b ≤ 255·255).
inline __m128i mul255_epi16(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels (16 bytes of `pixels`) drawn source-over in a colour with the
// coverage bytes in `four`, in 16-bit lanes. With an opaque colour the
// coverage is the alpha as it is (c·255/255 rounds to c exactly).
template <bool kOpaque>
inline __m128i blend_four(__m128i pixels, std::uint32_t four, __m128i color, __m128i alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  // Coverage of pixels 0,1,2,3 spread over their four channels.
  __m128i cov = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);  // c0 c1 c2 c3 (16-bit)
  cov = _mm_unpacklo_epi16(cov, cov);                                                // c0 c0 c1 c1 c2 c2 c3 c3
  auto blend = [&](__m128i d, __m128i c) {
    const __m128i a = kOpaque ? c : mul255_epi16(c, alpha);
    return _mm_add_epi16(mul255_epi16(color, a), mul255_epi16(d, _mm_sub_epi16(full, a)));
  };
  const __m128i lo = blend(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(cov, cov));  // c0×4 c1×4
  const __m128i hi = blend(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(cov, cov));  // c2×4 c3×4
  return _mm_packus_epi16(lo, hi);
}

// One row of a coverage mask drawn source-over in a colour, four pixels at a
// time with SSE2 (part of every x86-64 processor): spans without coverage
// are skipped, fully covered spans of an opaque colour are stored as they
// are, and the last one to three pixels go through the same arithmetic in a
// zero-padded block, so every pixel gets the same result.
template <bool kOpaque>
void blend_mask_row(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, __m128i color, __m128i alpha,
                    __m128i solid) {
  std::int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, src + i, 4);
    if (four == 0) continue;
    __m128i* out = reinterpret_cast<__m128i*>(dst + i * 4);
    if (kOpaque && four == 0xFFFFFFFFu) {
      _mm_storeu_si128(out, solid);
      continue;
    }
    _mm_storeu_si128(out, blend_four<kOpaque>(_mm_loadu_si128(out), four, color, alpha));
  }
  const std::int32_t rest = count - i;
  if (rest <= 0) return;
  std::uint32_t four = 0;
  for (std::int32_t k = 0; k < rest; ++k) four |= static_cast<std::uint32_t>(src[i + k]) << (8 * k);
  if (four == 0) return;
  // Fixed-size copies (a variable one would be a library call).
  auto copy_rest = [rest](void* to, const void* from) {
    if (rest == 3) {
      std::memcpy(to, from, 12);
    } else if (rest == 2) {
      std::memcpy(to, from, 8);
    } else {
      std::memcpy(to, from, 4);
    }
  };
  alignas(16) std::uint8_t block[16] = {};
  copy_rest(block, dst + i * 4);
  const __m128i blended = blend_four<kOpaque>(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), four, color, alpha);
  _mm_store_si128(reinterpret_cast<__m128i*>(block), blended);
  copy_rest(dst + i * 4, block);
}

void draw_mask(RgbaImage& target, const GlyphImage& glyph, std::int32_t left, std::int32_t top, std::int32_t x0,
               std::int32_t x1, std::int32_t y0, std::int32_t y1, std::uint32_t cr, std::uint32_t cg,
               std::uint32_t cb, std::uint32_t ca) {
  const auto w = static_cast<std::size_t>(glyph.placement.width);
  const __m128i color = _mm_setr_epi16(static_cast<short>(cr), static_cast<short>(cg), static_cast<short>(cb), 255,
                                       static_cast<short>(cr), static_cast<short>(cg), static_cast<short>(cb), 255);
  const __m128i alpha = _mm_set1_epi16(static_cast<short>(ca));
  const __m128i solid = _mm_set1_epi32(static_cast<int>(cr | cg << 8 | cb << 16 | 0xFFu << 24));
  const std::uint8_t* mask = glyph.data.data();
  // The target rows lie a whole image row apart, so the hardware does not
  // fetch them ahead; ask for all of them first so they load side by side.
  for (std::int32_t gy = y0; gy < y1; ++gy) {
    const std::uint8_t* row = target.pixels.data() + (static_cast<std::size_t>(top + gy) * target.width + left + x0) * 4;
    _mm_prefetch(reinterpret_cast<const char*>(row), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(row + (x1 - x0) * 4 - 1), _MM_HINT_T0);
  }
  for (std::int32_t gy = y0; gy < y1; ++gy) {
    std::uint8_t* row = target.pixels.data() + (static_cast<std::size_t>(top + gy) * target.width + left + x0) * 4;
    const std::uint8_t* src = mask + static_cast<std::size_t>(gy) * w + x0;
    if (ca == 255) {
      blend_mask_row<true>(row, src, x1 - x0, color, alpha, solid);
    } else {
      blend_mask_row<false>(row, src, x1 - x0, color, alpha, solid);
    }
  }
}

}  // namespace

SubpixelPosition quantize_x(float device_x) {
  const float q = std::round(device_x * 4.0f) / 4.0f;
  const float whole = std::floor(q);
  SubpixelPosition p;
  p.pixel = std::isfinite(whole) ? static_cast<std::int32_t>(std::clamp(whole, -2.0e9f, 2.0e9f)) : 0;
  p.variant = static_cast<std::uint8_t>(std::clamp(std::lround((q - whole) * 4.0f), 0L, 3L));
  return p;
}

std::uint64_t GlyphCache::hash_of(const Key& k) {
  std::uint64_t h = k.blob_id;
  h = mix(h, (static_cast<std::uint64_t>(k.face_index) << 32) | k.glyph);
  h = mix(h, (static_cast<std::uint64_t>(k.size_bits) << 32) | k.embolden_bits);
  h = mix(h, (static_cast<std::uint64_t>(k.skew_bits) << 32) | k.foreground);
  h = mix(h, k.coords_hash);
  h = mix(h, (static_cast<std::uint64_t>(k.variant) << 8) | k.flags);
  return h;
}

GlyphCache::GlyphCache(std::size_t max_entries, std::size_t max_bytes)
    : max_entries_(max_entries), max_bytes_(max_bytes) {}
GlyphCache::~GlyphCache() = default;

std::uint32_t GlyphCache::find(const Key& key, std::uint64_t hash) const {
  if (table_.empty()) return kNone;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = home(hash);; i = (i + 1) & mask) {
    const std::uint32_t slot = table_[i];
    if (slot == 0) return kNone;
    const Entry& entry = entries_[slot - 1];
    if (entry.hash == hash && entry.key == key) return slot - 1;
  }
}

void GlyphCache::insert_slot(std::uint32_t entry) {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = home(entries_[entry].hash);
  while (table_[i] != 0) i = (i + 1) & mask;
  table_[i] = entry + 1;
}

void GlyphCache::erase_slot(std::uint32_t entry) {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = home(entries_[entry].hash);
  while (table_[i] != entry + 1) i = (i + 1) & mask;
  // Backward shift: move later members of the probe chain into the hole.
  for (std::size_t j = (i + 1) & mask; table_[j] != 0; j = (j + 1) & mask) {
    const std::size_t k = home(entries_[table_[j] - 1].hash);
    // The entry at j may move to i when its home is not within (i, j].
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    table_[i] = table_[j];
    i = j;
  }
  table_[i] = 0;
}

void GlyphCache::grow() {
  const std::size_t size = table_.empty() ? 64 : table_.size() * 2;
  table_.assign(size, 0);
  shift_ = 64 - std::countr_zero(size);
  for (std::uint32_t e = newest_; e != kNone; e = entries_[e].older) insert_slot(e);
}

void GlyphCache::unlink(std::uint32_t entry) {
  Entry& e = entries_[entry];
  if (e.older != kNone) entries_[e.older].newer = e.newer; else oldest_ = e.newer;
  if (e.newer != kNone) entries_[e.newer].older = e.older; else newest_ = e.older;
  e.older = e.newer = kNone;
}

void GlyphCache::link_newest(std::uint32_t entry) {
  Entry& e = entries_[entry];
  e.older = newest_;
  e.newer = kNone;
  if (newest_ != kNone) entries_[newest_].newer = entry; else oldest_ = entry;
  newest_ = entry;
}

base::Result<std::shared_ptr<const GlyphImage>, ScaleError> GlyphCache::get(ScaleContext& context,
                                                                         const GlyphRequest& request) {
  Key key{};
  key.blob_id = request.font.blob->id();
  key.face_index = request.font.face_index;
  key.glyph = request.glyph;
  key.size_bits = std::bit_cast<std::uint32_t>(request.size);
  key.embolden_bits = std::bit_cast<std::uint32_t>(request.embolden);
  key.skew_bits = request.skew ? std::bit_cast<std::uint32_t>(*request.skew) : 0xFFFFFFFFu;
  key.foreground = request.color_glyph ? request.foreground : 0;
  std::uint64_t coords_hash = request.coords.size();
  for (std::int16_t c : request.coords) coords_hash = mix(coords_hash, static_cast<std::uint16_t>(c));
  key.coords_hash = coords_hash;
  key.variant = request.subpixel_variant;
  key.flags = static_cast<std::uint8_t>((request.hint ? 1 : 0) | (request.color_glyph ? 2 : 0));
  const std::uint64_t hash = hash_of(key);

  if (const std::uint32_t hit = find(key, hash); hit != kNone) {
    ++stats_.hits;
    if (hit != newest_) {
      unlink(hit);
      link_newest(hit);
    }
    return entries_[hit].image;
  }
  ++stats_.misses;
  PLATFORM_TRY(Scaler scaler, context.scaler(request.font, request.size, request.hint, request.coords));
  RenderOptions options;
  options.sources = default_sources(request.color_glyph);
  options.offset_x = request.subpixel_variant * 0.25f;
  options.embolden = request.embolden;
  if (request.skew) options.transform = GlyphTransform::skew(*request.skew);
  options.foreground = request.foreground;
  std::shared_ptr<const GlyphImage> image;
  if (auto rendered = scaler.render(request.glyph, options);
      rendered && rendered->placement.width > 0 && rendered->placement.height > 0) {
    image = std::make_shared<const GlyphImage>(std::move(*rendered));
  }
  const std::size_t cost = image ? std::max<std::size_t>(image->data.size(), 1) : 1;
  // Keep the table at most half full.
  if ((count_ + 1) * 2 > table_.size()) grow();
  std::uint32_t entry;
  if (!free_.empty()) {
    entry = free_.back();
    free_.pop_back();
  } else {
    entry = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  entries_[entry].key = key;
  entries_[entry].hash = hash;
  entries_[entry].image = image;
  entries_[entry].cost = cost;
  link_newest(entry);
  insert_slot(entry);
  ++count_;
  stats_.bytes += cost;
  while ((count_ > max_entries_ || stats_.bytes > max_bytes_) && oldest_ != kNone) {
    const std::uint32_t victim = oldest_;
    stats_.bytes -= entries_[victim].cost;
    erase_slot(victim);
    unlink(victim);
    entries_[victim].image.reset();
    free_.push_back(victim);
    --count_;
    ++stats_.evictions;
  }
  return image;
}

GlyphCacheStats GlyphCache::stats() const {
  GlyphCacheStats s = stats_;
  s.entries = count_;
  return s;
}

void GlyphCache::clear() {
  entries_.clear();
  free_.clear();
  table_.clear();
  shift_ = 64;
  count_ = 0;
  oldest_ = newest_ = kNone;
  stats_.bytes = 0;
}

RgbaImage RgbaImage::filled(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const std::uint32_t a = argb >> 24;
  const std::uint8_t px[4] = {static_cast<std::uint8_t>(mul255((argb >> 16) & 0xFF, a)),
                              static_cast<std::uint8_t>(mul255((argb >> 8) & 0xFF, a)),
                              static_cast<std::uint8_t>(mul255(argb & 0xFF, a)), static_cast<std::uint8_t>(a)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(px, px + 4, image.pixels.data() + i);
  return image;
}

void draw_glyph(RgbaImage& target, const GlyphImage& glyph, std::int32_t x, std::int32_t y, std::uint32_t argb) {
  const std::int32_t left = x + glyph.placement.left;
  const std::int32_t top = y - glyph.placement.top;
  const auto w = static_cast<std::int32_t>(glyph.placement.width);
  const auto h = static_cast<std::int32_t>(glyph.placement.height);
  const std::int32_t x0 = std::max(0, -left), y0 = std::max(0, -top);
  const std::int32_t x1 = std::min(w, static_cast<std::int32_t>(target.width) - left);
  const std::int32_t y1 = std::min(h, static_cast<std::int32_t>(target.height) - top);
  const std::uint32_t ca = argb >> 24, cr = (argb >> 16) & 0xFF, cg = (argb >> 8) & 0xFF, cb = argb & 0xFF;
  if (x0 >= x1) return;
  if (glyph.content == GlyphContent::Mask) {
    if (ca != 0) draw_mask(target, glyph, left, top, x0, x1, y0, y1, cr, cg, cb, ca);
    return;
  }
  for (std::int32_t gy = y0; gy < y1; ++gy) {
    std::uint8_t* row = target.pixels.data() + (static_cast<std::size_t>(top + gy) * target.width + left) * 4;
    const std::uint8_t* src = glyph.data.data() + static_cast<std::size_t>(gy) * w * 4;
    for (std::int32_t gx = x0; gx < x1; ++gx) {
      const std::uint8_t* p = src + gx * 4;
      if (p[3] == 0) continue;
      const std::uint32_t a = fast_mul255(p[3], ca);
      const std::uint32_t inv = 255 - a;
      std::uint8_t* d = row + gx * 4;
      d[0] = static_cast<std::uint8_t>(fast_mul255(p[0], a) + fast_mul255(d[0], inv));
      d[1] = static_cast<std::uint8_t>(fast_mul255(p[1], a) + fast_mul255(d[1], inv));
      d[2] = static_cast<std::uint8_t>(fast_mul255(p[2], a) + fast_mul255(d[2], inv));
      d[3] = static_cast<std::uint8_t>(a + fast_mul255(d[3], inv));
    }
  }
}

void fill_rect(RgbaImage& target, float x, float y, float width, float height, std::uint32_t argb) {
  if (width <= 0 || height <= 0) return;
  const float x_end = x + width, y_end = y + height;
  const std::int32_t px0 = std::max(0, static_cast<std::int32_t>(std::floor(x)));
  const std::int32_t py0 = std::max(0, static_cast<std::int32_t>(std::floor(y)));
  const std::int32_t px1 = std::min(static_cast<std::int32_t>(target.width), static_cast<std::int32_t>(std::ceil(x_end)));
  const std::int32_t py1 = std::min(static_cast<std::int32_t>(target.height), static_cast<std::int32_t>(std::ceil(y_end)));
  const std::uint32_t ca = argb >> 24, cr = (argb >> 16) & 0xFF, cg = (argb >> 8) & 0xFF, cb = argb & 0xFF;
  for (std::int32_t py = py0; py < py1; ++py) {
    const float cy = std::min<float>(py + 1, y_end) - std::max<float>(py, y);
    for (std::int32_t px = px0; px < px1; ++px) {
      const float cx = std::min<float>(px + 1, x_end) - std::max<float>(px, x);
      const auto cov = static_cast<std::uint32_t>(std::lround(std::clamp(cx * cy, 0.0f, 1.0f) * 255));
      if (cov == 0) continue;
      const std::uint32_t a = mul255(cov, ca);
      blend(target.pixels.data() + (static_cast<std::size_t>(py) * target.width + px) * 4, mul255(cr, a),
            mul255(cg, a), mul255(cb, a), a);
    }
  }
}

}  // namespace platform::text
