// The renderer's glyph and text-decoration painting: glyphs are drawn with
// the QRawFont the font registry made from the face's own bytes.
#include <QGlyphRun>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "platform/ui/font_registry_qt.h"
#include "platform/ui/renderer_qt.h"

namespace platform::ui {

void Renderer::draw(QPainter& p, const GlyphRunPrimitive& run) {
  if (run.glyphs.empty() || run.color.is_transparent()) return;
  const QRawFont* raw = FontRegistry::instance().raw_font(run.font, run.font_size);
  if (!raw || !raw->isValid()) return;
  QList<quint32> ids;
  QList<QPointF> positions;
  ids.reserve(static_cast<qsizetype>(run.glyphs.size()));
  positions.reserve(static_cast<qsizetype>(run.glyphs.size()));
  for (const GlyphInstance& g : run.glyphs) {
    ids.push_back(g.id);
    positions.push_back(QPointF(g.origin.x, g.origin.y));
  }
  QGlyphRun glyphs;
  glyphs.setRawFont(*raw);
  glyphs.setGlyphIndexes(ids);
  glyphs.setPositions(positions);
  p.setPen(to_qcolor(run.color));
  p.drawGlyphRun(QPointF(0, 0), glyphs);
}

void Renderer::draw(QPainter& p, const DecorationPrimitive& d) {
  if (d.color.is_transparent() || d.bounds.size.width <= 0) return;
  const float thickness = d.bounds.size.height;
  if (!d.wavy) {
    p.fillRect(QRectF(d.bounds.origin.x, d.bounds.origin.y, d.bounds.size.width, thickness), to_qcolor(d.color));
    return;
  }
  // A wave of half-periods 2 × thickness (at least 2 px) around the middle of
  // a band three thicknesses high.
  const float half = std::max(2.0f, 2 * thickness);
  const float mid = d.bounds.origin.y + 1.5f * thickness;
  const float amplitude = thickness;
  const float x0 = d.bounds.origin.x, x1 = x0 + d.bounds.size.width;
  QPainterPath wave;
  wave.moveTo(x0, mid);
  bool up = true;
  for (float x = x0; x < x1; x += half, up = !up) {
    const float end = std::min(x + half, x1);
    const float peak = up ? mid - 2 * amplitude : mid + 2 * amplitude;
    // A partial last half-period keeps its share of the height.
    const float share = (end - x) / half;
    wave.quadTo((x + end) / 2, mid + (peak - mid) * share, end, mid);
  }
  QPen pen(to_qcolor(d.color), thickness);
  pen.setCapStyle(Qt::FlatCap);
  p.strokePath(wave, pen);
}

}  // namespace platform::ui
