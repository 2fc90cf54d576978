#include "platform/ui/font_registry_qt.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <hb.h>

#include <bit>
#include <cmath>
#include <mutex>

#include "platform/base/format.h"

namespace platform::ui {

namespace text = platform::text;

namespace {

QByteArray bytes_of(const text::FontBlob& blob) {
  auto b = blob.bytes();
  return QByteArray::fromRawData(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QByteArray hb_table(hb_face_t* face, const char tag[4]) {
  hb_blob_t* blob = hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  QByteArray out(data, static_cast<qsizetype>(length));
  hb_blob_destroy(blob);
  return out;
}

// True when Qt's raw font is this very face: the tables that name it and
// fix its outlines' scale are byte for byte the same.
bool same_face(const QRawFont& raw, const text::FontFace& face) {
  for (const char* tag : {"head", "name", "maxp"}) {
    if (raw.fontTable(tag) != hb_table(face.hb_face, tag)) return false;
  }
  return true;
}

std::uint32_t qt_glyph_count(const QRawFont& raw) {
  QByteArray maxp = raw.fontTable("maxp");
  if (maxp.size() < 6) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(maxp[4]) << 8 | static_cast<unsigned char>(maxp[5]));
}

FontStyle style_of(text::FontSlant slant) { return slant == text::FontSlant::Italic ? FontStyle::Italic : FontStyle::Normal; }

}  // namespace

QFont qfont_for(const Font& font, float pixel_size) {
  QFont f;
  f.setFamilies({QString::fromStdString(font.family)});
  const float rounded = std::round(pixel_size);
  if (std::abs(rounded - pixel_size) < 1e-4f) {
    f.setPixelSize(std::max(1, static_cast<int>(rounded)));
  } else {
    // QFont takes fractional sizes only in points; Qt turns them back into
    // pixels at 72 points per inch of its logical DPI (QFont::pointSizeF).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 100;
    f.setPointSizeF(pixel_size * 72.0 / dpi);
  }
  f.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(std::lround(font.weight)), 1, 1000)));
  f.setStyle(font.style == FontStyle::Normal   ? QFont::StyleNormal
             : font.style == FontStyle::Italic ? QFont::StyleItalic
                                               : QFont::StyleOblique);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  f.setKerning(true);
  return f;
}

bool raw_font_usable(const QRawFont& raw) { return raw.isValid() && !raw.fontTable("head").isEmpty(); }

FontRegistry& FontRegistry::instance() {
  static FontRegistry* registry = new FontRegistry();  // lives for the process, like Qt's font database
  return *registry;
}

const std::shared_ptr<text::FontCollection>& FontRegistry::collection() {
  if (!collection_made_) {
    collection_made_ = true;
    if (auto made = text::FontCollection::create(); made) collection_ = std::move(*made);
  }
  return collection_;
}

bool FontRegistry::set_collection(std::shared_ptr<text::FontCollection> fonts) {
  if (!entries_.empty()) return false;
  collection_ = std::move(fonts);
  collection_made_ = true;
  return true;
}

const FontEntry* FontRegistry::entry(FontId id) const {
  if (id.value == 0 || id.value > entries_.size()) return nullptr;
  return &entries_[id.value - 1];
}

