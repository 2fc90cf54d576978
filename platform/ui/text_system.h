// platform/ui/text_system.h — the framework text system: fonts by id, shaping
// of one line of styled runs, and the glyph-level painting the editor's text
// painter relies on (Window::paint_glyph / paint_underline /
// paint_strikethrough in window.h).
//
// Fonts come from platform/text's FontCollection (fontconfig + FreeType), and
// Qt draws them from the very same bytes: a face's FontBlob is handed to Qt
// (QRawFont for the face itself, QFontDatabase for QTextLayout), so the
// framework path and the exact rasteriser agree on faces and metrics.
//
// Font ids are process-wide: an id names one face for the life of the
// process, whichever window resolved it. Each window has its own TextSystem
// handle (Window::text_system()); its address is stable for the window's life
// and differs between windows, so callers may key per-window registries on it.
//
// Main thread only (Qt's font objects are not shared across threads).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/text/font_collection.h"
#include "platform/ui/color.h"
#include "platform/ui/font_id.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };

// A font request. Features and explicit fallbacks are not applied by the
// framework path (runs that need them take the exact path); the text system
// falls back on its own for characters the font lacks.
struct Font {
  std::string family = std::string(platform::text::kUiFontFamily);
  float weight = 400;  // CSS weights 100..900
  FontStyle style = FontStyle::Normal;
  friend bool operator==(const Font&, const Font&) = default;
};

struct UnderlineStyle {
  Hsla color = black();
  float thickness = 1;
  bool wavy = false;
  friend bool operator==(const UnderlineStyle&, const UnderlineStyle&) = default;
};

struct StrikethroughStyle {
  Hsla color = black();
  float thickness = 1;
  friend bool operator==(const StrikethroughStyle&, const StrikethroughStyle&) = default;
};

// One styled run of a line: `len` UTF-8 bytes of the text. Colours and
// decorations are carried for the caller; shaping reads only the font.
struct TextRun {
  std::size_t len = 0;
  Font font;
  Hsla color = black();
  std::optional<Hsla> background;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
};

struct ShapedGlyph {
  GlyphId id = 0;
  Point position;         // pen position on the baseline, from the line's start
  std::size_t index = 0;  // UTF-8 byte offset of the cluster the glyph belongs to
};

// Glyphs of one font, in visual order.
struct ShapedRun {
  FontId font_id;
  std::vector<ShapedGlyph> glyphs;
};

struct ShapedLine {
  float font_size = 0;
  float width = 0;
  float ascent = 0;   // of the first font, positive up
  float descent = 0;  // positive down
  std::size_t len = 0;
  std::vector<ShapedRun> runs;  // visual order
};

// Design metrics of a font scaled to a pixel size (see FontMetrics::scaled).
using FontMetrics = platform::text::FontMetrics;

enum class TextSystemError : std::uint8_t {
  InvalidFontData,  // bytes that hold no font face
  FontRejected,     // Qt refused font bytes that FreeType read
  FontNotFound,     // no face of the requested family
  UnknownFont,      // a font id this process never handed out
  UnknownGlyph,     // a glyph id outside the font
  InvalidFontSize,  // a size that is not a positive finite number
};

struct TextSystemFailure {
  TextSystemError kind;
  std::string detail;
};
// "invalid font data: <detail>", "font rejected by the platform: <detail>",
// "font not found: <detail>", "unknown font id: <detail>", "unknown glyph: <detail>",
// "invalid font size: <detail>".
std::string display(const TextSystemFailure& failure);

template <class T>
using TextResult = base::Result<T, TextSystemFailure>;

// The font collection shared by the framework and the paragraph engine. It is
// created on first use from the process's fontconfig configuration (tests set
// FONTCONFIG_FILE before); `set_shared_font_collection` replaces it before any
// font was resolved (later calls are ignored and answer false).
std::shared_ptr<platform::text::FontCollection> shared_font_collection();
bool set_shared_font_collection(std::shared_ptr<platform::text::FontCollection> fonts);

class TextSystem {
 public:
  TextSystem();
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  // Every family name the system can resolve: the collection's and Qt's
  // (including fonts added from bytes), sorted, without duplicates.
  std::vector<std::string> all_font_names() const;

  // Adds every face of each buffer (font files or collections). The bytes are
  // kept for the life of the process and shared by both paths. Faces added
  // before a failing buffer stay added.
  [[nodiscard]] base::Status<TextSystemFailure> add_fonts(std::vector<std::vector<std::uint8_t>> fonts);
  [[nodiscard]] base::Status<TextSystemFailure> add_font_blobs(
      std::span<const std::shared_ptr<const platform::text::FontBlob>> blobs);

  // The face of `font`'s family closest to its weight and style; FontNotFound
  // when no face of that family exists.
  TextResult<FontId> font_id(const Font& font);
  // Like font_id, but always answers: an unknown family resolves to the UI
  // font (characters it lacks fall back when shaped).
  FontId resolve_font(const Font& font);
  // The id of one face of a font file (the face a paragraph layout used).
  TextResult<FontId> font_id_for_face(const std::shared_ptr<const platform::text::FontBlob>& blob,
                                      std::uint32_t face_index);

  // Family, weight and style of a font id; the face data when the id has one
  // from the collection (fonts Qt found on its own have none).
  TextResult<Font> font(FontId id) const;
  const platform::text::FontFace* face(FontId id) const;
  TextResult<FontMetrics> metrics(FontId id, float font_size) const;
  std::optional<GlyphId> glyph_for_char(FontId id, char32_t ch) const;
  // Horizontal advance of a glyph at a pixel size, unhinted.
  TextResult<float> advance(FontId id, GlyphId glyph, float font_size) const;

  // Shapes one line (no wrapping): runs cover the text in order; bytes past
  // the last run take its font. Glyphs of characters the run's font lacks
  // come from fallback fonts, each fallback its own run.
  ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs);
};

}  // namespace platform::ui
