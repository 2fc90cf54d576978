// platform/text/shaper.h — analysis, itemisation, font choice and shaping of
// one paragraph (internal to the layout engine; use LayoutBuilder).
#pragma once

#include <cstdint>
#include <span>

#include "platform/text/layout.h"
#include "platform/text/layout_builder.h"

namespace platform::text {

struct StyleRunSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  StyleIndex style = 0;
};

class Shaper {
 public:
  // Fills the layout's runs, clusters, glyphs, bidi levels and break
  // opportunities from its text, styles and inline boxes.
  static void shape(LayoutContext& context, Layout& layout, std::span<const StyleRunSpan> style_runs);
};

}  // namespace platform::text
