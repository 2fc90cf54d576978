// platform/text/shaper.h — analysis, itemisation, font choice and shaping of
// one paragraph (internal to the layout engine; use LayoutBuilder).
#pragma once

#include <cstdint>
#include <span>

#include "platform/text/layout.h"
#include "platform/text/layout_builder.h"
#include "platform/text/paragraph_cache.h"

namespace platform::text {

class Shaper {
 public:
  // Fills the layout's runs, clusters, glyphs, bidi levels and break
  // opportunities from its text, styles and inline boxes.
  static void shape(LayoutContext& context, Layout& layout, std::span<const StyleRunSpan> style_runs);
};

}  // namespace platform::text
