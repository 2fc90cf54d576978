// platform/ui/dispatch.h — internal: the window's per-frame dispatch tree
// (key contexts, focus handles, key and action listeners), its focus state,
// the frame's text-input handler and the scroll-wheel listeners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/ui/focus.h"
#include "platform/ui/input_handler.h"
#include "platform/ui/keymap.h"

namespace platform::ui {

class App;
class Window;

using KeyDownListener = std::function<void(const KeyDownEvent&, DispatchPhase, Window&, App&)>;
using KeyUpListener = std::function<void(const KeyUpEvent&, DispatchPhase, Window&, App&)>;
using ActionListener = std::function<void(const Action&, DispatchPhase, Window&, App&)>;
using ScrollWheelListener = std::function<void(const ScrollWheelEvent&, DispatchPhase, Window&, App&)>;

struct DispatchNode {
  std::size_t parent = 0;
  std::string context;
  std::optional<FocusId> focus;
  std::vector<KeyDownListener> key_down;
  std::vector<KeyUpListener> key_up;
  std::vector<std::pair<std::type_index, ActionListener>> actions;
};

struct InputState {
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
  // Node 0 is the window's root: listeners registered outside any element.
  std::vector<DispatchNode> nodes;
  std::vector<std::size_t> stack;
  std::vector<std::size_t> focus_path;  // root → focused node, last frame
  struct TabStop {
    FocusId id;
    std::optional<int> index;
  };
  std::vector<TabStop> tab_stops;  // in paint order
  std::optional<FocusId> focused;
  bool mouse_focus_taken = false;
  bool action_propagate = false;

  std::unique_ptr<PlatformInputHandler> handler, next_handler;
  std::optional<Bounds> ime_rect;

  std::vector<ScrollWheelListener> scroll;

  struct FocusListener {
    std::uint64_t sid;
    FocusId id;
    bool on_focus;  // else on blur
    std::function<void(Window&, App&)> fn;
  };
  std::vector<FocusListener> focus_listeners;
  std::uint64_t next_sid = 1;

  void begin_frame() {
    nodes.assign(1, DispatchNode{kNoParent, {}, {}, {}, {}, {}});
    stack.assign(1, 0);
    tab_stops.clear();
    scroll.clear();
    next_handler.reset();
  }
  DispatchNode& current() { return nodes[stack.back()]; }
  // Root → node path of the focused handle (just the root when none).
  void compute_focus_path() {
    focus_path.clear();
    std::size_t at = 0;
    if (focused) {
      for (std::size_t i = nodes.size(); i-- > 0;) {
        if (nodes[i].focus == focused) {
          at = i;
          break;
        }
      }
    }
    for (std::size_t i = at; i != kNoParent; i = nodes[i].parent) focus_path.insert(focus_path.begin(), i);
  }
};

}  // namespace platform::ui
