// platform/ui/font_id.h — ids of the framework text system (text_system.h).
#pragma once

#include <cstdint>

namespace platform::ui {

// One face for the life of the process; 0 is never handed out.
struct FontId {
  std::uint32_t value = 0;
  friend bool operator==(FontId, FontId) = default;
};
using GlyphId = std::uint32_t;

}  // namespace platform::ui
