#include "platform/ui/text_system.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/base/format.h"
#include "platform/ui/font_registry_qt.h"

namespace platform::ui {

namespace text = platform::text;

std::string display(const TextSystemFailure& f) {
  switch (f.kind) {
    case TextSystemError::InvalidFontData: return "invalid font data: " + f.detail;
    case TextSystemError::FontRejected: return "font rejected by the platform: " + f.detail;
    case TextSystemError::FontNotFound: return "font not found: " + f.detail;
    case TextSystemError::UnknownFont: return "unknown font id: " + f.detail;
    case TextSystemError::UnknownGlyph: return "unknown glyph: " + f.detail;
    case TextSystemError::InvalidFontSize: return "invalid font size: " + f.detail;
  }
  return f.detail;
}

std::shared_ptr<text::FontCollection> shared_font_collection() { return FontRegistry::instance().collection(); }

bool set_shared_font_collection(std::shared_ptr<text::FontCollection> fonts) {
  return FontRegistry::instance().set_collection(std::move(fonts));
}

namespace {

text::FontProperties properties_of(const Font& font) {
  return {std::clamp(font.weight, 1.0f, 1000.0f), 1.0f,
          font.style == FontStyle::Normal ? text::FontSlant::Normal : text::FontSlant::Italic};
}

TextSystemFailure unknown_font(FontId id) {
  return {TextSystemError::UnknownFont, fmt::format("{}", id.value)};
}

bool valid_size(float size) { return std::isfinite(size) && size > 0; }

}  // namespace

TextSystem::TextSystem() = default;
TextSystem::~TextSystem() = default;

std::vector<std::string> TextSystem::all_font_names() const {
  std::set<std::string> names;
  if (const auto& fonts = FontRegistry::instance().collection()) {
    for (std::string& n : fonts->family_names()) names.insert(std::move(n));
  }
  for (const QString& f : QFontDatabase::families()) names.insert(f.toStdString());
  return {names.begin(), names.end()};
}

base::Status<TextSystemFailure> TextSystem::add_fonts(std::vector<std::vector<std::uint8_t>> fonts) {
  std::vector<std::shared_ptr<const text::FontBlob>> blobs;
  blobs.reserve(fonts.size());
  for (auto& bytes : fonts) blobs.push_back(text::FontBlob::from_bytes(std::move(bytes)));
  return add_font_blobs(blobs);
}

base::Status<TextSystemFailure> TextSystem::add_font_blobs(std::span<const std::shared_ptr<const text::FontBlob>> blobs) {
  FontRegistry& registry = FontRegistry::instance();
  for (const auto& blob : blobs) {
    if (!blob || blob->face_count() == 0) {
      return std::unexpected(TextSystemFailure{TextSystemError::InvalidFontData, "no font face in the bytes"});
    }
    // Qt first: a font it refuses must not become resolvable through the
    // collection alone, or the two paths would disagree about it.
    PLATFORM_TRY_VOID(registry.register_with_qt(blob));
    if (const auto& fonts = registry.collection()) {
      if (auto added = fonts->add_font_blob(blob); !added) {
        return std::unexpected(TextSystemFailure{TextSystemError::InvalidFontData, text::display(added.error())});
      }
    }
  }
  return {};
}

TextResult<FontId> TextSystem::font_id(const Font& font) {
  FontRegistry& registry = FontRegistry::instance();
  const auto& fonts = registry.collection();
  if (fonts) {
    if (auto face = fonts->match_family(font.family, properties_of(font))) return registry.id_for_face(*face);
    return std::unexpected(TextSystemFailure{TextSystemError::FontNotFound, font.family});
  }
  // Without fontconfig only Qt's own matching is left.
  QRawFont raw = QRawFont::fromFont(qfont_for(font, kRegistryBaseSize));
  if (raw_font_usable(raw) && raw.familyName().compare(QString::fromStdString(font.family), Qt::CaseInsensitive) == 0) {
    if (auto id = registry.id_for_raw_font(raw)) return *id;
  }
  return std::unexpected(TextSystemFailure{TextSystemError::FontNotFound, font.family});
}

FontId TextSystem::resolve_font(const Font& font) {
  if (auto id = font_id(font)) return *id;
  FontRegistry& registry = FontRegistry::instance();
  if (const auto& fonts = registry.collection()) {
    if (auto id = registry.id_for_face(fonts->resolve(text::kUiFontFamily, properties_of(font)))) return *id;
  }
  Font ui = font;
  ui.family = std::string(text::kUiFontFamily);
  if (auto id = registry.id_for_raw_font(QRawFont::fromFont(qfont_for(ui, kRegistryBaseSize)))) return *id;
  // Whatever Qt draws by default; it always has some font.
  auto id = registry.id_for_raw_font(QRawFont::fromFont(QFont()));
  return id.value_or(FontId{});
}

TextResult<FontId> TextSystem::font_id_for_face(const std::shared_ptr<const text::FontBlob>& blob,
                                                std::uint32_t face_index) {
  FontRegistry& registry = FontRegistry::instance();
  const auto& fonts = registry.collection();
  if (!blob || !fonts) return std::unexpected(TextSystemFailure{TextSystemError::UnknownFont, "no font collection"});
  std::optional<text::FontId> face = fonts->find_face(blob->id(), face_index);
  // Only a blob the collection has never seen is registered here. Adding a
  // known file again would make it an "added" font that shadows its family's
  // other weights and styles in every later match.
  const bool blob_known = fonts->find_face(blob->id(), 0).has_value();
  if (!face && !blob_known) {
    PLATFORM_TRY_VOID(add_font_blobs(std::span(&blob, 1)));
    face = fonts->find_face(blob->id(), face_index);
  }
  if (!face) {
    return std::unexpected(TextSystemFailure{TextSystemError::UnknownFont,
                                             fmt::format("face {} of blob {}", face_index, blob->id())});
  }
  return registry.id_for_face(*face);
}

TextResult<Font> TextSystem::font(FontId id) const {
  const FontEntry* e = FontRegistry::instance().entry(id);
  if (!e) return std::unexpected(unknown_font(id));
  return e->font;
}

const text::FontFace* TextSystem::face(FontId id) const {
  const FontEntry* e = FontRegistry::instance().entry(id);
  return e ? e->face : nullptr;
}

TextResult<FontMetrics> TextSystem::metrics(FontId id, float font_size) const {
  const FontEntry* e = FontRegistry::instance().entry(id);
  if (!e) return std::unexpected(unknown_font(id));
  if (!valid_size(font_size)) {
    return std::unexpected(TextSystemFailure{TextSystemError::InvalidFontSize, fmt::format("{}", font_size)});
  }
  if (e->face) return e->face->metrics.scaled(font_size);
  const QRawFont& r = e->raw;
  FontMetrics m;
  m.units_per_em = static_cast<float>(r.unitsPerEm());
  const float to_units = m.units_per_em / static_cast<float>(r.pixelSize());
  m.ascent = static_cast<float>(r.ascent()) * to_units;
  m.descent = static_cast<float>(r.descent()) * to_units;
  m.line_gap = static_cast<float>(r.leading()) * to_units;
  m.x_height = static_cast<float>(r.xHeight()) * to_units;
  m.cap_height = static_cast<float>(r.capHeight()) * to_units;
  m.underline_offset = -static_cast<float>(r.underlinePosition()) * to_units;
  m.underline_thickness = static_cast<float>(r.lineThickness()) * to_units;
  m.strikeout_offset = m.x_height / 2;
  m.strikeout_thickness = m.underline_thickness;
  return m.scaled(font_size);
}

std::optional<GlyphId> TextSystem::glyph_for_char(FontId id, char32_t ch) const {
  const FontEntry* e = FontRegistry::instance().entry(id);
  if (!e) return std::nullopt;
  if (e->face) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(e->face->hb_font, ch, &glyph)) return glyph;
    return std::nullopt;
  }
  const char32_t one[1] = {ch};
  QList<quint32> glyphs = e->raw.glyphIndexesForString(QString::fromUcs4(one, 1));
  if (glyphs.size() != 1 || glyphs[0] == 0) return std::nullopt;
  return glyphs[0];
}

