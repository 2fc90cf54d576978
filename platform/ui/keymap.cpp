#include "platform/ui/keymap.h"

#include <algorithm>
#include <array>

#include "platform/base/format.h"
#include "platform/ui/app.h"
#include "platform/ui/fatal.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

constexpr std::array<std::string_view, 24> kNamedKeys = {
    "enter", "escape", "tab",  "backspace", "delete", "insert", "home",   "end",
    "left",  "right",  "up",   "down",      "pageup", "pagedown", "space", "menu",
    "f1",    "f2",     "f3",   "f4",        "f5",     "f6",      "f7",    "f8",
};
constexpr std::array<std::string_view, 4> kMoreKeys = {"f9", "f10", "f11", "f12"};

bool valid_key(std::string_view key) {
  if (key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(key[0]);
    return c > 0x20 && c < 0x7f && !(c >= 'A' && c <= 'Z');
  }
  return std::find(kNamedKeys.begin(), kNamedKeys.end(), key) != kNamedKeys.end() ||
         std::find(kMoreKeys.begin(), kMoreKeys.end(), key) != kMoreKeys.end();
}

}  // namespace

std::expected<Keystroke, KeymapError> Keystroke::parse(std::string_view text) {
  if (text.empty()) return std::unexpected(KeymapError{"empty keystroke"});
  if (text.find(' ') != std::string_view::npos) {
    return std::unexpected(KeymapError{fmt::format("keystroke \"{}\" holds more than one key", text)});
  }
  Keystroke k;
  std::string_view rest = text;
  while (true) {
    // The key is whatever follows the last separator; a trailing "-" after a
    // separator is the minus key itself ("ctrl--").
    std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash + 1 == rest.size() || dash == 0) break;
    std::string_view m = rest.substr(0, dash);
    if (m == "secondary" || m == "ctrl" || m == "control") {
      k.modifiers.control = true;
    } else if (m == "alt") {
      k.modifiers.alt = true;
    } else if (m == "shift") {
      k.modifiers.shift = true;
    } else if (m == "super" || m == "platform" || m == "cmd" || m == "win") {
      k.modifiers.platform = true;
    } else {
      return std::unexpected(KeymapError{fmt::format("unknown modifier \"{}\" in keystroke \"{}\"", m, text)});
    }
    rest = rest.substr(dash + 1);
  }
  if (!valid_key(rest)) return std::unexpected(KeymapError{fmt::format("unknown key \"{}\" in keystroke \"{}\"", rest, text)});
  k.key = std::string(rest);
  return k;
}

std::string Keystroke::to_string() const {
  std::string out;
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.shift) out += "shift-";
  if (modifiers.platform) out += "super-";
  return out + key;
}

ActionRegistry& ActionRegistry::instance() {
  static ActionRegistry registry;
  return registry;
}

bool ActionRegistry::add(std::string_view name, Builder build) {
  return builders_.emplace(std::string(name), std::move(build)).second;
}

std::expected<std::unique_ptr<Action>, KeymapError> ActionRegistry::build(std::string_view name) const {
  auto it = builders_.find(name);
  if (it == builders_.end()) return std::unexpected(KeymapError{fmt::format("no action named \"{}\"", name)});
  return it->second();
}

std::vector<std::string> ActionRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : builders_) out.push_back(name);
  return out;
}

std::expected<KeyBinding, KeymapError> KeyBinding::parse(std::string_view keystroke, std::unique_ptr<Action> action,
                                                         std::optional<std::string_view> context) {
  auto k = Keystroke::parse(keystroke);
  if (!k) return std::unexpected(k.error());
  if (!action) return std::unexpected(KeymapError{"key binding without an action"});
  KeyBinding b;
  b.keystroke = std::move(*k);
  b.action = std::move(action);
  if (context) {
    std::string_view c = *context;
    bool ok = !c.empty() && std::all_of(c.begin(), c.end(), [](char ch) {
      return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
    if (!ok) return std::unexpected(KeymapError{fmt::format("bad key context \"{}\"", c)});
    b.context = std::string(c);
  }
  return b;
}

KeyBinding::KeyBinding(std::string_view keystroke, std::unique_ptr<Action> action,
                       std::optional<std::string_view> context) {
  auto b = parse(keystroke, std::move(action), context);
  if (!b) fatal(b.error().message);
  *this = std::move(*b);
}

void Keymap::add(std::vector<KeyBinding> bindings) {
  for (auto& b : bindings) {
    by_key_[b.keystroke.key].push_back(bindings_.size());
    bindings_.push_back(std::move(b));
  }
}

std::vector<const Action*> Keymap::actions_for(const Keystroke& keystroke, KeyContextPath path) const {
  auto it = by_key_.find(keystroke.key);
  if (it == by_key_.end()) return {};
  // Rank: depth of the innermost element declaring the binding's context
  // (bindings without a context rank at -1), then registration order.
  struct Candidate {
    long depth;
    std::size_t index;
  };
  std::vector<Candidate> found;
  for (std::size_t i : it->second) {
    const KeyBinding& b = bindings_[i];
    if (!b.keystroke.matches(keystroke)) continue;
    long depth = -1;
    if (b.context) {
      depth = -2;
      for (std::size_t d = path.size(); d-- > 0;) {
        if (path[d] == *b.context) {
          depth = static_cast<long>(d);
          break;
        }
      }
      if (depth == -2) continue;
    }
    found.push_back({depth, i});
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
  });
  std::vector<const Action*> out;
  out.reserve(found.size());
  for (const Candidate& c : found) out.push_back(bindings_[c.index].action.get());
  return out;
}

std::vector<Keystroke> Keymap::keystrokes_for(std::type_index action) const {
  std::vector<Keystroke> out;
  for (const KeyBinding& b : bindings_) {
    if (b.action->type() == action) out.push_back(b.keystroke);
  }
  return out;
}

void bind_keys(App& app, std::vector<KeyBinding> bindings) {
  if (!app.has_global<Keymap>()) app.set_global(Keymap{});
  app.update_global<Keymap>([&](Keymap& k, App&) { k.add(std::move(bindings)); });
}

const Keymap& keymap(App& app) {
  if (!app.has_global<Keymap>()) app.set_global(Keymap{});
  return app.global<Keymap>();
}

}  // namespace platform::ui
