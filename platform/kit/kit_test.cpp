// Kit behaviour: dock area layout and toggling, tree rows and expansion,
// notifications on the test clock, dialogs, themes.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/kit/dock.h"
#include "platform/kit/keys.h"
#include "platform/kit/root.h"
#include "platform/kit/theme.h"
#include "platform/kit/tree.h"
#include "platform/ui/app_testing.h"

namespace platform::kit {
namespace {

using namespace std::chrono_literals;
using namespace platform::ui;

// A panel that records where it was drawn.
struct TestPanel : Panel {
  std::string name;
  bool shown = true;
  int activations = 0;
  std::shared_ptr<std::map<std::string, Bounds>> drawn;
  std::string panel_name() const override { return name; }
  bool visible() const override { return shown; }
  void set_active(bool on) override { activations += on ? 1 : 0; }
  AnyElement render(Window&, Context<TestPanel>&) {
    auto d = drawn;
    auto n = name;
    return AnyElement(canvas(nullptr, [d, n](Bounds b, Window&, App&) { (*d)[n] = b; }).size_full());
  }
};

struct KitRoot {
  Entity<Root> root;
  AnyElement render(Window&, Context<KitRoot>&) { return AnyElement(view(root)); }
};

struct DockFixture : ::testing::Test {
  DockFixture() {
    init(t.app());
    App& app = t.app();
    auto make = [&](std::string name) {
      return app.new_entity<TestPanel>([&](Context<TestPanel>&) {
        TestPanel p;
        p.name = std::move(name);
        p.drawn = drawn;
        return p;
      });
    };
    notes = make("notes");
    editor = make("editor");
    outline = make("outline");
    area = DockArea::create(app, "main-dock");
    center = TabPanel::create(app, {PanelHandle::of(editor)});
    app.update(area, [&](DockArea& d, Context<DockArea>& cx) {
      d.set_center(DockItem::tab_panel(center), cx);
      d.set_dock(DockPlacement::Left, DockItem::tab_panel(TabPanel::create(app, {PanelHandle::of(notes)})), 252, true,
                 cx);
      d.set_dock(DockPlacement::Right, DockItem::tab_panel(TabPanel::create(app)), 460, false, cx);
      d.set_toggle_buttons_visible(false, cx);
    });
    auto opened = t.open_window<KitRoot>({1000, 600}, 1, [&](Window& w, App& a) {
      Entity<Root> r = Root::create(w, a, [this](Window&, App&) { return AnyElement(view(area)); });
      return a.new_entity<KitRoot>([&](Context<KitRoot>&) { return KitRoot{r}; });
    });
    handle = opened.first;
    win.emplace(opened.second);
  }
  void toggle(DockPlacement p) {
    t.app().update(area, [&](DockArea& d, Context<DockArea>& cx) { d.toggle_dock(p, cx); });
    t.run_until_parked();
  }
  TestAppContext t;
  std::shared_ptr<std::map<std::string, Bounds>> drawn = std::make_shared<std::map<std::string, Bounds>>();
  Entity<TestPanel> notes, editor, outline;
  Entity<DockArea> area;
  Entity<TabPanel> center;
  WindowHandle<KitRoot> handle;
  std::optional<TestWindow> win;
};

TEST_F(DockFixture, LayoutShareAndToggling) {
  win->capture();
  ASSERT_TRUE(drawn->contains("notes"));
  EXPECT_EQ((*drawn)["notes"].size.width, 251);  // 252 less its 1 px border
  EXPECT_EQ((*drawn)["editor"].origin.x, 252);
  EXPECT_EQ((*drawn)["editor"].size.width, 748);

  int left_changes = 0;
  auto left = *t.app().read(area).dock(DockPlacement::Left);
  Subscription s = t.app().observe<Dock>(left, [&](Entity<Dock>, App&) { ++left_changes; });
  drawn->clear();
  toggle(DockPlacement::Left);
  EXPECT_EQ(left_changes, 1);
  EXPECT_FALSE(t.app().read(left).is_open());
  EXPECT_FALSE(drawn->contains("notes"));
  EXPECT_EQ((*drawn)["editor"].origin.x, 0);
  EXPECT_EQ((*drawn)["editor"].size.width, 1000);

  // The right dock opens at its stored size with the outline in it.
  auto right = *t.app().read(area).dock(DockPlacement::Right);
  auto right_tabs = *t.app().read(right).item().tabs;
  t.app().update(right_tabs, [&](TabPanel& tp, Context<TabPanel>& cx) { tp.add_panel(PanelHandle::of(outline), true, cx); });
  toggle(DockPlacement::Right);
  EXPECT_EQ((*drawn)["outline"].origin.x, 541);
  EXPECT_EQ((*drawn)["editor"].size.width, 540);
  EXPECT_EQ(t.app().read(area).dump(t.app()),
            "{\"id\":\"main-dock\",\"center\":{\"panels\":[\"editor\"],\"active\":0},"
            "\"left\":{\"size\":252,\"open\":false,\"item\":{\"panels\":[\"notes\"],\"active\":0}},"
            "\"right\":{\"size\":460,\"open\":true,\"item\":{\"panels\":[\"outline\"],\"active\":0}}}");
}

TEST_F(DockFixture, TabPanelCurrentPanelFollowsVisibilityAndEmitsEvents) {
  std::vector<TabPanelEvent::Kind> events;
  Subscription s = t.app().subscribe<TabPanelEvent, TabPanel>(
      center, [&](Entity<TabPanel>, const TabPanelEvent& e, App&) { events.push_back(e.kind); });
  t.app().update(center, [&](TabPanel& tp, Context<TabPanel>& cx) { tp.add_panel(PanelHandle::of(outline), true, cx); });
  t.app().flush_effects();
  EXPECT_EQ(t.app().read(center).active_index(), 1u);
  EXPECT_EQ(events, (std::vector<TabPanelEvent::Kind>{TabPanelEvent::Kind::PanelAdded,
                                                      TabPanelEvent::Kind::ActiveChanged}));
  // An invisible active panel yields to the first visible one.
  t.app().update(outline, [](TestPanel& p, Context<TestPanel>&) { p.shown = false; });
  EXPECT_EQ(t.app().read(center).current_panel(t.app())->id(), editor.id());
  t.app().update(center, [&](TabPanel& tp, Context<TabPanel>& cx) { tp.remove_panel(editor.id(), cx); });
  EXPECT_FALSE(t.app().read(center).current_panel(t.app()));
  EXPECT_EQ(t.app().read(center).panels().size(), 1u);
}

TEST(Tree, FlattensExpandedItemsWithDepthsAndKeepsSelectionAcrossToggles) {
  TestAppContext t;
  init(t.app());
  std::vector<TreeItem> items;
  items.push_back(TreeItem("a", "A").expanded().child(TreeItem("a1", "A1")).child(
      TreeItem("a2", "A2").child(TreeItem("a2x", "A2x"))));
  items.push_back(TreeItem("b", "B").folder());
  items.push_back(TreeItem("c", "C"));
  auto state = TreeState::create(t.app(), std::move(items));
  auto rows = [&] {
    std::vector<std::string> out;
    for (const TreeRow& r : t.app().read(state).rows()) out.push_back(r.item->id + ":" + std::to_string(r.depth));
    return out;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"a:0", "a1:1", "a2:1", "b:0", "c:0"}));
  EXPECT_TRUE(t.app().read(state).rows()[3].item->is_folder());  // folder flag without children

