// Golden pictures of each kit view, in the light and the dark theme.
// Regenerate with UPDATE_GOLDENS=1.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kit/controls.h"
#include "platform/kit/dock.h"
#include "platform/kit/icon.h"
#include "platform/kit/root.h"
#include "platform/kit/scrollable.h"
#include "platform/kit/sidebar.h"
#include "platform/kit/theme.h"
#include "platform/kit/tree.h"
#include "platform/ui/app_testing.h"
#include "platform/ui/golden_testing.h"

namespace platform::kit {
namespace {

using namespace platform::ui;

struct Scene {
  std::function<AnyElement(Window&, App&)> build;
  AnyElement render(Window& w, Context<Scene>& cx) { return build(w, cx.app()); }
};

struct NamedPanel : Panel {
  std::string name;
  std::string panel_name() const override { return name; }
  AnyElement render(Window&, Context<NamedPanel>& cx) {
    return AnyElement(div().size_full().p(px(12)).child(label(name + " panel").muted()));
    (void)cx;
  }
};

class KitGolden : public ::testing::TestWithParam<ThemeMode> {
 protected:
  void SetUp() override {
    init(t.app());
    set_theme_mode(t.app(), GetParam());
    t.run_until_parked();
  }
  // Opens a window of `size` whose root is a kit Root around `content`.
  TestWindow open(Size size, std::function<AnyElement(Window&, App&)> content) {
    auto [h, tw] = t.open_window<Root>(size, 1, [&](Window& w, App& a) { return Root::create(w, a, content); });
    return tw;
  }
  void check(TestWindow& tw, const std::string& name) {
    t.run_until_parked();
    std::string file = name + (GetParam() == ThemeMode::Light ? "-light.png" : "-dark.png");
    auto r = check_golden(tw.capture(), std::filesystem::path(PLATFORM_KIT_TESTDATA) / file);
    EXPECT_TRUE(r.ok) << r.message;
  }
  TestAppContext t;
};

TEST_P(KitGolden, Controls) {
  auto tw = open({420, 170}, [](Window&, App& app) {
    return AnyElement(
        div()
            .flex_col()
            .gap(px(10))
            .p(px(12))
            .child(div().flex_row().gap(px(8)).items_center().children([] {
              std::vector<AnyElement> v;
              v.emplace_back(button(element_id("primary")).label("Primary").primary());
              v.emplace_back(button(element_id("secondary")).label("Secondary").icon("icons/search.svg"));
              v.emplace_back(button(element_id("danger")).label("Delete").danger().small());
              v.emplace_back(button(element_id("ghost")).icon("icons/panel-left-open.svg").ghost().small());
              v.emplace_back(button(element_id("selected")).icon("icons/info.svg").ghost().small().selected());
              v.emplace_back(button(element_id("disabled")).label("Off").xs().disabled());
              return v;
            }()))
            .child(divider())
            .child(div().flex_row().gap(px(12)).items_center().children([] {
              std::vector<AnyElement> v;
              v.emplace_back(label("Label"));
              v.emplace_back(label("Muted label").muted().text_size(12));
              for (const char* p : {"icons/folder.svg", "icons/file.svg", "icons/circle-check.svg",
                                    "icons/triangle-alert.svg", "icons/chevron-right.svg"}) {
                v.emplace_back(icon(p).size(16));
              }
              return v;
            }()))
            .child(div().flex_row().child(tooltip_view(app, "Toggle sidebar"))));
  });
  check(tw, "controls");
}

TEST_P(KitGolden, TitleBar) {
  auto tw = open({480, 80}, [](Window&, App&) {
    return AnyElement(div().flex_col().size_full().child(
        title_bar("Notes — Inbox").leading(AnyElement(div().pl(px(8)).child(icon("icons/folder.svg").size(16))))));
  });
  check(tw, "title-bar");
}

TEST_P(KitGolden, ScrollableWithScrollbar) {
  ScrollHandle handle;
  auto tw = open({240, 160}, [handle](Window&, App&) {
    Div rows = div().flex_col().p(px(8)).gap(px(4));
    for (int i = 1; i <= 14; ++i) std::move(rows).child(label("Row " + std::to_string(i)));
    return AnyElement(scrollable(element_id("list"), AnyElement(std::move(rows))).track_scroll(handle));
  });
  tw.capture();
  handle.set_offset({0, 60});
  tw.window().refresh();
  check(tw, "scrollable");
}

TEST_P(KitGolden, Tree) {
  App& app = t.app();
  std::vector<TreeItem> items;
  items.push_back(TreeItem("kb", "Knowledge base").expanded().child(TreeItem("n1", "Meeting notes")).child(
      TreeItem("p", "Projects").expanded().child(TreeItem("p1", "Roadmap")).child(TreeItem("p2", "Budget 2027"))));
  items.push_back(TreeItem("arch", "Archive").folder());
  items.push_back(TreeItem("todo", "Todo"));
  auto state = TreeState::create(app, std::move(items));
  app.update(state, [](TreeState& ts, Context<TreeState>& cx) {
    ts.select(3, cx);
    ts.set_right_clicked(6, cx);
  });
  auto tw = open({240, 230}, [state](Window&, App&) { return AnyElement(tree(element_id("notes-tree"), state)); });
  check(tw, "tree");
}

TEST_P(KitGolden, Sidebar) {
  auto tw = open({260, 360}, [](Window&, App& app) {
    SidebarMenu workspace = sidebar_menu(element_id("workspace-group-0"))
                                .item({"Search", "icons/search.svg", false, false, nullptr, {}, true})
                                .item({"Copilot", "icons/info.svg", true, false, nullptr, {}, true});
    SidebarMenu library = sidebar_menu(element_id("library-group-0"))
                              .item({"Projects", "icons/folder.svg", false, false, nullptr,
                                     {{"Roadmap", "icons/file.svg", false, false, nullptr, {}, true}}, true})
                              .item({"Trash", "icons/close.svg", false, true, nullptr, {}, true});
    return AnyElement(
        sidebar(element_id("notes-sidebar"))
            .header(sidebar_header(app, element_id("header"),
                                   AnyElement(div().flex_row().gap(px(8)).items_center().child(
                                       icon("icons/folder-open.svg").size(16)).child(label("My workspace")))))
            .child(sidebar_group(app, "Workspace", AnyElement(std::move(workspace))))
            .child(sidebar_group(app, "Library", AnyElement(std::move(library))))
            .footer(sidebar_footer(app, AnyElement(label("Update to 2.0").text_size(12)))));
  });
  check(tw, "sidebar");
}

TEST_P(KitGolden, DockArea) {
  App& app = t.app();
  auto panel = [&](std::string name) {
    return PanelHandle::of(app.new_entity<NamedPanel>([&](Context<NamedPanel>&) {
      NamedPanel p;
      p.name = std::move(name);
      return p;
    }));
  };
  auto area = DockArea::create(app, "demo-dock");
  app.update(area, [&](DockArea& d, Context<DockArea>& cx) {
    d.set_center(DockItem::tab_panel(TabPanel::create(app, {panel("Editor"), panel("Preview")})), cx);
    d.set_dock(DockPlacement::Left, DockItem::tab_panel(TabPanel::create(app, {panel("Notes")})), 160, true, cx);
    d.set_dock(DockPlacement::Bottom, DockItem::single(panel("Console")), 80, true, cx);
    d.set_dock(DockPlacement::Right, DockItem::single(panel("Outline")), 140, false, cx);
  });
  auto tw = open({560, 320}, [area](Window&, App&) { return AnyElement(view(area)); });
  check(tw, "dock-area");
}

TEST_P(KitGolden, RootLayers) {
  auto tw = open({520, 320}, [](Window&, App&) {
    return AnyElement(div().size_full().p(px(16)).child(label("Window content")));
  });
  Window& w = tw.window();
  tw.capture();
  push_notification(w, t.app(),
                    Notification{"sync", NotificationKind::Error, "Sync failed", "The server did not answer.",
                                 NotificationAction{element_id("sync-retry"), "Retry", nullptr}, false});
  DialogOptions d;
  d.title = "Create workspace";
  d.width = 300;
  d.content = [](Window&, App&) { return AnyElement(label("A new workspace starts empty.").muted()); };
  open_dialog(w, t.app(), d);
  check(tw, "root-layers");
}

INSTANTIATE_TEST_SUITE_P(Modes, KitGolden, ::testing::Values(ThemeMode::Light, ThemeMode::Dark),
                         [](const auto& info) { return info.param == ThemeMode::Light ? "Light" : "Dark"; });

}  // namespace
}  // namespace platform::kit
