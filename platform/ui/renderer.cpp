#include "platform/ui/renderer_qt.h"

#include <QLinearGradient>
#include <QSvgRenderer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/base/format.h"
#include "platform/ui/text_qt.h"

namespace platform::ui {

namespace {

QRectF qrect(const Bounds& b) { return {b.origin.x, b.origin.y, b.size.width, b.size.height}; }

QBrush brush_for(const Fill& fill, const Bounds& b) {
  if (!fill.gradient) return QBrush(to_qcolor(fill.color));
  const LinearGradient& g = *fill.gradient;
  const float rad = g.angle * static_cast<float>(M_PI) / 180.f;
  const float dx = std::sin(rad), dy = -std::cos(rad);
  const float len = std::abs(b.size.width * dx) + std::abs(b.size.height * dy);
  Point c = b.center();
  QLinearGradient lg(c.x - dx * len / 2, c.y - dy * len / 2, c.x + dx * len / 2, c.y + dy * len / 2);
  for (const auto& s : g.stops) lg.setColorAt(std::clamp(s.percentage, 0.f, 1.f), to_qcolor(s.color));
  return QBrush(lg);
}

}  // namespace

QColor to_qcolor(Hsla c) {
  Rgba r = c.to_rgb();
  return QColor::fromRgbF(r.r, r.g, r.b, r.a);
}

QPainterPath rounded_rect_path(const Bounds& b, const Corners& radii_in) {
  QPainterPath path;
  Corners r = radii_in.clamped(b.size);
  const float l = b.left(), t = b.top(), rt = b.right(), bm = b.bottom();
  path.moveTo(l + r.top_left, t);
  path.lineTo(rt - r.top_right, t);
  if (r.top_right > 0) path.arcTo(rt - 2 * r.top_right, t, 2 * r.top_right, 2 * r.top_right, 90, -90);
  path.lineTo(rt, bm - r.bottom_right);
  if (r.bottom_right > 0) path.arcTo(rt - 2 * r.bottom_right, bm - 2 * r.bottom_right, 2 * r.bottom_right, 2 * r.bottom_right, 0, -90);
  path.lineTo(l + r.bottom_left, bm);
  if (r.bottom_left > 0) path.arcTo(l, bm - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left, 270, -90);
  path.lineTo(l, t + r.top_left);
  if (r.top_left > 0) path.arcTo(l, t, 2 * r.top_left, 2 * r.top_left, 180, -90);
  path.closeSubpath();
  return path;
}

void blur_alpha(QImage& img, float sigma) {
  if (sigma <= 0) return;
  // Three box blurs of width w approximate a Gaussian of this sigma.
  int w = std::max(1, static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5)));
  const int width = img.width(), height = img.height();
  std::vector<std::uint8_t> tmp(static_cast<std::size_t>(std::max(width, height)));
  auto pass = [&](std::uint8_t* data, int count, int stride) {
    // Box of w pixels centred (for even w, shifted left; the next pass shifts right).
    int lo = w / 2, hi = w - lo - 1;
    for (int rep = 0; rep < 3; ++rep) {
      std::swap(lo, hi);
      int sum = 0;
      for (int i = -lo - 1; i < hi; ++i) {
        if (i >= 0 && i < count) sum += data[i * stride];
      }
      for (int i = 0; i < count; ++i) {
        int add = i + hi, drop = i - lo - 1;
        if (add < count) sum += data[add * stride];
        if (drop >= 0) sum -= data[drop * stride];
        tmp[i] = static_cast<std::uint8_t>((sum + w / 2) / w);
      }
      for (int i = 0; i < count; ++i) data[i * stride] = tmp[i];
    }
  };
  const int bpl = static_cast<int>(img.bytesPerLine());
  std::uint8_t* bits = img.bits();
  for (int y = 0; y < height; ++y) pass(bits + static_cast<std::ptrdiff_t>(y) * bpl, width, 1);
  for (int x = 0; x < width; ++x) pass(bits + x, height, bpl);
}

void Renderer::paint(const Scene& scene, QImage& target, float scale) {
  QPainter p(&target);
  p.scale(scale, scale);
  scale_ = scale;
  paint(scene, p);
}

