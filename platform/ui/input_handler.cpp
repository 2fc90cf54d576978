#include "platform/ui/input_handler.h"

namespace platform::ui {

std::optional<std::size_t> PlatformInputHandler::text_length_utf16() {
  std::optional<Utf16Range> adjusted;
  constexpr std::size_t kMax = static_cast<std::size_t>(-1);
  auto text = text_for_range({kMax, kMax}, &adjusted);
  if (!text) return std::nullopt;
  if (adjusted) return adjusted->end;
  return text->size();
}

std::vector<Bounds> PlatformInputHandler::rects_for_range(Utf16Range range) {
  if (range.start >= range.end) return {};
  auto b = bounds_for_range(range);
  if (!b) return {};
  return {*b};
}

}  // namespace platform::ui
