// platform/ui/keymap.h — keystrokes, actions, key bindings and key contexts.
//
// A key binding ties one keystroke ("secondary-shift-z") to an action and,
// optionally, to a key context: a name an element declares with
// `key_context(...)`. A keystroke resolves against the focused element's
// context path (root to focus): the binding whose context is declared
// innermost wins; bindings without a context rank below every context; among
// equals the later registration wins, so a later group overrides defaults.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/ui/input.h"

namespace platform::ui {

class App;

struct KeymapError {
  std::string message;
};

// One key press: modifiers plus a lower-case key name ("a", "enter",
// "left", "f5", "-"), and the text the key types, when it types any.
struct Keystroke {
  Modifiers modifiers;
  std::string key;
  std::optional<std::string> key_char;

  // "ctrl", "alt", "shift", "super"/"platform", and "secondary" — the
  // platform's shortcut modifier, Ctrl here — joined to the key by "-".
  [[nodiscard]] static std::expected<Keystroke, KeymapError> parse(std::string_view text);
  // Same modifiers and key (the typed text does not matter).
  bool matches(const Keystroke& other) const { return modifiers == other.modifiers && key == other.key; }
  std::string to_string() const;
};

// ---- actions

// A command a key binding or a control dispatches. Unit actions carry no
// data; their identity is their type, named "namespace::Name".
class Action {
 public:
  virtual ~Action() = default;
  virtual std::string_view name() const = 0;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  virtual bool equals(const Action& other) const { return type() == other.type(); }
};

template <class Derived>
class UnitAction : public Action {
 public:
  std::string_view name() const override { return Derived::kName; }
  std::type_index type() const override { return typeid(Derived); }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<Derived>(); }
};

// Actions by name: every action declared with PLATFORM_UI_ACTIONS registers a
// builder at start-up (for keymaps read from text).
class ActionRegistry {
 public:
  using Builder = std::function<std::unique_ptr<Action>()>;
  static ActionRegistry& instance();
  bool add(std::string_view name, Builder build);
  [[nodiscard]] std::expected<std::unique_ptr<Action>, KeymapError> build(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Builder, std::less<>> builders_;
};

namespace detail {
template <class A>
struct RegisterAction {
  RegisterAction() { ActionRegistry::instance().add(A::kName, [] { return std::make_unique<A>(); }); }
};
}  // namespace detail

#define PLATFORM_UI_ACTION_DECLARE_(ns, Name)                 \
  struct Name : ::platform::ui::UnitAction<Name> {            \
    static constexpr std::string_view kName = #ns "::" #Name; \
  };                                                          \
  inline const ::platform::ui::detail::RegisterAction<Name> register_action_##Name{};
#define PLATFORM_UI_PARENS_ ()
#define PLATFORM_UI_EXPAND_(...) \
  PLATFORM_UI_EXPAND3_(PLATFORM_UI_EXPAND3_(PLATFORM_UI_EXPAND3_(PLATFORM_UI_EXPAND3_(__VA_ARGS__))))
#define PLATFORM_UI_EXPAND3_(...) \
  PLATFORM_UI_EXPAND2_(PLATFORM_UI_EXPAND2_(PLATFORM_UI_EXPAND2_(PLATFORM_UI_EXPAND2_(__VA_ARGS__))))
#define PLATFORM_UI_EXPAND2_(...) \
  PLATFORM_UI_EXPAND1_(PLATFORM_UI_EXPAND1_(PLATFORM_UI_EXPAND1_(PLATFORM_UI_EXPAND1_(__VA_ARGS__))))
#define PLATFORM_UI_EXPAND1_(...) __VA_ARGS__
#define PLATFORM_UI_ACTIONS_EACH_(ns, a, ...) \
  PLATFORM_UI_ACTION_DECLARE_(ns, a) __VA_OPT__(PLATFORM_UI_ACTIONS_AGAIN_ PLATFORM_UI_PARENS_(ns, __VA_ARGS__))
#define PLATFORM_UI_ACTIONS_AGAIN_() PLATFORM_UI_ACTIONS_EACH_
// Declares unit actions named "ns::Name" in the current C++ namespace:
//   PLATFORM_UI_ACTIONS(tovrel, Newline, SoftLineBreak, Tab)
#define PLATFORM_UI_ACTIONS(ns, ...) __VA_OPT__(PLATFORM_UI_EXPAND_(PLATFORM_UI_ACTIONS_EACH_(ns, __VA_ARGS__)))

// ---- bindings and keymap

struct KeyBinding {
  Keystroke keystroke;
  std::unique_ptr<Action> action;
  std::optional<std::string> context;

  // Bad keystroke or context text is a programming error: fatal.
  KeyBinding(std::string_view keystroke, std::unique_ptr<Action> action,
             std::optional<std::string_view> context = std::nullopt);
  template <class A>
  static KeyBinding make(std::string_view keystroke, std::optional<std::string_view> context = std::nullopt) {
    return KeyBinding(keystroke, std::make_unique<A>(), context);
  }
  [[nodiscard]] static std::expected<KeyBinding, KeymapError> parse(std::string_view keystroke,
                                                                    std::unique_ptr<Action> action,
                                                                    std::optional<std::string_view> context);

 private:
  KeyBinding() = default;
};

// Key contexts along a focus path, root first; an element declares at most
// one name (an empty string: none).
using KeyContextPath = std::span<const std::string>;

class Keymap {
 public:
  // Appends in order.
  void add(std::vector<KeyBinding> bindings);
  const std::vector<KeyBinding>& bindings() const { return bindings_; }
  // The actions bound to `keystroke` under `path`, best first.
  std::vector<const Action*> actions_for(const Keystroke& keystroke, KeyContextPath path) const;
  // The keystrokes bound to an action type (for menus and tooltips), in order.
  std::vector<Keystroke> keystrokes_for(std::type_index action) const;

 private:
  std::vector<KeyBinding> bindings_;
  // key name → indices into bindings_, so a lookup scans only candidates.
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_key_;
};

// Adds a group of bindings to the App's keymap (a global) and has every
// window refresh.
void bind_keys(App& app, std::vector<KeyBinding> bindings);
const Keymap& keymap(App& app);

// Key events as the window delivers them.
struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;  // auto-repeat
};
struct KeyUpEvent {
  Keystroke keystroke;
};

}  // namespace platform::ui
