// Window's text painting on the framework text system: glyphs by font id,
// underlines and strikethroughs, and the window's text-system handle.
#include <cmath>

#include "platform/base/format.h"
#include "platform/ui/font_registry_qt.h"
#include "platform/ui/window.h"

namespace platform::ui {

TextSystem& Window::text_system() {
  if (!text_system_) text_system_ = std::make_shared<TextSystem>();
  return *text_system_;
}

base::Status<TextSystemFailure> Window::paint_glyph(Point origin, FontId font, GlyphId glyph, float font_size,
                                                     Hsla color) {
  PLATFORM_TRY_VOID(FontRegistry::instance().check_glyph(font, glyph, font_size));
  const ContentMask mask = masks_.back();
  // A glyph reaches at most a few ems from its origin; farther outside the
  // mask it cannot show.
  if (!Bounds{{origin.x - 2 * font_size, origin.y - 3 * font_size}, {5 * font_size, 5 * font_size}}.intersects(
          mask.bounds)) {
    return {};
  }
  color = color.opacity(opacities_.back());
  if (!scene_.primitives().empty()) {
    if (auto* last = std::get_if<GlyphRunPrimitive>(&scene_.last())) {
      if (last->font == font && last->font_size == font_size && last->color == color && last->mask == mask) {
        last->glyphs.push_back({glyph, origin});
        return {};
      }
    }
  }
  scene_.push(GlyphRunPrimitive{mask, font, font_size, color, {GlyphInstance{glyph, origin}}});
  return {};
}

void Window::paint_underline(Point origin, float width, const UnderlineStyle& style) {
  const float thickness = std::max(0.0f, style.thickness);
  Bounds bounds{origin, {width, thickness}};
  const Bounds reach{origin, {width, style.wavy ? 3 * thickness : thickness}};
  if (width <= 0 || thickness <= 0 || !reach.intersects(masks_.back().bounds)) return;
  scene_.push(DecorationPrimitive{bounds, masks_.back(), style.color.opacity(opacities_.back()), style.wavy, false});
}

void Window::paint_strikethrough(Point origin, float width, const StrikethroughStyle& style) {
  const float thickness = std::max(0.0f, style.thickness);
  Bounds bounds{origin, {width, thickness}};
  if (width <= 0 || thickness <= 0 || !bounds.intersects(masks_.back().bounds)) return;
  scene_.push(DecorationPrimitive{bounds, masks_.back(), style.color.opacity(opacities_.back()), false, true});
}

}  // namespace platform::ui
