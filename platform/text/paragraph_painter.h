// platform/text/paragraph_painter.h — draws a Layout into an RGBA image
// with the exact glyph rasteriser: run backgrounds are the caller's; glyphs,
// underlines and strikethroughs are drawn here. The layout's units are the
// image's device pixels (build the layout at the scale you paint at).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/text/glyph_cache.h"
#include "platform/text/layout.h"

namespace platform::text {

struct PaintOptions {
  float origin_x = 0;  // where the layout's top-left lands, device pixels
  float origin_y = 0;
  bool hint = true;
  // The colour (0xAARRGGBB) of a style's brush value; by default the brush
  // is read as 0xRRGGBB and drawn opaque.
  std::function<std::uint32_t(std::uint32_t brush)> color_for_brush{};
};

struct PaintCounts {
  std::size_t glyphs_drawn = 0;
  std::size_t blank_glyphs = 0;
  std::size_t glyph_errors = 0;
};

PaintCounts paint_layout(const Layout& layout, RgbaImage& target, GlyphCache& cache, ScaleContext& context,
                         const PaintOptions& options = {});

}  // namespace platform::text
