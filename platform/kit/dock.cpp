#include "platform/kit/dock.h"

#include <algorithm>

#include "platform/base/format.h"
#include "platform/kit/controls.h"
#include "platform/kit/theme.h"

namespace platform::kit {

using namespace platform::ui;

namespace {
constexpr float kMinDockSize = 120;

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string dump_item(App& app, const DockItem& item) {
  if (item.panel) return fmt::format("{{\"panel\":{}}}", json_string(item.panel->read(app).dump()));
  if (!item.tabs) return "null";
  const TabPanel& t = app.read(*item.tabs);
  std::string panels;
  for (const PanelHandle& p : t.panels()) {
    if (!panels.empty()) panels += ',';
    panels += json_string(p.read(app).dump());
  }
  return fmt::format("{{\"panels\":[{}],\"active\":{}}}", panels, t.active_index());
}

const char* placement_name(DockPlacement p) {
  switch (p) {
    case DockPlacement::Center: return "center";
    case DockPlacement::Left: return "left";
    case DockPlacement::Bottom: return "bottom";
    case DockPlacement::Right: return "right";
  }
  return "center";
}
}  // namespace

// ---------------------------------------------------------------- tab panel

Entity<TabPanel> TabPanel::create(App& app, std::vector<PanelHandle> panels) {
  Entity<TabPanel> e = app.new_entity<TabPanel>([&](Context<TabPanel>&) { return TabPanel{}; });
  app.update(e, [&](TabPanel& t, Context<TabPanel>& cx) {
    for (auto& p : panels) t.add_panel(std::move(p), false, cx);
  });
  return e;
}

std::optional<PanelHandle> TabPanel::current_panel(App& app) const {
  if (active_ < panels_.size() && panels_[active_].read(app).visible()) return panels_[active_];
  for (const PanelHandle& p : panels_) {
    if (p.read(app).visible()) return p;
  }
  return std::nullopt;
}

void TabPanel::add_panel(PanelHandle panel, bool activate, Context<TabPanel>& cx) {
  auto it = std::find(panels_.begin(), panels_.end(), panel);
  if (it == panels_.end()) {
    panels_.push_back(panel);
    panel.update(cx.app(), [](Panel& p) { p.on_added(); });
    cx.emit(TabPanelEvent{TabPanelEvent::Kind::PanelAdded, panel.id()});
    it = std::prev(panels_.end());
  }
  if (activate || panels_.size() == 1) set_active(static_cast<std::size_t>(it - panels_.begin()), cx);
  cx.notify();
}

void TabPanel::remove_panel(EntityId id, Context<TabPanel>& cx) {
  auto it = std::find_if(panels_.begin(), panels_.end(), [&](const PanelHandle& p) { return p.id() == id; });
  if (it == panels_.end()) return;
  PanelHandle removed = *it;
  std::size_t index = static_cast<std::size_t>(it - panels_.begin());
  panels_.erase(it);
  removed.update(cx.app(), [](Panel& p) {
    p.set_active(false);
    p.on_removed();
  });
  cx.emit(TabPanelEvent{TabPanelEvent::Kind::PanelRemoved, id});
  if (index < active_ || active_ >= panels_.size()) {
    active_ = panels_.empty() ? 0 : std::min(active_ > 0 ? active_ - 1 : 0, panels_.size() - 1);
    if (!panels_.empty()) {
      panels_[active_].update(cx.app(), [](Panel& p) { p.set_active(true); });
      cx.emit(TabPanelEvent{TabPanelEvent::Kind::ActiveChanged, panels_[active_].id()});
    }
  } else if (index == active_ && !panels_.empty()) {
    panels_[active_].update(cx.app(), [](Panel& p) { p.set_active(true); });
    cx.emit(TabPanelEvent{TabPanelEvent::Kind::ActiveChanged, panels_[active_].id()});
  }
  cx.notify();
}

void TabPanel::set_active(std::size_t index, Context<TabPanel>& cx) {
  if (index >= panels_.size()) return;
  if (index != active_ && active_ < panels_.size()) {
    panels_[active_].update(cx.app(), [](Panel& p) { p.set_active(false); });
  }
  active_ = index;
  panels_[active_].update(cx.app(), [](Panel& p) { p.set_active(true); });
  cx.emit(TabPanelEvent{TabPanelEvent::Kind::ActiveChanged, panels_[active_].id()});
  cx.notify();
}

AnyElement TabPanel::render(Window&, Context<TabPanel>& cx) {
  App& app = cx.app();
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  WeakEntity<TabPanel> self = cx.weak_entity();
  Div bar = div()
                .flex_row()
                .items_end()
                .w_full()
                .h(px(tab_bar_height_))
                .flex_shrink_0()
                .pl(px(tab_bar_inset_))
                .bg(c.tab_bar)
                .border_b(1)
                .border_color(c.border);
  std::optional<PanelHandle> current = current_panel(app);
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const Panel& p = panels_[i].read(app);
    if (!p.visible()) continue;
    const bool on = current && *current == panels_[i];
    Div tab = div()
                  .id(element_id("tab", i))
                  .flex_row()
                  .items_center()
                  .gap(px(6))
                  .h_full()
                  .padding_x(px(12))
                  .text_size(13)
                  .bg(on ? c.tab_active : c.tab)
                  .text_color(on ? c.tab_active_foreground : c.tab_foreground)
                  .border_r(1)
                  .border_color(c.border)
                  .cursor_pointer()
                  .on_click([self, i](const MouseUpEvent&, Window&, App& a) {
                    // A click that outlives its panel does nothing.
                    (void)self.update(a, [&](TabPanel& tp, Context<TabPanel>& tcx) { tp.set_active(i, tcx); });
                  })
                  .child(ui::text(p.tab_name()).text_ellipsis());
    if (!on) std::move(tab).hover([h = c.list_hover](StyleRefinement& s) { s.bg(h); });
    if (p.closable()) {
      EntityId pid = panels_[i].id();
      std::move(tab).child(button(element_id("tab-close", i)).icon("icons/close.svg").ghost().xs().on_click(
          [self, pid](const MouseUpEvent&, Window& w, App& a) {
            w.stop_propagation();
            // A click that outlives its panel does nothing.
            (void)self.update(a, [&](TabPanel& tp, Context<TabPanel>& tcx) { tp.remove_panel(pid, tcx); });
          }));
    }
    std::move(bar).child(std::move(tab));
  }
  return AnyElement(div()
                        .flex_col()
                        .size_full()
                        .min_h(px(0))
                        .child(std::move(bar))
                        .child(div().flex_1().min_h(px(0)).flex_col().child(current ? current->view()
                                                                                    : AnyElement(div()))));
}

