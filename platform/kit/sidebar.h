// platform/kit/sidebar.h — a basic sidebar: header, content (groups and
// menus of items), footer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/component.h"
#include "platform/ui/div.h"

namespace platform::kit {

struct SidebarMenuItem {
  std::string label;
  std::optional<std::string> icon;  // asset path
  bool active = false;
  bool disabled = false;
  std::function<void(Window&, App&)> on_click;  // none: the click does nothing
  // Nested items, drawn under the item behind a caret while it is open.
  std::vector<SidebarMenuItem> children;
  bool open = true;
};

class SidebarMenu : public Component {
 public:
  explicit SidebarMenu(platform::ui::ElementId id) : id_(std::move(id)) {}
  SidebarMenu&& item(SidebarMenuItem i) {
    items_.push_back(std::move(i));
    return std::move(*this);
  }
  // Collapsed menus show icons only.
  SidebarMenu&& collapsed(bool on = true) {
    collapsed_ = on;
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  platform::ui::ElementId id_;
  std::vector<SidebarMenuItem> items_;
  bool collapsed_ = false;
};
inline SidebarMenu sidebar_menu(platform::ui::ElementId id) { return SidebarMenu(std::move(id)); }

// A titled group of sidebar content.
AnyElement sidebar_group(App& app, std::string title, AnyElement content);
// The header row: full width, rounded, highlighted under the mouse.
AnyElement sidebar_header(App& app, platform::ui::ElementId id, AnyElement content);
// The footer row.
AnyElement sidebar_footer(App& app, AnyElement content);

class Sidebar : public Component {
 public:
  explicit Sidebar(platform::ui::ElementId id) : id_(std::move(id)) {}
  Sidebar&& header(AnyElement e) {
    header_ = std::move(e);
    return std::move(*this);
  }
  Sidebar&& child(AnyElement e) {
    children_.push_back(std::move(e));
    return std::move(*this);
  }
  Sidebar&& footer(AnyElement e) {
    footer_ = std::move(e);
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  platform::ui::ElementId id_;
  AnyElement header_, footer_;
  std::vector<AnyElement> children_;
};
inline Sidebar sidebar(platform::ui::ElementId id) { return Sidebar(std::move(id)); }

}  // namespace platform::kit
