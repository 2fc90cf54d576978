// platform/ui/font_registry_qt.h — internal: the process-wide table behind
// font ids. Each entry ties a framework font id to a face of the shared font
// collection (its FontBlob and face index) and to the QRawFont Qt draws it
// with, made from that blob's bytes. Fonts Qt picked on its own (fallbacks of
// QTextLayout the collection does not know) get entries without a face.
// Included only by this module's .cpp files. Main thread only.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QRawFont>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/ui/text_system.h"

namespace platform::ui {

struct FontEntry {
  FontId id;
  const platform::text::FontFace* face = nullptr;  // null: a font only Qt knows
  std::shared_ptr<const platform::text::FontBlob> blob;
  Font font;
  QRawFont raw;  // at kRegistryBaseSize
  std::uint32_t glyph_count = 0;
};

inline constexpr float kRegistryBaseSize = 16.0f;

class FontRegistry {
 public:
  static FontRegistry& instance();

  // Null when fontconfig could not be loaded: then only Qt's fonts exist.
  const std::shared_ptr<platform::text::FontCollection>& collection();
  bool set_collection(std::shared_ptr<platform::text::FontCollection> fonts);

  const FontEntry* entry(FontId id) const;
  // The entry of a collection face, made on first use.
  TextResult<FontId> id_for_face(platform::text::FontId face);
  // The entry of the font behind a QGlyphRun; none for an unusable font.
  std::optional<FontId> id_for_raw_font(const QRawFont& raw);
  // Hands a blob's faces to Qt's font database (once per blob).
  [[nodiscard]] base::Status<TextSystemFailure> register_with_qt(
      const std::shared_ptr<const platform::text::FontBlob>& blob);
  // Fails for an id never handed out, a glyph outside the font or a size
  // that is not a positive finite number.
  [[nodiscard]] base::Status<TextSystemFailure> check_glyph(FontId id, GlyphId glyph, float font_size) const;
  // The QRawFont of an id at a pixel size (cached).
  const QRawFont* raw_font(FontId id, float pixel_size);

 private:
  FontRegistry() = default;
  FontId add_entry(FontEntry entry);

  bool collection_made_ = false;
  std::shared_ptr<platform::text::FontCollection> collection_;
  std::deque<FontEntry> entries_;  // index = id - 1; stable addresses
  std::unordered_map<platform::text::FontId, FontId> by_face_;
  std::map<std::string, std::optional<FontId>> by_qt_key_;
  std::unordered_set<std::uint64_t> qt_blobs_;
  std::unordered_map<std::uint64_t, QRawFont> sized_;
};

// The QFont that names `font` at a pixel size (hinting off, antialiased).
QFont qfont_for(const Font& font, float pixel_size);

// Qt 6.4 crashes when asked the family of the raw font of a glyph run whose
// script no font covers; such a raw font has no tables.
bool raw_font_usable(const QRawFont& raw);

}  // namespace platform::ui
