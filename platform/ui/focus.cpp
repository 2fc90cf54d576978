#include "platform/ui/focus.h"

#include <atomic>

#include "platform/ui/window.h"

namespace platform::ui {

namespace {
std::atomic<std::uint64_t> next_focus_id{1};
}

FocusHandle::FocusHandle() : state_(std::make_shared<State>()) { state_->id = FocusId{next_focus_id++}; }

FocusHandle FocusHandle::from_id(FocusId id) {
  FocusHandle h;
  h.state_->id = id;
  return h;
}

bool FocusHandle::is_focused(const Window& window) const { return window.focused() == id(); }
bool FocusHandle::contains_focused(const Window& window) const { return window.focus_contains(id()); }
void FocusHandle::focus(Window& window) const { window.focus(*this); }

}  // namespace platform::ui