  std::vector<std::string> events;
  Subscription s = t.app().subscribe<TreeEvent, TreeState>(state, [&](Entity<TreeState>, const TreeEvent& e, App&) {
    events.push_back(std::to_string(static_cast<int>(e.kind)) + " " + e.item_id);
  });
  auto update = [&](auto f) { t.app().update(state, [&](TreeState& ts, Context<TreeState>& cx) { f(ts, cx); }); };
  update([](TreeState& ts, auto& cx) { ts.select(4, cx); });   // "c"
  update([](TreeState& ts, auto& cx) { ts.toggle_expanded(2, cx); });  // open a2
  EXPECT_EQ(rows(), (std::vector<std::string>{"a:0", "a1:1", "a2:1", "a2x:2", "b:0", "c:0"}));
  EXPECT_EQ(t.app().read(state).selected_index(), 5u);  // still "c"
  update([](TreeState& ts, auto& cx) { ts.select(3, cx); });  // "a2x"
  update([](TreeState& ts, auto& cx) { ts.toggle_expanded(0, cx); });  // close a: a2x hides
  EXPECT_EQ(rows(), (std::vector<std::string>{"a:0", "b:0", "c:0"}));
  EXPECT_EQ(t.app().read(state).selected_index(), 0u);  // passed to the collapsed folder
  update([](TreeState& ts, auto& cx) { ts.activate(2, cx); });  // a document
  t.app().flush_effects();
  EXPECT_EQ(events, (std::vector<std::string>{"0 c", "2 a2", "0 a2x", "2 a", "0 c", "1 c"}));

