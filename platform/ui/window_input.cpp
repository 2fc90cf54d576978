// Window: keyboard focus, key and action dispatch, scroll wheel, text input.
#include <algorithm>

#include "platform/base/utf8.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/window.h"
#include "platform/ui/window_qt.h"

namespace platform::ui {

void Window::start_window_move() { impl_->start_system_move(); }
void Window::toggle_maximized() { impl_->toggle_maximized(); }
void Window::close() {
  if (request_close()) close_later();
}

// ---------------------------------------------------------------- focus

std::optional<FocusId> Window::focused() const { return input_->focused; }

void Window::focus(const FocusHandle& handle) {
  if (input_->focused == handle.id()) return;
  std::optional<FocusId> old = input_->focused;
  input_->focused = handle.id();
  refresh();
  auto listeners = input_->focus_listeners;
  app_.batch([&](App& app) {
    for (auto& l : listeners) {
      if ((!l.on_focus && old == l.id) || (l.on_focus && l.id == handle.id())) l.fn(*this, app);
    }
  });
}

void Window::blur() {
  if (!input_->focused) return;
  FocusId old = *input_->focused;
  input_->focused.reset();
  refresh();
  auto listeners = input_->focus_listeners;
  app_.batch([&](App& app) {
    for (auto& l : listeners) {
      if (!l.on_focus && l.id == old) l.fn(*this, app);
    }
  });
}

namespace {
// Tab stops with an index first (by index), the rest in paint order.
std::vector<FocusId> tab_order(const std::vector<InputState::TabStop>& stops) {
  std::vector<InputState::TabStop> sorted = stops;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    if (a.index.has_value() != b.index.has_value()) return a.index.has_value();
    return a.index && *a.index < *b.index;
  });
  std::vector<FocusId> out;
  for (const auto& s : sorted) out.push_back(s.id);
  return out;
}
}  // namespace

void Window::focus_next() {
  auto order = tab_order(input_->tab_stops);
  if (order.empty()) return;
  auto it = input_->focused ? std::find(order.begin(), order.end(), *input_->focused) : order.end();
  FocusId next = (it == order.end() || std::next(it) == order.end()) ? order.front() : *std::next(it);
  FocusHandle h = FocusHandle::from_id(next);
  focus(h);
}

void Window::focus_prev() {
  auto order = tab_order(input_->tab_stops);
  if (order.empty()) return;
  auto it = input_->focused ? std::find(order.begin(), order.end(), *input_->focused) : order.end();
  FocusId prev = (it == order.end() || it == order.begin()) ? order.back() : *std::prev(it);
  focus(FocusHandle::from_id(prev));
}

bool Window::focus_contains(FocusId id) const {
  if (input_->focused == id) return true;
  for (std::size_t n : input_->focus_path) {
    if (input_->nodes[n].focus == id) return true;
  }
  return false;
}

std::vector<std::string> Window::key_context_path() const {
  std::vector<std::string> out;
  for (std::size_t n : input_->focus_path) out.push_back(input_->nodes[n].context);
  return out;
}

Subscription Window::on_focus(const FocusHandle& handle, std::function<void(Window&, App&)> fn) {
  std::uint64_t sid = input_->next_sid++;
  input_->focus_listeners.push_back({sid, handle.id(), true, std::move(fn)});
  std::weak_ptr<Window*> weak = self_;
  return Subscription([weak, sid] {
    if (auto w = weak.lock()) std::erase_if((*w)->input_->focus_listeners, [&](const auto& l) { return l.sid == sid; });
  });
}

Subscription Window::on_blur(const FocusHandle& handle, std::function<void(Window&, App&)> fn) {
  std::uint64_t sid = input_->next_sid++;
  input_->focus_listeners.push_back({sid, handle.id(), false, std::move(fn)});
  std::weak_ptr<Window*> weak = self_;
  return Subscription([weak, sid] {
    if (auto w = weak.lock()) std::erase_if((*w)->input_->focus_listeners, [&](const auto& l) { return l.sid == sid; });
  });
}

// ---------------------------------------------------------------- dispatch tree

void Window::begin_dispatch_node() {
  std::size_t parent = input_->stack.back();
  input_->nodes.push_back(DispatchNode{parent, {}, {}, {}, {}, {}});
  input_->stack.push_back(input_->nodes.size() - 1);
}

void Window::end_dispatch_node() {
  if (input_->stack.size() > 1) input_->stack.pop_back();
}

void Window::set_key_context(std::string name) { input_->current().context = std::move(name); }

void Window::set_focus_handle(const FocusHandle& handle) {
  input_->current().focus = handle.id();
  if (handle.is_tab_stop()) input_->tab_stops.push_back({handle.id(), handle.tab_index()});
}

void Window::on_key_down(std::function<void(const KeyDownEvent&, DispatchPhase, Window&, App&)> fn) {
  input_->current().key_down.push_back(std::move(fn));
}

void Window::on_key_up(std::function<void(const KeyUpEvent&, DispatchPhase, Window&, App&)> fn) {
  input_->current().key_up.push_back(std::move(fn));
}

void Window::on_action(std::type_index action, std::function<void(const Action&, DispatchPhase, Window&, App&)> fn) {
  input_->current().actions.emplace_back(action, std::move(fn));
}

void Window::propagate_action() { input_->action_propagate = true; }
bool Window::focus_taken_by_click() const { return input_->mouse_focus_taken; }
void Window::mark_focus_taken_by_click() { input_->mouse_focus_taken = true; }

void Window::end_input_frame() {
  input_->stack.assign(1, 0);
  input_->compute_focus_path();
  bool had = input_->handler != nullptr;
  input_->handler = std::move(input_->next_handler);
  if (had != (input_->handler != nullptr)) impl_->update_input_method();
}