AnyElement DockItem::view() const {
  if (tabs) return AnyElement(platform::ui::view(*tabs));
  if (panel) return panel->view();
  return AnyElement(div());
}

// ---------------------------------------------------------------- docks

void Dock::set_open(bool open, Context<Dock>& cx) {
  if (open == open_) return;
  open_ = open;
  cx.notify();
}

void Dock::set_size(float size, Context<Dock>& cx) {
  size = std::max(size, kMinDockSize);
  if (size == size_) return;
  size_ = size;
  cx.notify();
}

void Dock::set_item(DockItem item, Context<Dock>& cx) {
  item_ = std::move(item);
  cx.notify();
}

AnyElement Dock::render(Window&, Context<Dock>&) { return item_.view(); }

Entity<DockArea> DockArea::create(App& app, std::string id) {
  return app.new_entity<DockArea>([&](Context<DockArea>&) {
    DockArea d;
    d.id_ = std::move(id);
    return d;
  });
}

void DockArea::set_center(DockItem item, Context<DockArea>& cx) {
  center_ = std::move(item);
  cx.notify();
}

void DockArea::set_dock(DockPlacement placement, DockItem item, float size, bool open, Context<DockArea>& cx) {
  if (placement == DockPlacement::Center) return set_center(std::move(item), cx);
  std::optional<Entity<Dock>>& slot =
      placement == DockPlacement::Left ? left_ : placement == DockPlacement::Right ? right_ : bottom_;
  if (!slot) {
    slot = cx->new_entity<Dock>([&](Context<Dock>&) {
      Dock d;
      d.placement_ = placement;
      return d;
    });
    // A dock's changes redraw the area that lays it out.
    cx.observe<Dock>(*slot, [](DockArea&, Entity<Dock>, Context<DockArea>& acx) { acx.notify(); }).detach();
  }
  cx->update(*slot, [&](Dock& d, Context<Dock>& dcx) {
    d.item_ = std::move(item);
    d.size_ = size;
    d.open_ = open;
    dcx.notify();
  });
  cx.notify();
}

std::optional<Entity<Dock>> DockArea::dock(DockPlacement placement) const {
  switch (placement) {
    case DockPlacement::Left: return left_;
    case DockPlacement::Right: return right_;
    case DockPlacement::Bottom: return bottom_;
    case DockPlacement::Center: break;
  }
  return std::nullopt;
}

void DockArea::toggle_dock(DockPlacement placement, Context<DockArea>& cx) {
  auto d = dock(placement);
  if (!d) return;
  cx->update(*d, [](Dock& dk, Context<Dock>& dcx) { dk.set_open(!dk.is_open(), dcx); });
  cx.notify();
}

void DockArea::set_toggle_buttons_visible(bool on, Context<DockArea>& cx) {
  if (on == toggle_buttons_) return;
  toggle_buttons_ = on;
  cx.notify();
}

