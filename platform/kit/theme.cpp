#include "platform/kit/theme.h"

#include <utility>

#include "platform/kit/keys.h"

namespace platform::kit {

using platform::ui::rgb;
using platform::ui::rgba;

std::optional<Hsla> ThemeColors::find(std::string_view name) const {
  static const std::pair<std::string_view, Hsla ThemeColors::*> kNames[] = {
      {"background", &ThemeColors::background},
      {"foreground", &ThemeColors::foreground},
      {"muted.background", &ThemeColors::muted},
      {"muted.foreground", &ThemeColors::muted_foreground},
      {"border", &ThemeColors::border},
      {"input.border", &ThemeColors::input},
      {"ring", &ThemeColors::ring},
      {"accent.background", &ThemeColors::accent},
      {"accent.foreground", &ThemeColors::accent_foreground},
      {"primary.background", &ThemeColors::primary},
      {"primary.foreground", &ThemeColors::primary_foreground},
      {"primary.hover.background", &ThemeColors::primary_hover},
      {"primary.active.background", &ThemeColors::primary_active},
      {"secondary.background", &ThemeColors::secondary},
      {"secondary.foreground", &ThemeColors::secondary_foreground},
      {"secondary.hover.background", &ThemeColors::secondary_hover},
      {"secondary.active.background", &ThemeColors::secondary_active},
      {"danger.background", &ThemeColors::danger},
      {"danger.foreground", &ThemeColors::danger_foreground},
      {"success.background", &ThemeColors::success},
      {"warning.background", &ThemeColors::warning},
      {"info.background", &ThemeColors::info},
      {"popover.background", &ThemeColors::popover},
      {"popover.foreground", &ThemeColors::popover_foreground},
      {"overlay", &ThemeColors::overlay},
      {"list.hover.background", &ThemeColors::list_hover},
      {"list.active.background", &ThemeColors::list_active},
      {"list.active.border", &ThemeColors::list_active_border},
      {"title_bar.background", &ThemeColors::title_bar},
      {"title_bar.border", &ThemeColors::title_bar_border},
      {"tab_bar.background", &ThemeColors::tab_bar},
      {"tab.background", &ThemeColors::tab},
      {"tab.active.background", &ThemeColors::tab_active},
      {"tab.foreground", &ThemeColors::tab_foreground},
      {"tab.active.foreground", &ThemeColors::tab_active_foreground},
      {"scrollbar.background", &ThemeColors::scrollbar},
      {"scrollbar.thumb.background", &ThemeColors::scrollbar_thumb},
      {"scrollbar.thumb.hover.background", &ThemeColors::scrollbar_thumb_hover},
      {"sidebar.background", &ThemeColors::sidebar},
      {"sidebar.foreground", &ThemeColors::sidebar_foreground},
      {"sidebar.border", &ThemeColors::sidebar_border},
      {"sidebar.accent.background", &ThemeColors::sidebar_accent},
      {"sidebar.accent.foreground", &ThemeColors::sidebar_accent_foreground},
      {"sidebar.primary.background", &ThemeColors::sidebar_primary},
      {"sidebar.primary.foreground", &ThemeColors::sidebar_primary_foreground},
      {"drop_target.background", &ThemeColors::drop_target},
      {"selection.background", &ThemeColors::selection},
  };
  for (const auto& [n, field] : kNames) {
    if (n == name) return this->*field;
  }
  return std::nullopt;
}

Theme Theme::default_light() {
  Theme t;
  t.name = "Default Light";
  t.mode = ThemeMode::Light;
  ThemeColors& c = t.colors;
  c.background = rgb(0xffffff);
  c.foreground = rgb(0x0a0a0a);
  c.muted = rgb(0xf5f5f5);
  c.muted_foreground = rgb(0x737373);
  c.border = rgb(0xe5e5e5);
  c.input = rgb(0xe5e5e5);
  c.ring = rgb(0x3b82f6);
  c.accent = rgb(0xf5f5f5);
  c.accent_foreground = rgb(0x171717);
  c.primary = rgb(0x171717);
  c.primary_foreground = rgb(0xfafafa);
  c.primary_hover = rgb(0x262626);
  c.primary_active = rgb(0x404040);
  c.secondary = rgb(0xf5f5f5);
  c.secondary_foreground = rgb(0x171717);
  c.secondary_hover = rgb(0xebebeb);
  c.secondary_active = rgb(0xe0e0e0);
  c.danger = rgb(0xef4444);
  c.danger_foreground = rgb(0xffffff);
  c.success = rgb(0x22c55e);
  c.warning = rgb(0xf59e0b);
  c.info = rgb(0x3b82f6);
  c.popover = rgb(0xffffff);
  c.popover_foreground = rgb(0x0a0a0a);
  c.overlay = rgba(0x00000040);
  c.list_hover = rgb(0xf2f2f2);
  c.list_active = rgb(0xe8eefc);
  c.list_active_border = rgb(0x3b82f6);
  c.title_bar = rgb(0xf7f7f7);
  c.title_bar_border = rgb(0xe5e5e5);
  c.tab_bar = rgb(0xf7f7f7);
  c.tab = rgb(0xf7f7f7);
  c.tab_active = rgb(0xffffff);
  c.tab_foreground = rgb(0x737373);
  c.tab_active_foreground = rgb(0x0a0a0a);
  c.scrollbar = rgba(0x00000000);
  c.scrollbar_thumb = rgba(0x0000004d);
  c.scrollbar_thumb_hover = rgba(0x00000080);
  c.sidebar = rgb(0xfafafa);
  c.sidebar_foreground = rgb(0x3f3f46);
  c.sidebar_border = rgb(0xe5e5e5);
  c.sidebar_accent = rgb(0xf0f0f1);
  c.sidebar_accent_foreground = rgb(0x18181b);
  c.sidebar_primary = rgb(0x18181b);
  c.sidebar_primary_foreground = rgb(0xfafafa);
  c.drop_target = rgba(0x3b82f633);
  c.selection = rgba(0x3b82f64d);
  return t;
}

Theme Theme::default_dark() {
  Theme t;
  t.name = "Default Dark";
  t.mode = ThemeMode::Dark;
  ThemeColors& c = t.colors;
  c.background = rgb(0x0a0a0a);
  c.foreground = rgb(0xfafafa);
  c.muted = rgb(0x262626);
  c.muted_foreground = rgb(0xa3a3a3);
  c.border = rgb(0x2e2e2e);
  c.input = rgb(0x2e2e2e);
  c.ring = rgb(0x60a5fa);
  c.accent = rgb(0x262626);
  c.accent_foreground = rgb(0xfafafa);
  c.primary = rgb(0xfafafa);
  c.primary_foreground = rgb(0x171717);
  c.primary_hover = rgb(0xe5e5e5);
  c.primary_active = rgb(0xd4d4d4);
  c.secondary = rgb(0x262626);
  c.secondary_foreground = rgb(0xfafafa);
  c.secondary_hover = rgb(0x303030);
  c.secondary_active = rgb(0x3a3a3a);
  c.danger = rgb(0xdc2626);
  c.danger_foreground = rgb(0xfafafa);
  c.success = rgb(0x16a34a);
  c.warning = rgb(0xd97706);
  c.info = rgb(0x2563eb);
  c.popover = rgb(0x171717);
  c.popover_foreground = rgb(0xfafafa);
  c.overlay = rgba(0x00000080);
  c.list_hover = rgb(0x1f1f1f);
  c.list_active = rgb(0x1e2a44);
  c.list_active_border = rgb(0x60a5fa);
  c.title_bar = rgb(0x141414);
  c.title_bar_border = rgb(0x2e2e2e);
  c.tab_bar = rgb(0x141414);
  c.tab = rgb(0x141414);
  c.tab_active = rgb(0x0a0a0a);
  c.tab_foreground = rgb(0xa3a3a3);
  c.tab_active_foreground = rgb(0xfafafa);
  c.scrollbar = rgba(0x00000000);
  c.scrollbar_thumb = rgba(0xffffff4d);
  c.scrollbar_thumb_hover = rgba(0xffffff80);
  c.sidebar = rgb(0x111111);
  c.sidebar_foreground = rgb(0xd4d4d8);
  c.sidebar_border = rgb(0x2e2e2e);
  c.sidebar_accent = rgb(0x27272a);
  c.sidebar_accent_foreground = rgb(0xfafafa);
  c.sidebar_primary = rgb(0xfafafa);
  c.sidebar_primary_foreground = rgb(0x18181b);
  c.drop_target = rgba(0x60a5fa33);
  c.selection = rgba(0x60a5fa4d);
  return t;
}

ThemeRegistry::ThemeRegistry() {
  add(Theme::default_light());
  add(Theme::default_dark());
}

void ThemeRegistry::add(Theme theme) {
  std::string name = theme.name;
  themes_.insert_or_assign(std::move(name), std::move(theme));
}

const Theme* ThemeRegistry::find(std::string_view name) const {
  auto it = themes_.find(name);
  return it == themes_.end() ? nullptr : &it->second;
}

std::vector<std::string> ThemeRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [n, _] : themes_) out.push_back(n);
  return out;
}

void ThemeRegistry::set_default(ThemeMode mode, std::string name) {
  (mode == ThemeMode::Light ? light_ : dark_) = std::move(name);
}

const Theme& ThemeRegistry::active() const {
  const std::string& want = mode_ == ThemeMode::Light ? light_ : dark_;
  if (const Theme* t = find(want)) return *t;
  // A default that names a removed theme falls back to the built-in one.
  return *find(mode_ == ThemeMode::Light ? "Default Light" : "Default Dark");
}

void init(platform::ui::App& app) {
  if (!app.has_global<ThemeRegistry>()) app.set_global(ThemeRegistry{});
  register_kit_bindings(app);
}

const Theme& theme(platform::ui::App& app) {
  if (!app.has_global<ThemeRegistry>()) app.set_global(ThemeRegistry{});
  return app.global<ThemeRegistry>().active();
}

void set_theme_mode(platform::ui::App& app, ThemeMode mode) {
  if (!app.has_global<ThemeRegistry>()) app.set_global(ThemeRegistry{});
  app.update_global<ThemeRegistry>([&](ThemeRegistry& r, platform::ui::App&) { r.set_mode(mode); });
}

}  // namespace platform::kit
