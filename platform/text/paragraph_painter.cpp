// platform/text/paragraph_painter.cpp
#include "platform/text/paragraph_painter.h"

#include <algorithm>
#include <cmath>

namespace platform::text {

PaintCounts paint_layout(const Layout& layout, RgbaImage& target, GlyphCache& cache, ScaleContext& context,
                         const PaintOptions& options) {
  PaintCounts counts;
  auto color_of = [&](std::uint32_t brush) {
    return options.color_for_brush ? options.color_for_brush(brush) : (0xFF000000u | (brush & 0xFFFFFFu));
  };
  const FontCollection& fonts = *layout.fonts();
  for (std::size_t line = 0; line < layout.lines().size(); ++line) {
    for (const PositionedRun& positioned : layout.positioned_runs(line)) {
      const ShapedRun& run = layout.runs()[positioned.run_index];
      const TextStyle& style = layout.styles()[run.style];
      const FontFace& face = fonts.face(run.font);
      const std::uint32_t color = color_of(style.brush);
      GlyphRequest request;
      request.font = FontRef{face.blob, face.face_index};
      request.size = run.font_size;
      request.hint = options.hint;
      request.embolden = run.synthesis.embolden ? std::max(run.font_size * 0.025f, 0.5f) : 0.0f;
      request.skew = run.synthesis.skew;
      request.coords = run.normalized_coords;
      request.foreground = color;
      for (const PositionedGlyph& glyph : positioned.glyphs) {
        const SubpixelPosition x = quantize_x(options.origin_x + glyph.x);
        const auto y = static_cast<std::int32_t>(std::lround(options.origin_y + glyph.y));
        request.glyph = glyph.id;
        request.subpixel_variant = x.variant;
        request.color_glyph = glyph.color;
        auto image = cache.get(context, request);
        if (!image) {
          ++counts.glyph_errors;
          continue;
        }
        if (!*image) {
          ++counts.blank_glyphs;
          continue;
        }
        draw_glyph(target, **image, x.pixel, y, color);
        ++counts.glyphs_drawn;
      }
      const float x = options.origin_x + positioned.x_offset;
      const float baseline = options.origin_y + positioned.baseline;
      if (style.underline) {
        const float offset = style.underline_offset.value_or(run.metrics.underline_offset);
        const float size = std::max(style.underline_size.value_or(run.metrics.underline_thickness), 1.0f);
        fill_rect(target, x, baseline - offset, positioned.advance, size,
                  color_of(style.underline_brush.value_or(style.brush)));
      }
      if (style.strikethrough) {
        const float offset = style.strikethrough_offset.value_or(run.metrics.strikeout_offset);
        const float size = std::max(style.strikethrough_size.value_or(run.metrics.strikeout_thickness), 1.0f);
        fill_rect(target, x, baseline - offset, positioned.advance, size,
                  color_of(style.strikethrough_brush.value_or(style.brush)));
      }
    }
  }
  return counts;
}

}  // namespace platform::text