void Renderer::paint(const Scene& scene, QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const ContentMask* current = nullptr;
  for (const Primitive& prim : scene.primitives()) {
    const ContentMask& mask = std::visit([](const auto& x) -> const ContentMask& { return x.mask; }, prim);
    if (!current || !(*current == mask)) {
      p.setClipRect(qrect(mask.bounds));
      current = &mask;
    }
    std::visit([&](const auto& x) { draw(p, x); }, prim);
  }
}

void Renderer::draw(QPainter& p, const QuadPrimitive& q) {
  const bool border = q.border_widths.top > 0 || q.border_widths.right > 0 || q.border_widths.bottom > 0 ||
                      q.border_widths.left > 0;
  const bool has_border = border && !q.border_color.is_transparent();
  if (q.corner_radii.is_zero()) {
    if (!q.background.is_transparent()) p.fillRect(qrect(q.bounds), brush_for(q.background, q.bounds));
    if (has_border) {
      const Edges& e = q.border_widths;
      QColor c = to_qcolor(q.border_color);
      const Bounds& b = q.bounds;
      p.fillRect(QRectF(b.left(), b.top(), b.size.width, e.top), c);
      p.fillRect(QRectF(b.left(), b.bottom() - e.bottom, b.size.width, e.bottom), c);
      p.fillRect(QRectF(b.left(), b.top() + e.top, e.left, b.size.height - e.top - e.bottom), c);
      p.fillRect(QRectF(b.right() - e.right, b.top() + e.top, e.right, b.size.height - e.top - e.bottom), c);
    }
    return;
  }
  QPainterPath outer = rounded_rect_path(q.bounds, q.corner_radii);
  if (!q.background.is_transparent()) p.fillPath(outer, brush_for(q.background, q.bounds));
  if (has_border) {
    const Edges& e = q.border_widths;
    Corners r = q.corner_radii.clamped(q.bounds.size);
    Bounds inner{{q.bounds.left() + e.left, q.bounds.top() + e.top},
                 {std::max(0.f, q.bounds.size.width - e.left - e.right),
                  std::max(0.f, q.bounds.size.height - e.top - e.bottom)}};
    Corners ir{std::max(0.f, r.top_left - std::max(e.top, e.left)), std::max(0.f, r.top_right - std::max(e.top, e.right)),
               std::max(0.f, r.bottom_right - std::max(e.bottom, e.right)),
               std::max(0.f, r.bottom_left - std::max(e.bottom, e.left))};
    QPainterPath ring = outer;
    ring.addPath(rounded_rect_path(inner, ir));
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, to_qcolor(q.border_color));
  }
}

namespace {

// What decides a shadow tile's pixels: its size in device pixels, radii,
// blur, spread, offset (inset shadows), colour and scale.
struct ShadowGeometry {
  Bounds box;
  Corners radii;
  float sigma, pad;
  int width, height;
};

ShadowGeometry shadow_geometry(const ShadowPrimitive& s, float scale) {
  const BoxShadow& sh = s.shadow;
  ShadowGeometry g;
  g.sigma = sh.blur_radius / 2 * scale;
  g.pad = std::ceil(g.sigma * 3);
  g.box = sh.inset ? s.bounds : s.bounds.dilated(sh.spread_radius);
  g.radii = s.corner_radii;
  if (!sh.inset) {
    auto grow = [&](float v) { return v > 0 ? v + sh.spread_radius : 0.f; };
    g.radii = {grow(g.radii.top_left), grow(g.radii.top_right), grow(g.radii.bottom_right), grow(g.radii.bottom_left)};
  }
  g.width = static_cast<int>(std::ceil(g.box.size.width * scale + 2 * g.pad));
  g.height = static_cast<int>(std::ceil(g.box.size.height * scale + 2 * g.pad));
  return g;
}

}  // namespace

