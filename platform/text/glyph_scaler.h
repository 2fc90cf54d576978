// platform/text/glyph_scaler.h — scaling and rasterising glyphs from font
// bytes with FreeType: outlines, colour outlines (COLR layers), monochrome and
// colour bitmap strikes (CBDT emoji), subpixel offsets, embolden, transforms.
//
//   ScaleContext& context = ScaleContext::for_this_thread();
//   PLATFORM_TRY(Scaler scaler, context.scaler(FontRef{face.blob, face.face_index}, 24.0f, /*hint=*/true, coords));
//   RenderOptions options{.sources = default_sources(false), .offset_x = 0.25f};
//   std::optional<GlyphImage> image = scaler.render(glyph_id, options);
//
// A ScaleContext keeps one FreeType library and the parsed faces, keyed by
// (blob id, face index); it and its Scalers belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/result.h"
#include "platform/text/font_collection.h"

namespace platform::text {

struct FontRef {
  std::shared_ptr<const FontBlob> blob;
  std::uint32_t face_index = 0;
};

enum class GlyphSource : std::uint8_t { ColorOutline, ColorBitmap, Bitmap, Outline };
enum class StrikeWith : std::uint8_t { ExactSize, BestFit };

struct SourceSpec {
  GlyphSource kind = GlyphSource::Outline;
  StrikeWith strike = StrikeWith::BestFit;  // bitmap sources
  std::uint16_t palette = 0;                // colour outlines
};

// The usual order of sources: for a colour glyph colour outlines, colour
// bitmaps, monochrome bitmaps, outlines; for any other glyph monochrome
// bitmaps of the exact size, outlines, colour outlines, colour bitmaps.
std::vector<SourceSpec> default_sources(bool color_glyph);

enum class GlyphContent : std::uint8_t { Mask, Color };

// Where an image sits relative to the glyph origin on the baseline: `left`
// device pixels to its left edge, `top` device pixels up to its top edge.
struct Placement {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct GlyphImage {
  Placement placement;
  GlyphContent content = GlyphContent::Mask;
  GlyphSource source = GlyphSource::Outline;
  // Mask: one coverage byte per pixel; Color: RGBA, not premultiplied.
  std::vector<std::uint8_t> data;
};

// A 2×2 matrix in font space (y up), applied to outlines.
struct GlyphTransform {
  float xx = 1, xy = 0, yx = 0, yy = 1;
  // x' = x + y·tan(degrees): a positive angle leans the top to the right.
  static GlyphTransform skew(float degrees);
};

struct RenderOptions {
  std::vector<SourceSpec> sources = default_sources(false);
  float offset_x = 0;  // subpixel offset, device pixels
  float offset_y = 0;  // device pixels, downwards
  float embolden = 0;  // outline growth, device pixels
  std::optional<GlyphTransform> transform{};
  std::uint32_t foreground = 0xFF000000;  // 0xAARRGGBB, for colour layers that use the text colour
};

enum class PathVerb : std::uint8_t { MoveTo, LineTo, QuadTo, CurveTo, Close };

struct OutlinePoint {
  float x = 0;
  float y = 0;  // up
};

// A glyph outline in device pixels (y up, origin on the baseline).
struct GlyphOutline {
  std::vector<PathVerb> verbs;
  std::vector<OutlinePoint> points;
};

enum class ScaleError : std::uint8_t { InvalidFace };
// "invalid font face: <face index>"
std::string display(ScaleError error, std::uint32_t face_index);

class ScaleContext;

// A face at one size, hinting and variation instance.
class Scaler {
 public:
  // Renders with the first source that gives an image; none when no source
  // has the glyph (for example a space).
  std::optional<GlyphImage> render(std::uint32_t glyph, const RenderOptions& options);
  std::optional<GlyphOutline> outline(std::uint32_t glyph);
  // The glyph of a code point in the face's character map (0 = none).
  std::uint32_t glyph_for(char32_t code_point);
  bool has_color_outlines() const;
  bool has_bitmaps() const;
  float size() const { return size_; }

 private:
  friend class ScaleContext;
  struct Face;
  Scaler(Face* face, float size, bool hint, std::vector<std::int16_t> coords)
      : face_(face), size_(size), hint_(hint), coords_(std::move(coords)) {}
  bool apply();  // sets size and coordinates on the shared face
  std::optional<GlyphImage> render_outline(std::uint32_t glyph, const RenderOptions& options);
  std::optional<GlyphImage> render_color_outline(std::uint32_t glyph, const RenderOptions& options,
                                                 std::uint16_t palette);
  std::optional<GlyphImage> render_bitmap(std::uint32_t glyph, bool color, StrikeWith strike);

  Face* face_;
  float size_;
  bool hint_;
  std::vector<std::int16_t> coords_;
};

class ScaleContext {
 public:
  ScaleContext();
  ~ScaleContext();
  ScaleContext(const ScaleContext&) = delete;
  ScaleContext& operator=(const ScaleContext&) = delete;

  // The calling thread's context, created on first use.
  static ScaleContext& for_this_thread();

  // `coords` are normalised variation coordinates (F2DOT14).
  [[nodiscard]] base::Result<Scaler, ScaleError> scaler(const FontRef& font, float size, bool hint,
                                                        std::span<const std::int16_t> coords = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::text
