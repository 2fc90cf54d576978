// platform/ui/renderer_qt.h — internal: paints a Scene with QPainter.
//
// Included only by this module's .cpp files (and benchmarks). Blurred
// shadows, decoded images and tinted SVG masks are cached across frames;
// caches are keyed by what decides their pixels, so a cache hit is exact.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/ui/scene.h"

namespace platform::ui {

// Least-recently-used store with an entry and a byte cap. Values live in
// list nodes, so a pointer stays valid until that entry is evicted.
template <class K, class V>
class LruCache {
 public:
  void set_limits(std::size_t entries, std::size_t bytes) {
    max_entries_ = entries;
    max_bytes_ = bytes;
    evict(nullptr);
  }
  V* get(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
  }
  // Inserts (or replaces) and evicts older entries past the caps; the new
  // entry itself stays even when it alone passes the byte cap.
  V& put(const K& key, V value, std::size_t bytes) {
    erase(key);
    order_.push_front({key, std::move(value), bytes});
    index_.emplace(key, order_.begin());
    bytes_ += bytes;
    evict(&order_.front());
    return order_.front().value;
  }
  // Adds to an entry's byte count (a value that grew).
  void grow(const K& key, std::size_t bytes) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    it->second->bytes += bytes;
    bytes_ += bytes;
    evict(&*it->second);
  }
  void erase(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= it->second->bytes;
    order_.erase(it->second);
    index_.erase(it);
  }
  std::size_t size() const { return index_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    K key;
    V value;
    std::size_t bytes;
  };
  void evict(const Entry* keep) {
    while (!order_.empty() && (index_.size() > max_entries_ || bytes_ > max_bytes_)) {
      if (&order_.back() == keep) break;
      bytes_ -= order_.back().bytes;
      index_.erase(order_.back().key);
      order_.pop_back();
    }
  }
  std::list<Entry> order_;  // most recent first
  std::unordered_map<K, typename std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
  std::size_t max_entries_ = SIZE_MAX, max_bytes_ = SIZE_MAX;
};

class Renderer {
 public:
  Renderer() { set_cache_limits({}); }
  // Paints `scene` (logical coordinates) into `target` at `scale` device
  // pixels per logical pixel. The target is not cleared.
  void paint(const Scene& scene, QImage& target, float scale);
  void paint(const Scene& scene, QPainter& painter);

  // Forgets the cached pixels of one image ("remove from the atlas").
  void drop_image(ImageId id);
  void set_cache_limits(const RenderCacheLimits& limits);
  RendererStats stats() const;

 private:
  void draw(QPainter& p, const QuadPrimitive& q);
  void draw(QPainter& p, const ShadowPrimitive& s);
  void draw(QPainter& p, const PathPrimitive& path);
  void draw(QPainter& p, const ImagePrimitive& img);
  void draw(QPainter& p, const SvgPrimitive& svg);
  void draw(QPainter& p, const TextPrimitive& text);
  void draw(QPainter& p, const GlyphRunPrimitive& run);         // renderer_text.cpp
  void draw(QPainter& p, const DecorationPrimitive& decoration);  // renderer_text.cpp
  const QImage& shadow_tile(const ShadowPrimitive& s, float scale, QPointF& offset);
  const QImage* image_frame(const ImagePrimitive& img);

  struct ImageEntry {
    std::shared_ptr<const RenderImage> keep_alive;  // the QImage wraps its bytes
    std::vector<QImage> frames;
    std::vector<QImage> gray;
  };
  LruCache<std::string, QImage> shadows_;
  LruCache<std::uint64_t, ImageEntry> images_;
  LruCache<std::string, QImage> svgs_;
  std::size_t shadow_hits_ = 0, shadow_misses_ = 0;
  float scale_ = 1;
};

// Helpers shared with tests and benchmarks.
QColor to_qcolor(Hsla c);
QPainterPath rounded_rect_path(const Bounds& b, const Corners& radii);
// Gaussian-like blur of an alpha mask (three box passes), in place.
void blur_alpha(QImage& alpha8, float sigma);
// The blurred, tinted picture of one shadow at `scale`; `origin` (logical)
// receives where its top-left lands before the shadow's offset is applied.
QImage make_shadow_tile(const ShadowPrimitive& s, float scale, QPointF* origin);

}  // namespace platform::ui
