// platform/kit/root.h — the window root: the window's content with a sheet
// layer, a dialog layer and a notification layer above it.
//
// Open a window whose root view is a Root (`Root::create` inside the window
// builder); dialogs, sheets and notifications are then shown through the
// window. Asking for them in a window without a Root is a programming error.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/component.h"
#include "platform/ui/async_app.h"
#include "platform/ui/element.h"
#include "platform/ui/focus.h"

namespace platform::kit {

using ContentFn = std::function<AnyElement(Window&, App&)>;

enum class NotificationKind : unsigned char { Info, Success, Warning, Error };

struct NotificationAction {
  platform::ui::ElementId id;
  std::string label;
  // Runs on click; the notification is dismissed afterwards.
  std::function<void(Window&, App&)> on_click;
};

struct Notification {
  // A notification with the id of one on screen replaces it.
  std::optional<std::string> id;
  NotificationKind kind = NotificationKind::Info;
  std::string title;
  std::string message;
  std::optional<NotificationAction> action;
  bool autohide = true;
  std::chrono::milliseconds duration{5000};
};

struct DialogOptions {
  std::string title;
  ContentFn content;
  std::string confirm_label = "OK";
  std::string cancel_label = "Cancel";
  bool show_cancel = true;
  float width = 420;
  // Returns whether the dialog closes.
  std::function<bool(Window&, App&)> on_confirm;
  std::function<void(Window&, App&)> on_cancel;
};

struct SheetOptions {
  std::string title;
  ContentFn content;
  float width = 360;
};

class Root {
 public:
  // Creates the root view of `window` showing `content`.
  static platform::ui::Entity<Root> create(Window& window, App& app, ContentFn content);
  // The Root of a window; fatal when the window has none.
  static platform::ui::Entity<Root> of(Window& window, App& app);

  AnyElement render(Window& window, platform::ui::Context<Root>& cx);

  struct Shown {
    std::uint64_t key;
    Notification notification;
    platform::ui::TaskHandle<void> hide;
  };
  const std::vector<Shown>& notifications() const { return notifications_; }
  bool has_dialog() const { return dialog_.has_value(); }
  bool has_sheet() const { return sheet_.has_value(); }

 private:
  friend std::uint64_t push_notification(Window&, App&, Notification);
  friend void dismiss_notification(Window&, App&, std::uint64_t);
  friend void open_dialog(Window&, App&, DialogOptions);
  friend void close_dialog(Window&, App&);
  friend void confirm_dialog(Window&, App&);
  friend void cancel_dialog(Window&, App&);
  friend void expire_notification(Window&, App&, std::uint64_t);
  friend void open_sheet(Window&, App&, SheetOptions);
  friend void close_sheet(Window&, App&);
  AnyElement render_dialog(Window& window, App& app);
  AnyElement render_sheet(Window& window, App& app);
  AnyElement render_notifications(Window& window, App& app);

  ContentFn content_;
  std::optional<DialogOptions> dialog_;
  platform::ui::FocusHandle dialog_focus_;
  std::optional<platform::ui::FocusId> focus_before_dialog_;
  std::optional<SheetOptions> sheet_;
  std::vector<Shown> notifications_;
  std::uint64_t next_key_ = 1;
};

// Shows a notification; it hides itself after its duration (5 s) unless
// `autohide` is off. Returns its key for `dismiss_notification`.
std::uint64_t push_notification(Window& window, App& app, Notification n);
void dismiss_notification(Window& window, App& app, std::uint64_t key);
// One dialog at a time: a new one replaces the open one. It takes the focus
// (escape cancels, enter confirms) and gives it back when it closes.
void open_dialog(Window& window, App& app, DialogOptions options);
void close_dialog(Window& window, App& app);
// The confirm control: runs `on_confirm`, closes when it says so.
void confirm_dialog(Window& window, App& app);
// The cancel control (and escape): closes, then runs `on_cancel`.
void cancel_dialog(Window& window, App& app);
void open_sheet(Window& window, App& app, SheetOptions options);
void close_sheet(Window& window, App& app);

}  // namespace platform::kit