  // Replacing the items clears selection; a toggle kept on the shared state
  // shows in every copy.
  update([](TreeState& ts, auto& cx) { ts.set_items({TreeItem("x", "X")}, cx); });
  EXPECT_EQ(rows(), std::vector<std::string>{"x:0"});
  EXPECT_FALSE(t.app().read(state).selected_index());
}

TEST(Tree, KeysMoveSelectionAndActivateThroughTheKeymap) {
  TestAppContext t;
  init(t.app());
  std::vector<TreeItem> items;
  items.push_back(TreeItem("f", "Folder").child(TreeItem("d", "Doc")));
  items.push_back(TreeItem("e", "Else"));
  auto state = TreeState::create(t.app(), std::move(items));
  struct TreeView {
    Entity<TreeState> state;
    AnyElement render(Window&, Context<TreeView>&) { return AnyElement(tree(element_id("tree"), state)); }
  };
  auto [h, tw] = t.open_window<TreeView>({200, 200}, 1, [&](Window&, App& a) {
    return a.new_entity<TreeView>([&](Context<TreeView>&) { return TreeView{state}; });
  });
  tw.simulate_mouse_down({20, 10});  // first row: selects and focuses the tree
  t.run_until_parked();
  EXPECT_EQ(t.app().read(state).selected_index(), 0u);
  Window& w = tw.window();
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("right")}));
  EXPECT_EQ(t.app().read(state).rows().size(), 3u);
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("down")}));
  EXPECT_EQ(t.app().read(state).selected_index(), 1u);
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("left")}));  // a document: nothing to collapse
  EXPECT_EQ(t.app().read(state).rows().size(), 3u);
  // A double click activates: the folder closes.
  tw.simulate_mouse_down({20, 10}, MouseButton::Left, {}, 2);
  EXPECT_EQ(t.app().read(state).rows().size(), 2u);
}

TEST_F(DockFixture, NotificationsHideAfterFiveSecondsOnTheTestClock) {
  win->capture();
  Window& w = win->window();
  App& app = t.app();
  Entity<Root> root = Root::of(w, app);
  push_notification(w, app, Notification{std::nullopt, NotificationKind::Success, "Sync complete", "All done.", {}});
  int retries = 0;
  push_notification(w, app,
                    Notification{"sync", NotificationKind::Error, "Sync failed", "first", {}, true});
  push_notification(w, app,
                    Notification{"sync", NotificationKind::Error, "Sync failed", "second",
                                 NotificationAction{element_id("sync-retry"), "Retry",
                                                    [&](Window&, App&) { ++retries; }},
                                 true});
  ASSERT_EQ(app.read(root).notifications().size(), 2u);  // the same id replaced
  EXPECT_EQ(app.read(root).notifications()[1].notification.message, "second");
  Notification sticky;
  sticky.title = "Stays";
  sticky.autohide = false;
  push_notification(w, app, sticky);
  t.advance_clock(4999ms);
  EXPECT_EQ(app.read(root).notifications().size(), 3u);
  t.advance_clock(1ms);
  ASSERT_EQ(app.read(root).notifications().size(), 1u);
  EXPECT_EQ(app.read(root).notifications()[0].notification.title, "Stays");
  t.advance_clock(60s);
  EXPECT_EQ(app.read(root).notifications().size(), 1u);
  (void)retries;
}