std::string DockArea::dump(App& app) const {
  std::string out = fmt::format("{{\"id\":{},\"center\":{}", json_string(id_),
                                center_ ? dump_item(app, *center_) : std::string("null"));
  for (DockPlacement p : {DockPlacement::Left, DockPlacement::Bottom, DockPlacement::Right}) {
    auto d = dock(p);
    if (!d) continue;
    const Dock& dk = app.read(*d);
    out += fmt::format(",\"{}\":{{\"size\":{},\"open\":{},\"item\":{}}}", placement_name(p), dk.size(),
                       dk.is_open() ? "true" : "false", dump_item(app, dk.item()));
  }
  return out + "}";
}

AnyElement DockArea::render(Window&, Context<DockArea>& cx) {
  App& app = cx.app();
  const ThemeColors& c = theme(app).colors;
  WeakEntity<DockArea> self = cx.weak_entity();
  // A drag handle on a dock's inner edge; `sign` turns mouse motion into size.
  auto resize_handle = [&](DockPlacement p, Entity<Dock> dock) {
    const bool vertical = p == DockPlacement::Bottom;
    Div h = div()
                .id(element_id(fmt::format("{}-dock-resize", placement_name(p))))
                .absolute()
                .cursor(vertical ? CursorStyle::ResizeRow : CursorStyle::ResizeColumn)
                .on_pressed_move([dock, p, vertical](const MouseMoveEvent& e, Window&, App& a) {
                  a.update(dock, [&](Dock& d, Context<Dock>& dcx) {
                    // The inner edge follows the pointer.
                    float at = vertical ? e.position.y : e.position.x;
                    float moved = at - d.drag_origin_;
                    float size = d.size() + (p == DockPlacement::Left ? moved : -moved);
                    d.drag_origin_ = at;
                    d.set_size(size, dcx);
                  });
                })
                .on_mouse_down(MouseButton::Left, [dock, vertical](const MouseDownEvent& e, Window&, App& a) {
                  a.update(dock, [&](Dock& d, Context<Dock>&) { d.drag_origin_ = vertical ? e.position.y : e.position.x; });
                });
    if (vertical) {
      std::move(h).left(px(0)).right(px(0)).top(px(-3)).h(px(6));
    } else if (p == DockPlacement::Left) {
      std::move(h).top(px(0)).bottom(px(0)).right(px(-3)).w(px(6));
    } else {
      std::move(h).top(px(0)).bottom(px(0)).left(px(-3)).w(px(6));
    }
    return h;
  };
  auto dock_box = [&](DockPlacement p) -> std::optional<AnyElement> {
    auto d = dock(p);
    if (!d) return std::nullopt;
    const Dock& dk = app.read(*d);
    if (!dk.is_open()) return std::nullopt;
    Div box = div().relative().flex_col().flex_shrink_0().bg(c.sidebar).border_color(c.border);
    if (p == DockPlacement::Bottom) {
      std::move(box).h(px(dk.size())).w_full().border_t(1);
    } else {
      std::move(box).w(px(dk.size())).h_full();
      if (p == DockPlacement::Left) {
        std::move(box).border_r(1);
      } else {
        std::move(box).border_l(1);
      }
    }
    std::move(box).child(AnyElement(view(*d))).child(resize_handle(p, *d));
    return AnyElement(std::move(box));
  };
  Div center = div().flex_col().flex_1().min_w(px(0)).h_full();
  if (toggle_buttons_ && (left_ || right_ || bottom_)) {
    Div bar = div().flex_row().items_center().gap(px(2)).h(px(28)).padding_x(px(4)).flex_shrink_0().border_b(
        1).border_color(c.border);
    auto toggle = [&](DockPlacement p, const char* id, const char* icon_path) {
      return button(element_id(id)).icon(icon_path).ghost().xs().on_click(
          [self, p](const MouseUpEvent&, Window&, App& a) {
            // A click that outlives its dock area does nothing.
            (void)self.update(a, [&](DockArea& da, Context<DockArea>& dcx) { da.toggle_dock(p, dcx); });
          });
    };
    if (left_) std::move(bar).child(toggle(DockPlacement::Left, "toggle-left-dock", "icons/panel-left-open.svg"));
    std::move(bar).child(div().flex_1());
    if (bottom_) std::move(bar).child(toggle(DockPlacement::Bottom, "toggle-bottom-dock", "icons/panel-bottom.svg"));
    if (right_) std::move(bar).child(toggle(DockPlacement::Right, "toggle-right-dock", "icons/panel-right-close.svg"));
    std::move(center).child(std::move(bar));
  }
  std::move(center).child(div().flex_1().min_h(px(0)).flex_col().bg(c.background).child(
      center_ ? center_->view() : AnyElement(div())));
  if (auto b = dock_box(DockPlacement::Bottom)) std::move(center).child(std::move(*b));
  Div row = div().id(element_id(id_)).flex_row().size_full().min_h(px(0));
  if (auto l = dock_box(DockPlacement::Left)) std::move(row).child(std::move(*l));
  std::move(row).child(std::move(center));
  if (auto r = dock_box(DockPlacement::Right)) std::move(row).child(std::move(*r));
  return AnyElement(std::move(row));
}

}  // namespace platform::kit