FontId FontRegistry::add_entry(FontEntry entry) {
  entry.id = FontId{static_cast<std::uint32_t>(entries_.size() + 1)};
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

base::Status<TextSystemFailure> FontRegistry::register_with_qt(const std::shared_ptr<const text::FontBlob>& blob) {
  if (qt_blobs_.contains(blob->id())) return {};
  // Qt keeps the QByteArray, which points into the blob; the blob is kept
  // alive by the entries (or here) for the life of the process.
  static std::vector<std::shared_ptr<const text::FontBlob>> kept;
  if (QFontDatabase::addApplicationFontFromData(bytes_of(*blob)) < 0) {
    return std::unexpected(TextSystemFailure{TextSystemError::FontRejected, fmt::format("blob {}", blob->id())});
  }
  kept.push_back(blob);
  qt_blobs_.insert(blob->id());
  return {};
}

TextResult<FontId> FontRegistry::id_for_face(text::FontId face_id) {
  if (auto it = by_face_.find(face_id); it != by_face_.end()) return it->second;
  const auto& fonts = collection();
  if (!fonts || face_id >= fonts->face_count()) {
    return std::unexpected(TextSystemFailure{TextSystemError::UnknownFont, fmt::format("face {}", face_id)});
  }
  const text::FontFace& face = fonts->face(face_id);
  PLATFORM_TRY_VOID(register_with_qt(face.blob));
  FontEntry e;
  e.face = &face;
  e.blob = face.blob;
  e.font = Font{face.family, face.weight, style_of(face.slant)};
  e.glyph_count = hb_face_get_glyph_count(face.hb_face);
  if (face.face_index == 0) {
    e.raw.loadFromData(bytes_of(*face.blob), kRegistryBaseSize, QFont::PreferNoHinting);
  } else {
    // QRawFont reads only the first face of a collection from bytes; the
    // other faces come through the font database the blob was added to.
    e.raw = QRawFont::fromFont(qfont_for(e.font, kRegistryBaseSize));
  }
  if (!raw_font_usable(e.raw) || !same_face(e.raw, face)) {
    return std::unexpected(TextSystemFailure{
        TextSystemError::FontRejected, fmt::format("{} {} (face {} of blob {})", face.family, face.style_name,
                                                   face.face_index, face.blob->id())});
  }
  FontId id = add_entry(std::move(e));
  by_face_.emplace(face_id, id);
  return id;
}

std::optional<FontId> FontRegistry::id_for_raw_font(const QRawFont& raw) {
  if (!raw_font_usable(raw)) return std::nullopt;
  const std::string family = raw.familyName().toStdString();
  const std::string key = fmt::format("{}|{}|{}|{}", family, raw.styleName().toStdString(), raw.weight(),
                                      static_cast<int>(raw.style()));
  if (auto it = by_qt_key_.find(key); it != by_qt_key_.end()) return it->second;
  std::optional<FontId> found;
  if (const auto& fonts = collection()) {
    text::FontProperties props{static_cast<float>(raw.weight()), 1.0f,
                               raw.style() == QFont::StyleNormal ? text::FontSlant::Normal : text::FontSlant::Italic};
    if (auto face_id = fonts->match_family(family, props)) {
      if (same_face(raw, fonts->face(*face_id))) {
        if (auto id = id_for_face(*face_id)) found = *id;
      }
    }
  }
  if (!found) {
    FontEntry e;
    e.font = Font{family, static_cast<float>(raw.weight()),
                  raw.style() == QFont::StyleNormal   ? FontStyle::Normal
                  : raw.style() == QFont::StyleItalic ? FontStyle::Italic
                                                      : FontStyle::Oblique};
    e.raw = raw;
    e.raw.setPixelSize(kRegistryBaseSize);
    e.glyph_count = qt_glyph_count(raw);
    found = add_entry(std::move(e));
  }
  by_qt_key_.emplace(key, found);
  return found;
}

base::Status<TextSystemFailure> FontRegistry::check_glyph(FontId id, GlyphId glyph, float font_size) const {
  const FontEntry* e = entry(id);
  if (!e) return std::unexpected(TextSystemFailure{TextSystemError::UnknownFont, fmt::format("{}", id.value)});
  if (glyph >= e->glyph_count) {
    return std::unexpected(
        TextSystemFailure{TextSystemError::UnknownGlyph, fmt::format("{} of font {}", glyph, id.value)});
  }
  if (!std::isfinite(font_size) || font_size <= 0) {
    return std::unexpected(TextSystemFailure{TextSystemError::InvalidFontSize, fmt::format("{}", font_size)});
  }
  return {};
}

const QRawFont* FontRegistry::raw_font(FontId id, float pixel_size) {
  const FontEntry* e = entry(id);
  if (!e) return nullptr;
  const std::uint64_t key = std::uint64_t{id.value} << 32 | std::bit_cast<std::uint32_t>(pixel_size);
  auto it = sized_.find(key);
  if (it == sized_.end()) {
    QRawFont sized = e->raw;
    sized.setPixelSize(pixel_size);
    it = sized_.emplace(key, std::move(sized)).first;
  }
  return &it->second;
}

}  // namespace platform::ui
