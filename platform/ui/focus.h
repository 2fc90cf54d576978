// platform/ui/focus.h — focus handles.
//
// A focus handle names something that can hold the keyboard focus. Elements
// tie it to their place in the tree with `track_focus(handle)`; the window
// keeps which handle is focused, routes keys and actions along the path from
// the root to the focused element, and moves focus in tab order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::ui {

class Window;

struct FocusId {
  std::uint64_t value = 0;
  friend bool operator==(FocusId, FocusId) = default;
  friend auto operator<=>(FocusId, FocusId) = default;
};

class FocusHandle {
 public:
  FocusHandle();
  // A handle for an existing id (tab settings are not carried).
  static FocusHandle from_id(FocusId id);
  FocusId id() const { return state_->id; }
  // Tab order: handles with a tab index come first, by index, then the rest
  // in paint order; `tab_stop(false)` skips the handle when tabbing.
  FocusHandle& tab_index(int i) {
    state_->tab_index = i;
    return *this;
  }
  FocusHandle& tab_stop(bool on) {
    state_->tab_stop = on;
    return *this;
  }
  std::optional<int> tab_index() const { return state_->tab_index; }
  bool is_tab_stop() const { return state_->tab_stop; }

  bool is_focused(const Window& window) const;
  // This handle's element or one inside it holds the focus (last frame).
  bool contains_focused(const Window& window) const;
  void focus(Window& window) const;
  friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id() == b.id(); }

 private:
  struct State {
    FocusId id;
    std::optional<int> tab_index;
    bool tab_stop = true;
  };
  std::shared_ptr<State> state_;
};

}  // namespace platform::ui