QImage make_shadow_tile(const ShadowPrimitive& s, float scale, QPointF* origin) {
  const BoxShadow& sh = s.shadow;
  const ShadowGeometry g = shadow_geometry(s, scale);
  if (origin) *origin = QPointF(g.box.left() - g.pad / scale, g.box.top() - g.pad / scale);
  QImage mask(g.width, g.height, QImage::Format_Alpha8);
  // Fill before a painter opens the image: filling under an active painter fails.
  mask.fill(sh.inset ? Qt::black : Qt::transparent);
  {
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing, true);
    Bounds local{{g.pad, g.pad}, {g.box.size.width * scale, g.box.size.height * scale}};
    const Corners& r = g.radii;
    Corners lr{r.top_left * scale, r.top_right * scale, r.bottom_right * scale, r.bottom_left * scale};
    if (!sh.inset) {
      mp.fillPath(rounded_rect_path(local, lr), Qt::black);
    } else {
      // An inset shadow is the blurred outside of the box, shifted and shrunk.
      mp.setCompositionMode(QPainter::CompositionMode_Clear);
      Bounds hole{{local.left() + (sh.offset.x + sh.spread_radius) * scale,
                   local.top() + (sh.offset.y + sh.spread_radius) * scale},
                  {std::max(0.f, local.size.width - 2 * sh.spread_radius * scale),
                   std::max(0.f, local.size.height - 2 * sh.spread_radius * scale)}};
      mp.fillPath(rounded_rect_path(hole, lr), Qt::black);
    }
  }
  blur_alpha(mask, g.sigma);
  QImage tinted(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
  tinted.fill(to_qcolor(sh.color));
  {
    QPainter tp(&tinted);
    tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tp.drawImage(0, 0, mask);
  }
  tinted.setDevicePixelRatio(scale);
  return tinted;
}

const QImage& Renderer::shadow_tile(const ShadowPrimitive& s, float scale, QPointF& offset) {
  const BoxShadow& sh = s.shadow;
  const ShadowGeometry g = shadow_geometry(s, scale);
  const Corners& r = g.radii;
  std::string key = fmt::format("{}x{}|{},{},{},{}|{}|{}|{}|{},{}|{:08x}", g.width, g.height, r.top_left, r.top_right,
                                r.bottom_right, r.bottom_left, sh.blur_radius, sh.spread_radius, sh.inset,
                                sh.offset.x, sh.offset.y, sh.color.to_rgba());
  fmt::format_to(std::back_inserter(key), "|{}|{}x{}", scale, s.bounds.size.width, s.bounds.size.height);
  offset = QPointF(g.box.left() - g.pad / scale, g.box.top() - g.pad / scale);
  if (QImage* hit = shadows_.get(key)) {
    ++shadow_hits_;
    return *hit;
  }
  ++shadow_misses_;
  QImage tinted = make_shadow_tile(s, scale, nullptr);
  const auto bytes = static_cast<std::size_t>(tinted.sizeInBytes());
  return shadows_.put(key, std::move(tinted), bytes);
}

void Renderer::draw(QPainter& p, const ShadowPrimitive& s) {
  if (s.shadow.color.is_transparent()) return;
  QPointF origin;
  const QImage& tile = shadow_tile(s, scale_, origin);
  if (s.shadow.inset) {
    p.save();
    p.setClipPath(rounded_rect_path(s.bounds, s.corner_radii), Qt::IntersectClip);
    p.drawImage(origin, tile);
    p.restore();
  } else {
    p.drawImage(origin + QPointF(s.shadow.offset.x, s.shadow.offset.y), tile);
  }
}