namespace {

template <class E, class L>
bool run_key_listeners(const E& e, DispatchPhase phase, const std::vector<std::vector<L>>& per_node, Window& w,
                       App& app, bool& propagate) {
  auto call = [&](const L& l) {
    l(e, phase, w, app);
    return propagate;
  };
  if (phase == DispatchPhase::Capture) {
    for (const auto& ls : per_node) {
      for (const auto& l : ls) {
        if (!call(l)) return true;
      }
    }
  } else {
    for (auto n = per_node.rbegin(); n != per_node.rend(); ++n) {
      for (auto l = n->rbegin(); l != n->rend(); ++l) {
        if (!call(*l)) return true;
      }
    }
  }
  return false;
}

bool is_text_key(const Keystroke& k) {
  if (!k.key_char || k.key_char->empty() || k.modifiers.control || k.modifiers.platform) return false;
  unsigned char c = static_cast<unsigned char>((*k.key_char)[0]);
  return c >= 0x20 && c != 0x7f;
}

}  // namespace

bool Window::dispatch(const KeyDownEvent& e) {
  if (dirty_) draw();
  // Listeners may redraw the window: work on copies.
  std::vector<std::vector<KeyDownListener>> listeners;
  std::vector<std::string> contexts;
  for (std::size_t n : input_->focus_path) {
    listeners.push_back(input_->nodes[n].key_down);
    contexts.push_back(input_->nodes[n].context);
  }
  bool handled = false;
  propagate_ = true;
  app_.batch([&](App& app) {
    if (run_key_listeners(e, DispatchPhase::Capture, listeners, *this, app, propagate_)) {
      handled = true;
      return;
    }
    if (app.has_global<Keymap>()) {
      // Copies: a listener may change the keymap.
      std::vector<std::unique_ptr<Action>> actions;
      for (const Action* a : app.global<Keymap>().actions_for(e.keystroke, contexts)) actions.push_back(a->boxed_clone());
      for (const auto& action : actions) {
        if (dispatch_action(*action)) {
          handled = true;
          return;
        }
      }
    }
    propagate_ = true;
    handled = run_key_listeners(e, DispatchPhase::Bubble, listeners, *this, app, propagate_);
  });
  if (handled) return true;
  // What no one handled types into the focused editable element.
  if (is_text_key(e.keystroke)) {
    return with_input_handler([&](PlatformInputHandler& h) { h.insert_text(platform::base::to_utf16(*e.keystroke.key_char)); });
  }
  if (e.keystroke.key == "backspace" && e.keystroke.modifiers == Modifiers{}) {
    return with_input_handler([](PlatformInputHandler& h) { h.delete_backward(); });
  }
  return false;
}

bool Window::dispatch(const KeyUpEvent& e) {
  if (dirty_) draw();
  std::vector<std::vector<KeyUpListener>> listeners;
  for (std::size_t n : input_->focus_path) listeners.push_back(input_->nodes[n].key_up);
  bool handled = false;
  propagate_ = true;
  app_.batch([&](App& app) {
    handled = run_key_listeners(e, DispatchPhase::Capture, listeners, *this, app, propagate_) ||
              run_key_listeners(e, DispatchPhase::Bubble, listeners, *this, app, propagate_);
  });
  return handled;
}

bool Window::dispatch_action(const Action& action) {
  std::vector<ActionListener> path;  // root → focus, matching listeners only
  for (std::size_t n : input_->focus_path) {
    for (const auto& [type, fn] : input_->nodes[n].actions) {
      if (type == action.type()) path.push_back(fn);
    }
  }
  if (path.empty()) return false;
  bool handled = false;
  app_.batch([&](App& app) {
    propagate_ = true;
    for (const auto& fn : path) {
      fn(action, DispatchPhase::Capture, *this, app);
      if (!propagate_) {
        handled = true;
        return;
      }
    }
    // Bubble: the innermost listener handles it unless it passes it on.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      input_->action_propagate = false;
      (*it)(action, DispatchPhase::Bubble, *this, app);
      if (!input_->action_propagate) {
        handled = true;
        return;
      }
    }
  });
  return handled;
}

// ---------------------------------------------------------------- scroll wheel

void Window::on_scroll_wheel(std::function<void(const ScrollWheelEvent&, DispatchPhase, Window&, App&)> fn) {
  input_->scroll.push_back(std::move(fn));
}

void Window::dispatch(const ScrollWheelEvent& e) { dispatch_mouse(e, input_->scroll); }

// ---------------------------------------------------------------- text input

void Window::handle_input(const FocusHandle& handle, std::unique_ptr<PlatformInputHandler> handler) {
  if (handle.is_focused(*this)) input_->next_handler = std::move(handler);
}

PlatformInputHandler* Window::input_handler() { return input_->handler.get(); }

bool Window::with_input_handler(const std::function<void(PlatformInputHandler&)>& f) {
  std::unique_ptr<PlatformInputHandler> h = std::move(input_->handler);
  if (!h) return false;
  app_.batch([&](App&) { f(*h); });
  // A frame drawn meanwhile installed its own handler: keep that one.
  if (!input_->handler) input_->handler = std::move(h);
  return true;
}

void Window::invalidate_character_coordinates() {
  on_next_frame([](Window& w, App&) {
    std::optional<Bounds> rect;
    w.with_input_handler([&](PlatformInputHandler& h) {
      auto sel = h.selected_text_range(true);
      if (!sel) return;
      std::size_t at = sel->active();
      rect = h.bounds_for_range({at, at});
    });
    if (!rect) return;
    w.input_->ime_rect = rect;
    w.impl_->update_input_method();
  });
}

std::optional<Bounds> Window::ime_cursor_bounds() const { return input_->ime_rect; }

}  // namespace platform::ui