TextResult<float> TextSystem::advance(FontId id, GlyphId glyph, float font_size) const {
  FontRegistry& registry = FontRegistry::instance();
  PLATFORM_TRY_VOID(registry.check_glyph(id, glyph, font_size));
  const FontEntry* e = registry.entry(id);
  if (e->face) {
    // From the design units, as the paragraph engine measures: Qt rounds
    // advances to 1/64 px.
    return static_cast<float>(hb_font_get_glyph_h_advance(e->face->hb_font, glyph)) * font_size /
           e->face->metrics.units_per_em;
  }
  const QRawFont* raw = registry.raw_font(id, font_size);
  QList<QPointF> adv = raw->advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
  return adv.isEmpty() ? 0.0f : static_cast<float>(adv[0].x());
}

namespace {

// Byte offsets of the UTF-8 text at each UTF-16 index of its QString.
std::vector<std::size_t> utf8_offsets(const QString& q) {
  std::vector<std::size_t> out(static_cast<std::size_t>(q.size()) + 1);
  std::size_t bytes = 0;
  for (qsizetype i = 0; i < q.size(); ++i) {
    out[static_cast<std::size_t>(i)] = bytes;
    const char16_t c = q[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < q.size() && QChar::isLowSurrogate(q[i + 1].unicode())) {
      out[static_cast<std::size_t>(i) + 1] = bytes;
      bytes += 4;
      ++i;
    } else {
      bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
  }
  out.back() = bytes;
  return out;
}

struct GlyphKey {
  quint32 glyph;
  long x, y;
  auto operator<=>(const GlyphKey&) const = default;
};
GlyphKey key_of(quint32 glyph, QPointF p) {
  return {glyph, std::lround(p.x() * 64), std::lround(p.y() * 64)};
}

}  // namespace

ShapedLine TextSystem::shape_line(std::string_view utf8, float font_size, std::span<const TextRun> runs) {
  ShapedLine out;
  out.font_size = font_size;
  out.len = utf8.size();
  if (!valid_size(font_size)) return out;
  const QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const std::vector<std::size_t> offsets = utf8_offsets(q);
  auto utf16_at = [&](std::size_t byte) {
    auto it = std::lower_bound(offsets.begin(), offsets.end(), byte);
    return static_cast<int>(it - offsets.begin());
  };

  QTextLayout layout(q);
  const Font first = runs.empty() ? Font{} : runs.front().font;
  layout.setFont(qfont_for(first, font_size));
  QList<QTextLayout::FormatRange> formats;
  std::size_t at = 0;
  for (std::size_t i = 0; i < runs.size() && at < utf8.size(); ++i) {
    const std::size_t end = i + 1 == runs.size() ? utf8.size() : std::min(utf8.size(), at + runs[i].len);
    QTextLayout::FormatRange range;
    range.start = utf16_at(at);
    range.length = utf16_at(end) - range.start;
    range.format.setFont(qfont_for(runs[i].font, font_size));
    formats.push_back(range);
    at = end;
  }
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return out;
  out.width = static_cast<float>(line.naturalTextWidth());
  out.ascent = static_cast<float>(line.ascent());
  out.descent = static_cast<float>(line.descent());
  const float baseline = static_cast<float>(line.y() + line.ascent());

  // Qt 6.4 has no glyph-to-text index, so clusters are found by asking for
  // the glyphs of each grapheme in turn. A grapheme with no glyphs of its own
  // (the tail of a ligature) joins the cluster of the next one that has any,
  // and a glyph is credited to the first grapheme it appears for.
  std::map<GlyphKey, std::size_t> cluster_of;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, q);
  int start = 0;
  std::optional<int> pending;
  for (int next = graphemes.toNextBoundary(); next != -1 && start < q.size(); next = graphemes.toNextBoundary()) {
    const QList<QGlyphRun> part = layout.glyphRuns(start, next - start);
    bool any = false;
    const std::size_t index = offsets[static_cast<std::size_t>(pending.value_or(start))];
    for (const QGlyphRun& r : part) {
      const QList<quint32> ids = r.glyphIndexes();
      const QList<QPointF> pos = r.positions();
      for (qsizetype g = 0; g < ids.size(); ++g) {
        cluster_of.emplace(key_of(ids[g], pos[g]), index);
        any = true;
      }
    }
    if (any) {
      pending.reset();
    } else if (!pending) {
      pending = start;
    }
    start = next;
  }