void Renderer::draw(QPainter& p, const PathPrimitive& pp) {
  if (!pp.path || pp.path->empty()) return;
  QPainterPath path;
  for (const auto& c : pp.path->commands()) {
    switch (c.verb) {
      case Path::Verb::Move: path.moveTo(c.p[0].x, c.p[0].y); break;
      case Path::Verb::Line: path.lineTo(c.p[0].x, c.p[0].y); break;
      case Path::Verb::Quad: path.quadTo(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y); break;
      case Path::Verb::Cubic: path.cubicTo(c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y); break;
      case Path::Verb::Close: path.closeSubpath(); break;
    }
  }
  path.setFillRule(pp.path->fill_rule() == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  if (pp.stroke) {
    QPen pen(to_qcolor(pp.stroke_color), pp.stroke->width);
    pen.setCapStyle(pp.stroke->cap == LineCap::Butt    ? Qt::FlatCap
                    : pp.stroke->cap == LineCap::Round ? Qt::RoundCap
                                                       : Qt::SquareCap);
    pen.setJoinStyle(pp.stroke->join == LineJoin::Miter   ? Qt::MiterJoin
                     : pp.stroke->join == LineJoin::Round ? Qt::RoundJoin
                                                          : Qt::BevelJoin);
    pen.setMiterLimit(pp.stroke->miter_limit);
    p.strokePath(path, pen);
  } else {
    QRectF br = path.boundingRect();
    p.fillPath(path, brush_for(pp.fill, {{float(br.x()), float(br.y())}, {float(br.width()), float(br.height())}}));
  }
}

const QImage* Renderer::image_frame(const ImagePrimitive& ip) {
  const std::uint64_t id = ip.image->id().value;
  ImageEntry* found = images_.get(id);
  if (!found) {
    ImageEntry fresh;
    fresh.keep_alive = ip.image;
    std::size_t bytes = 0;
    for (const auto& f : ip.image->frames()) {
      fresh.frames.emplace_back(f.bgra.data(), f.width, f.height, f.width * 4, QImage::Format_ARGB32_Premultiplied);
      bytes += f.bgra.size();
    }
    found = &images_.put(id, std::move(fresh), bytes);
  }
  ImageEntry& entry = *found;
  if (ip.frame >= entry.frames.size()) return nullptr;
  if (!ip.grayscale) return &entry.frames[ip.frame];
  if (entry.gray.empty()) {
    for (const QImage& f : entry.frames) {
      QImage g = f.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // Keep the alpha of the original.
      QPainter gp(&g);
      gp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      gp.drawImage(0, 0, f);
      gp.end();
      entry.gray.push_back(std::move(g));
    }
    std::size_t bytes = 0;
    for (const QImage& g : entry.gray) bytes += static_cast<std::size_t>(g.sizeInBytes());
    images_.grow(id, bytes);  // never evicts the entry itself
  }
  return &entry.gray[ip.frame];
}

void Renderer::draw(QPainter& p, const ImagePrimitive& ip) {
  if (!ip.image) return;
  const QImage* frame = image_frame(ip);
  if (!frame) return;
  if (ip.corner_radii.is_zero()) {
    p.drawImage(qrect(ip.bounds), *frame);
    return;
  }
  p.save();
  p.setClipPath(rounded_rect_path(ip.bounds, ip.corner_radii), Qt::IntersectClip);
  p.drawImage(qrect(ip.bounds), *frame);
  p.restore();
}

void Renderer::drop_image(ImageId id) { images_.erase(id.value); }

void Renderer::set_cache_limits(const RenderCacheLimits& l) {
  images_.set_limits(l.images, l.image_bytes);
  svgs_.set_limits(l.svg_masks, l.svg_bytes);
  shadows_.set_limits(l.shadow_tiles, l.shadow_bytes);
}

RendererStats Renderer::stats() const {
  RendererStats s;
  s.shadow_cache_entries = shadows_.size();
  s.shadow_cache_bytes = shadows_.bytes();
  s.shadow_cache_hits = shadow_hits_;
  s.shadow_cache_misses = shadow_misses_;
  s.image_cache_entries = images_.size();
  s.image_cache_bytes = images_.bytes();
  s.svg_cache_entries = svgs_.size();
  s.svg_cache_bytes = svgs_.bytes();
  return s;
}

void Renderer::draw(QPainter& p, const SvgPrimitive& sp) {
  if (!sp.svg) return;
  const int w = static_cast<int>(std::ceil(sp.bounds.size.width * scale_));
  const int h = static_cast<int>(std::ceil(sp.bounds.size.height * scale_));
  if (w <= 0 || h <= 0) return;
  std::string key = fmt::format("{}|{}x{}|{:08x}", sp.svg->key, w, h, sp.color.to_rgba());
  QImage* mask = svgs_.get(key);
  if (!mask) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QSvgRenderer svg(QByteArray::fromStdString(sp.svg->data));
      QPainter sp2(&img);
      sp2.setRenderHint(QPainter::Antialiasing, true);
      svg.render(&sp2, QRectF(0, 0, w, h));
      // Keep the shape, replace its colours: a one-colour mask.
      sp2.setCompositionMode(QPainter::CompositionMode_SourceIn);
      sp2.fillRect(QRectF(0, 0, w, h), to_qcolor(sp.color));
    }
    img.setDevicePixelRatio(scale_);
    const auto bytes = static_cast<std::size_t>(img.sizeInBytes());
    mask = &svgs_.put(key, std::move(img), bytes);
  }
  p.drawImage(QPointF(sp.bounds.origin.x, sp.bounds.origin.y), *mask);
}

void Renderer::draw(QPainter& p, const TextPrimitive& tp) {
  if (!tp.layout) return;
  const auto& impl = tp.layout->impl();
  p.setPen(to_qcolor(tp.color));
  impl.layout.draw(&p, QPointF(tp.origin.x, tp.origin.y));
}

}  // namespace platform::ui
