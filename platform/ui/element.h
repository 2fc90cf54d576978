// platform/ui/element.h — the three-phase element protocol.
//
// Every frame the root view renders a fresh element tree. Each element goes
// through request_layout (add its layout node), prepaint (bounds known:
// hitboxes, scroll clamping, deferred draws) and paint (scene primitives and
// listeners), in that order and once each; AnyElement enforces the order.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"

namespace platform::ui {

class App;
class Window;

// An element's name within its parent: "name", "name" + index (list rows),
// or "name" + key.
struct ElementId {
  std::string name;
  std::optional<std::size_t> index;
  std::optional<std::string> key;
  friend bool operator==(const ElementId&, const ElementId&) = default;
};
inline ElementId element_id(std::string name) { return {std::move(name), {}, {}}; }
inline ElementId element_id(std::string name, std::size_t index) { return {std::move(name), index, {}}; }
inline ElementId element_id(std::string name, std::string key) { return {std::move(name), {}, std::move(key)}; }

// The path of ids from the window's root to an element.
using GlobalElementId = std::vector<ElementId>;
std::string to_string(const GlobalElementId& id);

class Element {
 public:
  virtual ~Element() = default;
  virtual std::optional<ElementId> id() const { return std::nullopt; }
  // `id` is the element's global id when it has an id, else null.
  virtual LayoutId request_layout(const GlobalElementId* id, Window& window, App& app) = 0;
  virtual void prepaint(const GlobalElementId* id, Bounds bounds, Window& window, App& app) = 0;
  virtual void paint(const GlobalElementId* id, Bounds bounds, Window& window, App& app) = 0;
};

// A type-erased element owning its Element for one frame.
class AnyElement {
 public:
  AnyElement() = default;
  template <class E>
    requires std::is_base_of_v<Element, std::decay_t<E>>
  AnyElement(E&& e)  // NOLINT: any element converts
      : element_(std::make_unique<std::decay_t<E>>(std::forward<E>(e))) {}
  explicit AnyElement(std::unique_ptr<Element> e) : element_(std::move(e)) {}

  bool is_empty() const { return element_ == nullptr; }
  Element* get() { return element_.get(); }

  LayoutId request_layout(Window& window, App& app);
  void prepaint(Window& window, App& app);
  void paint(Window& window, App& app);
  // Lays this element out as its own root (popups, deferred overlays) and
  // returns its size; then prepaint_at places it.
  Size layout_as_root(AvailableSize available, Window& window, App& app);
  void prepaint_at(Point origin, Window& window, App& app);
  LayoutId layout_id() const { return layout_id_; }
  bool needs_layout() const { return phase_ == Phase::Start; }
  Bounds bounds() const { return bounds_; }

 private:
  enum class Phase : unsigned char { Start, LayoutRequested, LayoutComputed, Prepainted, Painted };
  std::unique_ptr<Element> element_;
  Phase phase_ = Phase::Start;
  LayoutId layout_id_;
  Bounds bounds_;
};

// An element that draws nothing and takes no space.
AnyElement empty_element();

}  // namespace platform::ui
