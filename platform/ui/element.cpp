#include "platform/ui/element.h"

#include "platform/base/format.h"
#include "platform/ui/fatal.h"
#include "platform/ui/window.h"

namespace platform::ui {

std::string to_string(const GlobalElementId& id) {
  std::string out;
  for (const auto& part : id) {
    if (!out.empty()) out += '/';
    out += part.name;
    if (part.index) fmt::format_to(std::back_inserter(out), "[{}]", *part.index);
    if (part.key) fmt::format_to(std::back_inserter(out), "[{}]", *part.key);
  }
  return out;
}

LayoutId AnyElement::request_layout(Window& window, App& app) {
  if (phase_ != Phase::Start) fatal("must call request_layout only once");
  auto id = element_->id();
  if (id) window.push_element_id(*id);
  layout_id_ = element_->request_layout(id ? &window.element_id_stack() : nullptr, window, app);
  if (id) window.pop_element_id();
  phase_ = Phase::LayoutRequested;
  return layout_id_;
}

void AnyElement::prepaint(Window& window, App& app) {
  if (phase_ != Phase::LayoutRequested && phase_ != Phase::LayoutComputed) {
    fatal("must call request_layout before prepaint");
  }
  bounds_ = window.layout_bounds(layout_id_);
  auto id = element_->id();
  if (id) window.push_element_id(*id);
  element_->prepaint(id ? &window.element_id_stack() : nullptr, bounds_, window, app);
  if (id) window.pop_element_id();
  phase_ = Phase::Prepainted;
}

void AnyElement::paint(Window& window, App& app) {
  if (phase_ != Phase::Prepainted) fatal("must call prepaint before paint");
  auto id = element_->id();
  if (id) window.push_element_id(*id);
  element_->paint(id ? &window.element_id_stack() : nullptr, bounds_, window, app);
  if (id) window.pop_element_id();
  phase_ = Phase::Painted;
}

Size AnyElement::layout_as_root(AvailableSize available, Window& window, App& app) {
  if (phase_ == Phase::Painted) fatal("cannot measure after painting");
  if (phase_ == Phase::Start) request_layout(window, app);
  window.compute_layout(layout_id_, available);
  phase_ = Phase::LayoutComputed;
  return window.layout_engine().bounds(layout_id_).size;
}

void AnyElement::prepaint_at(Point origin, Window& window, App& app) {
  window.with_element_offset(origin, [&] { prepaint(window, app); });
}

namespace {
class Empty final : public Element {
 public:
  LayoutId request_layout(const GlobalElementId*, Window& w, App&) override {
    LayoutStyle s;
    s.display = Display::None;
    return w.request_layout(s, {});
  }
  void prepaint(const GlobalElementId*, Bounds, Window&, App&) override {}
  void paint(const GlobalElementId*, Bounds, Window&, App&) override {}
};
}  // namespace

AnyElement empty_element() { return Empty{}; }

}  // namespace platform::ui
