// platform/kit/dock.h — the dock area: a center item and left, bottom and
// right docks (size, open flag, item), tab panels holding dock panels, and
// the panel interface the dock asks its panels.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/component.h"
#include "platform/ui/app.h"
#include "platform/ui/elements.h"
#include "platform/ui/focus.h"

namespace platform::kit {

using platform::ui::Context;
using platform::ui::Entity;
using platform::ui::EntityId;

enum class DockPlacement : unsigned char { Center, Left, Bottom, Right };

// What a view must answer to live in a dock (implement it in the view type).
class Panel {
 public:
  virtual ~Panel() = default;
  virtual std::string panel_name() const = 0;
  virtual std::string tab_name() const { return panel_name(); }
  virtual bool closable() const { return true; }
  virtual bool zoomable() const { return false; }
  virtual bool visible() const { return true; }
  virtual void set_active(bool) {}
  virtual void set_zoomed(bool) {}
  virtual void on_added() {}
  virtual void on_removed() {}
  virtual std::optional<platform::ui::FocusHandle> focus_handle() const { return std::nullopt; }
  // What the layout dump records for this panel.
  virtual std::string dump() const { return panel_name(); }
};

// A panel entity of any view type V (V derives from Panel and renders).
class PanelHandle {
 public:
  template <class V>
  static PanelHandle of(Entity<V> entity) {
    PanelHandle h;
    h.model_ = std::make_shared<Model<V>>(std::move(entity));
    return h;
  }
  EntityId id() const { return model_->id(); }
  const Panel& read(App& app) const { return model_->read(app); }
  void update(App& app, const std::function<void(Panel&)>& f) const { model_->update(app, f); }
  AnyElement view() const { return model_->view(); }
  friend bool operator==(const PanelHandle& a, const PanelHandle& b) { return a.id() == b.id(); }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual EntityId id() const = 0;
    virtual const Panel& read(App&) const = 0;
    virtual void update(App&, const std::function<void(Panel&)>&) const = 0;
    virtual AnyElement view() const = 0;
  };
  template <class V>
  struct Model final : Concept {
    explicit Model(Entity<V> e) : entity(std::move(e)) {}
    EntityId id() const override { return entity.id(); }
    const Panel& read(App& app) const override { return app.read(entity); }
    void update(App& app, const std::function<void(Panel&)>& f) const override {
      app.update(entity, [&](V& v, Context<V>& cx) {
        f(v);
        cx.notify();
      });
    }
    AnyElement view() const override { return AnyElement(platform::ui::view(entity)); }
    Entity<V> entity;
  };
  std::shared_ptr<Concept> model_;
};

struct TabPanelEvent {
  enum class Kind : unsigned char { PanelAdded, PanelRemoved, ActiveChanged } kind;
  EntityId panel;
};

// Panels shown one at a time under a tab bar.
class TabPanel {
 public:
  static Entity<TabPanel> create(App& app, std::vector<PanelHandle> panels = {});

  const std::vector<PanelHandle>& panels() const { return panels_; }
  std::size_t active_index() const { return active_; }
  // The active panel when visible, else the first visible one.
  std::optional<PanelHandle> current_panel(App& app) const;
  void add_panel(PanelHandle panel, bool activate, Context<TabPanel>& cx);
  void remove_panel(EntityId panel, Context<TabPanel>& cx);
  void set_active(std::size_t index, Context<TabPanel>& cx);

  float tab_bar_inset() const { return tab_bar_inset_; }
  void set_tab_bar_inset(float px) { tab_bar_inset_ = px; }
  float tab_bar_height() const { return tab_bar_height_; }
  void set_tab_bar_height(float px) { tab_bar_height_ = px; }
  // Whether the tab bar shows the dock toggle buttons of its dock area.
  bool show_dock_toggles() const { return show_dock_toggles_; }
  void set_show_dock_toggles(bool on) { show_dock_toggles_ = on; }

  AnyElement render(Window& window, Context<TabPanel>& cx);

 private:
  std::vector<PanelHandle> panels_;
  std::size_t active_ = 0;
  float tab_bar_inset_ = 0;
  float tab_bar_height_ = 32;
  bool show_dock_toggles_ = true;
};

// What a dock or the center holds: a tab panel or a single panel.
struct DockItem {
  std::optional<Entity<TabPanel>> tabs;
  std::optional<PanelHandle> panel;
  static DockItem tab_panel(Entity<TabPanel> t) { return {std::move(t), std::nullopt}; }
  static DockItem single(PanelHandle p) { return {std::nullopt, std::move(p)}; }
  AnyElement view() const;
};

class Dock {
 public:
  DockPlacement placement() const { return placement_; }
  float size() const { return size_; }
  bool is_open() const { return open_; }
  const DockItem& item() const { return item_; }
  void set_open(bool open, Context<Dock>& cx);
  void set_size(float size, Context<Dock>& cx);
  void set_item(DockItem item, Context<Dock>& cx);
  AnyElement render(Window& window, Context<Dock>& cx);

 private:
  friend class DockArea;
  DockPlacement placement_ = DockPlacement::Left;
  float size_ = 240;
  bool open_ = true;
  DockItem item_;
  float drag_origin_ = 0;  // pointer position of a resize drag
};

class DockArea {
 public:
  static Entity<DockArea> create(App& app, std::string id);

  const std::string& id() const { return id_; }
  const std::optional<DockItem>& center() const { return center_; }
  void set_center(DockItem item, Context<DockArea>& cx);
  // Sets the dock at a placement (not Center) to an item, a size and an open flag.
  void set_dock(DockPlacement placement, DockItem item, float size, bool open, Context<DockArea>& cx);
  std::optional<Entity<Dock>> dock(DockPlacement placement) const;
  // Opens or closes a dock; the dock notifies its observers.
  void toggle_dock(DockPlacement placement, Context<DockArea>& cx);
  bool toggle_buttons_visible() const { return toggle_buttons_; }
  void set_toggle_buttons_visible(bool on, Context<DockArea>& cx);
  // The layout as JSON text: center, docks (size, open, panels, active).
  std::string dump(App& app) const;

  AnyElement render(Window& window, Context<DockArea>& cx);

 private:
  std::string id_;
  std::optional<DockItem> center_;
  std::optional<Entity<Dock>> left_, bottom_, right_;
  bool toggle_buttons_ = true;
};

}  // namespace platform::kit
