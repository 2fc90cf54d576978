// platform/ui/scene.h — what one frame paints, as plain data.
//
// Elements append primitives during paint; the renderer draws them in append
// order (deferred elements paint after the main tree, so they land last).
// Tests inspect the same list for exact assertions before any pixel exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <optional>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/font_id.h"
#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/path.h"

namespace platform::ui {

struct BoxShadow {
  Hsla color;
  Point offset;
  float blur_radius = 0;
  float spread_radius = 0;
  bool inset = false;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

struct GradientStop {
  Hsla color;
  float percentage = 0;  // 0..1 along the gradient line
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// CSS linear-gradient: 0° points up, 90° right.
struct LinearGradient {
  float angle = 180;
  std::vector<GradientStop> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// A solid colour or a gradient.
struct Fill {
  Hsla color;
  std::shared_ptr<const LinearGradient> gradient;  // set: the colour is ignored
  Fill() = default;
  Fill(Hsla c) : color(c) {}  // NOLINT: colours convert implicitly
  Fill(LinearGradient g) : gradient(std::make_shared<LinearGradient>(std::move(g))) {}  // NOLINT
  bool is_transparent() const { return !gradient && color.is_transparent(); }
  Fill with_opacity(float o) const;
};
LinearGradient linear_gradient(float angle, GradientStop from, GradientStop to);

// The visible area a primitive is clipped to (intersected down the tree).
struct ContentMask {
  Bounds bounds;
  friend bool operator==(const ContentMask&, const ContentMask&) = default;
};

struct QuadPrimitive {
  Bounds bounds;
  ContentMask mask;
  Fill background;
  Edges border_widths;
  Hsla border_color;
  Corners corner_radii;
};

struct ShadowPrimitive {
  Bounds bounds;  // the box casting the shadow
  Corners corner_radii;
  ContentMask mask;
  BoxShadow shadow;
};

struct PathPrimitive {
  std::shared_ptr<const Path> path;
  ContentMask mask;
  Fill fill;             // used when stroke is unset
  std::optional<StrokeStyle> stroke;
  Hsla stroke_color;
};

struct ImagePrimitive {
  Bounds bounds;
  ContentMask mask;
  Corners corner_radii;
  std::shared_ptr<const RenderImage> image;
  std::size_t frame = 0;
  bool grayscale = false;
};

// A monochrome SVG drawn as a mask tinted with one colour, cached by key.
struct SvgPrimitive {
  Bounds bounds;
  ContentMask mask;
  std::shared_ptr<const SvgSource> svg;
  Hsla color;
};

class TextLayout;  // text.h
struct TextPrimitive {
  Point origin;  // top-left of the laid-out block
  ContentMask mask;
  std::shared_ptr<const TextLayout> layout;
  Hsla color;
};

// Glyphs of one font, size and colour, each at its baseline origin (logical
// pixels). Window::paint_glyph extends the last run when those match, so a
// line of text is one primitive.
struct GlyphInstance {
  GlyphId id = 0;
  Point origin;
};
struct GlyphRunPrimitive {
  ContentMask mask;
  FontId font;
  float font_size = 0;
  Hsla color;
  std::vector<GlyphInstance> glyphs;
};

// An underline or strikethrough: `bounds` is the line's box (its height the
// thickness); a wavy line oscillates within bounds.height × 3 below its top.
struct DecorationPrimitive {
  Bounds bounds;
  ContentMask mask;
  Hsla color;
  bool wavy = false;
  bool strikethrough = false;
};

using Primitive = std::variant<QuadPrimitive, ShadowPrimitive, PathPrimitive, ImagePrimitive, SvgPrimitive,
                               TextPrimitive, GlyphRunPrimitive, DecorationPrimitive>;

// Caps on what a window's renderer keeps between frames; the least recently
// drawn entries go first when a cap is passed.
struct RenderCacheLimits {
  std::size_t images = 256;
  std::size_t image_bytes = std::size_t{96} << 20;
  std::size_t svg_masks = 512;
  std::size_t svg_bytes = std::size_t{32} << 20;
  std::size_t shadow_tiles = 512;
  std::size_t shadow_bytes = std::size_t{32} << 20;
};

struct RendererStats {
  std::size_t shadow_cache_entries = 0;
  std::size_t shadow_cache_bytes = 0;
  std::size_t shadow_cache_hits = 0;
  std::size_t shadow_cache_misses = 0;
  std::size_t image_cache_entries = 0;
  std::size_t image_cache_bytes = 0;
  std::size_t svg_cache_entries = 0;
  std::size_t svg_cache_bytes = 0;
};

class Scene {
 public:
  void clear() { primitives_.clear(); }
  void push(Primitive p) { primitives_.push_back(std::move(p)); }
  Primitive& last() { return primitives_.back(); }  // non-empty scenes only
  const std::vector<Primitive>& primitives() const { return primitives_; }

  // Primitives of one kind, in paint order (tests).
  template <class P>
  std::vector<const P*> all() const {
    std::vector<const P*> out;
    for (const auto& p : primitives_) {
      if (auto* q = std::get_if<P>(&p)) out.push_back(q);
    }
    return out;
  }

 private:
  std::vector<Primitive> primitives_;
};

}  // namespace platform::ui
