// platform/kit/scrollable.h — a vertically scrolling container with the
// kit's scrollbar (drag the thumb; a press on the track jumps there).
#pragma once

#include "platform/kit/component.h"
#include "platform/ui/div.h"

namespace platform::kit {

inline constexpr float kScrollbarWidth = 10;

class Scrollable : public Component {
 public:
  Scrollable(platform::ui::ElementId id, AnyElement content) : id_(std::move(id)), content_(std::move(content)) {}
  // Shares the scroll position with the caller (scroll-to, reading offsets).
  Scrollable&& track_scroll(const platform::ui::ScrollHandle& h) {
    handle_ = h;
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  platform::ui::ElementId id_;
  AnyElement content_;
  std::optional<platform::ui::ScrollHandle> handle_;
};
inline Scrollable scrollable(platform::ui::ElementId id, AnyElement content) {
  return Scrollable(std::move(id), std::move(content));
}

// The scrollbar alone, laid over the right edge of its (relative) parent.
AnyElement scrollbar(App& app, const platform::ui::ScrollHandle& handle);

// Thumb geometry along a track of `track` px for a viewport/content pair and
// offset: {thumb top, thumb length}; length 0 when nothing scrolls.
std::pair<float, float> scrollbar_thumb(float track, float viewport, float content, float offset);

}  // namespace platform::kit