  // Qt groups the glyphs of one font into one run wherever they stand on the
  // line, so runs are rebuilt here: glyphs in visual order (by pen position),
  // a new run wherever the font changes.
  struct Placed {
    FontId font;
    ShapedGlyph glyph;
  };
  std::vector<Placed> placed;
  FontRegistry& registry = FontRegistry::instance();
  for (const QGlyphRun& r : layout.glyphRuns()) {
    std::optional<FontId> id = registry.id_for_raw_font(r.rawFont());
    if (!id) continue;  // a script no font covers: nothing to draw with
    const QList<quint32> ids = r.glyphIndexes();
    const QList<QPointF> pos = r.positions();
    for (qsizetype g = 0; g < ids.size(); ++g) {
      ShapedGlyph glyph;
      glyph.id = ids[g];
      glyph.position = {static_cast<float>(pos[g].x()), static_cast<float>(pos[g].y()) - baseline};
      auto it = cluster_of.find(key_of(ids[g], pos[g]));
      glyph.index = it != cluster_of.end() ? it->second : 0;
      placed.push_back({*id, glyph});
    }
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.glyph.position.x < b.glyph.position.x; });
  for (const Placed& p : placed) {
    if (out.runs.empty() || !(out.runs.back().font_id == p.font)) out.runs.push_back(ShapedRun{p.font, {}});
    out.runs.back().glyphs.push_back(p.glyph);
  }
  return out;
}

}  // namespace platform::ui
