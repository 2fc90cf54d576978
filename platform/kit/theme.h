// platform/kit/theme.h — colours, radii and the UI font of the kit, and the
// registry of themes with one default per mode.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/color.h"

namespace platform::kit {

using platform::ui::Hsla;

enum class ThemeMode : unsigned char { Light, Dark };

// Named colours by role. Names in `find` are the dotted theme-file names
// ("sidebar.accent.background").
struct ThemeColors {
  Hsla background, foreground, muted, muted_foreground, border, input, ring;
  Hsla accent, accent_foreground, primary, primary_foreground, primary_hover, primary_active;
  Hsla secondary, secondary_foreground, secondary_hover, secondary_active;
  Hsla danger, danger_foreground, success, warning, info;
  Hsla popover, popover_foreground, overlay;
  Hsla list_hover, list_active, list_active_border;
  Hsla title_bar, title_bar_border, tab_bar, tab, tab_active, tab_foreground, tab_active_foreground;
  Hsla scrollbar, scrollbar_thumb, scrollbar_thumb_hover;
  Hsla sidebar, sidebar_foreground, sidebar_border, sidebar_accent, sidebar_accent_foreground, sidebar_primary,
      sidebar_primary_foreground;
  Hsla drop_target, selection;
  // The colour of a dotted name, if the theme has one by that name.
  std::optional<Hsla> find(std::string_view name) const;
};

struct Theme {
  std::string name;
  ThemeMode mode = ThemeMode::Light;
  ThemeColors colors;
  float radius = 6;
  float radius_lg = 8;
  std::string font_family = "DejaVu Sans";
  float font_size = 14;

  static Theme default_light();
  static Theme default_dark();
};

// A global: the themes by name, the default theme of each mode and the
// active mode. Changing it redraws every window.
class ThemeRegistry {
 public:
  ThemeRegistry();
  void add(Theme theme);  // replaces a theme of the same name
  const Theme* find(std::string_view name) const;
  std::vector<std::string> names() const;
  void set_default(ThemeMode mode, std::string name);
  ThemeMode mode() const { return mode_; }
  void set_mode(ThemeMode mode) { mode_ = mode; }
  const Theme& active() const;

 private:
  std::map<std::string, Theme, std::less<>> themes_;
  std::string light_ = "Default Light", dark_ = "Default Dark";
  ThemeMode mode_ = ThemeMode::Light;
};

// Installs the registry (when missing) and the kit's key bindings; call once
// at launch before the first window.
void init(platform::ui::App& app);
// The active theme (installs the registry when missing).
const Theme& theme(platform::ui::App& app);
void set_theme_mode(platform::ui::App& app, ThemeMode mode);

}  // namespace platform::kit