TEST_F(DockFixture, NotificationActionRunsAndDismisses) {
  win->capture();
  Window& w = win->window();
  int retries = 0;
  Notification n{"sync", NotificationKind::Error, "Sync failed", "offline",
                 NotificationAction{element_id("sync-retry"), "Retry", [&](Window&, App&) { ++retries; }}, true};
  push_notification(w, t.app(), n);
  t.run_until_parked();
  // Find the action button by clicking where the scene says it is: the
  // notification sits at the top right; its button is inside its card.
  bool clicked = false;
  for (float y = 20; y < 140 && !clicked; y += 4) {
    for (float x = 660; x < 960 && !clicked; x += 6) {
      win->simulate_click({x, y});
      clicked = retries > 0;
    }
  }
  EXPECT_EQ(retries, 1);
  EXPECT_TRUE(t.app().read(Root::of(w, t.app())).notifications().empty());
}

TEST_F(DockFixture, DialogTakesFocusEscapeCancelsConfirmDecides) {
  win->capture();
  Window& w = win->window();
  App& app = t.app();
  FocusHandle before;
  w.focus(before);
  int cancels = 0;
  bool allow = false;
  DialogOptions d;
  d.title = "Create workspace";
  d.on_confirm = [&](Window&, App&) { return allow; };
  d.on_cancel = [&](Window&, App&) { ++cancels; };
  open_dialog(w, app, d);
  t.run_until_parked();
  EXPECT_TRUE(app.read(Root::of(w, app)).has_dialog());
  EXPECT_EQ(w.key_context_path().back(), kDialogContext);
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("enter")}));
  EXPECT_TRUE(app.read(Root::of(w, app)).has_dialog());  // the handler said no
  allow = true;
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("enter")}));
  EXPECT_FALSE(app.read(Root::of(w, app)).has_dialog());
  EXPECT_TRUE(before.is_focused(w));
  open_dialog(w, app, d);
  t.run_until_parked();
  EXPECT_TRUE(w.dispatch(KeyDownEvent{*Keystroke::parse("escape")}));
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(app.read(Root::of(w, app)).has_dialog());
}

TEST(RootDeath, DialogWithoutRootIsFatal) {
  TestAppContext t;
  struct Plain {
    AnyElement render(Window&, Context<Plain>&) { return AnyElement(div()); }
  };
  auto [h, tw] = t.open_window<Plain>({100, 100}, 1, [](Window&, App& a) {
    return a.new_entity<Plain>([](Context<Plain>&) { return Plain{}; });
  });
  EXPECT_DEATH(open_dialog(tw.window(), t.app(), DialogOptions{}), "not a kit Root");
}

TEST(Themes, RegistryDefaultsPerModeAndNamedColours) {
  TestAppContext t;
  init(t.app());
  EXPECT_EQ(theme(t.app()).name, "Default Light");
  set_theme_mode(t.app(), ThemeMode::Dark);
  EXPECT_EQ(theme(t.app()).name, "Default Dark");
  Theme custom = Theme::default_dark();
  custom.name = "Night";
  custom.colors.background = rgb(0x101020);
  t.app().update_global<ThemeRegistry>([&](ThemeRegistry& r, App&) {
    r.add(custom);
    r.set_default(ThemeMode::Dark, "Night");
  });
  EXPECT_EQ(theme(t.app()).colors.find("background"), rgb(0x101020));
  EXPECT_EQ(theme(t.app()).colors.find("sidebar.accent.background"), theme(t.app()).colors.sidebar_accent);
  EXPECT_FALSE(theme(t.app()).colors.find("no.such.colour"));
}

}  // namespace
}  // namespace platform::kit
