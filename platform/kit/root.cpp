#include "platform/kit/root.h"

#include <map>

#include "platform/base/format.h"
#include "platform/kit/controls.h"
#include "platform/kit/icon.h"
#include "platform/kit/keys.h"
#include "platform/kit/theme.h"
#include "platform/ui/elements.h"
#include "platform/ui/fatal.h"

namespace platform::kit {

using namespace platform::ui;

// Dismisses a notification whose time ran out (from its own timer task).
void expire_notification(Window& window, App& app, std::uint64_t key);

namespace {

// A global: each window's Root.
struct WindowRoots {
  std::map<std::uint64_t, WeakEntity<Root>> roots;
};

Task<void> hide_later(std::weak_ptr<App*> app, WeakEntity<Root> root, std::uint64_t window, std::uint64_t key,
                      std::chrono::milliseconds after) {
  auto slept = co_await platform::async::sleep_for(after);
  if (!slept) co_return;
  auto a = app.lock();
  if (!a) co_return;
  App& the_app = **a;
  if (!root.upgrade()) co_return;
  // This task's own handle sits in the notification: let it go without
  // cancelling the task that is running now.
  if (Window* w = the_app.windows().find(window)) expire_notification(*w, the_app, key);
}

Hsla kind_color(const ThemeColors& c, NotificationKind k) {
  switch (k) {
    case NotificationKind::Info: return c.info;
    case NotificationKind::Success: return c.success;
    case NotificationKind::Warning: return c.warning;
    case NotificationKind::Error: return c.danger;
  }
  return c.info;
}

const char* kind_icon(NotificationKind k) {
  switch (k) {
    case NotificationKind::Info: return "icons/info.svg";
    case NotificationKind::Success: return "icons/circle-check.svg";
    case NotificationKind::Warning: return "icons/triangle-alert.svg";
    case NotificationKind::Error: return "icons/circle-x.svg";
  }
  return "icons/info.svg";
}

template <class F>
void update_root(Window& window, App& app, F&& f) {
  Entity<Root> root = Root::of(window, app);
  app.update(root, [&](Root& r, Context<Root>& cx) {
    f(r, cx);
    cx.notify();
  });
}

}  // namespace

Entity<Root> Root::create(Window& window, App& app, ContentFn content) {
  init(app);
  Entity<Root> e = app.new_entity<Root>([&](Context<Root>&) {
    Root r;
    r.content_ = std::move(content);
    return r;
  });
  if (!app.has_global<WindowRoots>()) app.set_global(WindowRoots{});
  app.global<WindowRoots>().roots[window.id()] = e.downgrade();
  return e;
}

Entity<Root> Root::of(Window& window, App& app) {
  if (WindowRoots* roots = app.try_global<WindowRoots>()) {
    auto it = roots->roots.find(window.id());
    if (it != roots->roots.end()) {
      if (auto e = it->second.upgrade()) return *e;
    }
  }
  fatal("the window's root view is not a kit Root");
}

AnyElement Root::render(Window& window, Context<Root>& cx) {
  App& app = cx.app();
  const Theme& t = theme(app);
  Div root = div()
                 .relative()
                 .size_full()
                 .flex_col()
                 .bg(t.colors.background)
                 .text_color(t.colors.foreground)
                 .font_family(t.font_family)
                 .text_size(t.font_size)
                 .child(content_ ? content_(window, app) : AnyElement(div()));
  if (sheet_) std::move(root).child(render_sheet(window, app));
  if (dialog_) std::move(root).child(render_dialog(window, app));
  if (!notifications_.empty()) std::move(root).child(render_notifications(window, app));
  return AnyElement(std::move(root));
}

AnyElement Root::render_dialog(Window& window, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  const DialogOptions& d = *dialog_;
  Div footer = div().flex_row().justify_end().gap(px(8)).pt(px(16));
  if (d.show_cancel) {
    std::move(footer).child(button(element_id("dialog-cancel")).label(d.cancel_label).on_click(
        [](const MouseUpEvent&, Window& w, App& a) { cancel_dialog(w, a); }));
  }
  std::move(footer).child(button(element_id("dialog-confirm")).label(d.confirm_label).primary().on_click(
      [](const MouseUpEvent&, Window& w, App& a) { confirm_dialog(w, a); }));
  Div card = div()
                 .id(element_id("dialog"))
                 .track_focus(dialog_focus_)
                 .key_context(kDialogContext)
                 .on_action<dialog_actions::Cancel>(
                     [](const dialog_actions::Cancel&, Window& w, App& a) { cancel_dialog(w, a); })
                 .on_action<dialog_actions::Confirm>(
                     [](const dialog_actions::Confirm&, Window& w, App& a) { confirm_dialog(w, a); })
                 .flex_col()
                 .w(px(d.width))
                 .p(px(20))
                 .gap(px(12))
                 .bg(c.popover)
                 .text_color(c.popover_foreground)
                 .border(1)
                 .border_color(c.border)
                 .rounded(t.radius_lg)
                 .shadow({BoxShadow{black().opacity(0.18f), {0, 8}, 24, 0, false}})
                 .child(div().text_size(16).font_weight(600).child(ui::text(d.title)));
  if (d.content) std::move(card).child(d.content(window, app));
  std::move(card).child(std::move(footer));
  return AnyElement(div()
                        .id(element_id("dialog-layer"))
                        .absolute()
                        .inset(px(0))
                        .occlude()
                        .bg(c.overlay)
                        .flex_col()
                        .items_center()
                        .justify_center()
                        .child(std::move(card)));
}

AnyElement Root::render_sheet(Window& window, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  const SheetOptions& s = *sheet_;
  return AnyElement(
      div()
          .id(element_id("sheet-layer"))
          .absolute()
          .inset(px(0))
          .occlude()
          .bg(c.overlay)
          .flex_row()
          .justify_end()
          .on_mouse_down(MouseButton::Left, [](const MouseDownEvent&, Window& w, App& a) { close_sheet(w, a); })
          .child(div()
                     .id(element_id("sheet"))
                     .occlude()
                     .on_mouse_down(MouseButton::Left,
                                    [](const MouseDownEvent&, Window& w, App&) { w.stop_propagation(); })
                     .flex_col()
                     .w(px(s.width))
                     .h_full()
                     .bg(c.background)
                     .border_l(1)
                     .border_color(c.border)
                     .child(div()
                                .flex_row()
                                .items_center()
                                .justify_between()
                                .h(px(44))
                                .padding_x(px(16))
                                .border_b(1)
                                .border_color(c.border)
                                .child(div().font_weight(600).child(ui::text(s.title)))
                                .child(button(element_id("sheet-close")).icon("icons/close.svg").ghost().small().on_click(
                                    [](const MouseUpEvent&, Window& w, App& a) { close_sheet(w, a); })))
                     .child(div().flex_1().min_h(px(0)).p(px(16)).child(s.content ? s.content(window, app)
                                                                                   : AnyElement(div())))));
}

AnyElement Root::render_notifications(Window&, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  Div layer = div().absolute().top(px(12)).right(px(12)).w(px(360)).flex_col().gap(px(8));
  for (const Shown& s : notifications_) {
    const Notification& n = s.notification;
    const std::uint64_t key = s.key;
    Div body = div().flex_col().flex_1().min_w(px(0)).gap(px(2));
    if (!n.title.empty()) std::move(body).child(div().font_weight(600).text_size(14).child(ui::text(n.title)));
    if (!n.message.empty()) {
      std::move(body).child(div().text_size(13).text_color(c.muted_foreground).child(ui::text(n.message)));
    }
    if (n.action) {
      auto on_click = n.action->on_click;
      std::move(body).child(div().pt(px(6)).flex_row().child(
          button(n.action->id).label(n.action->label).small().on_click(
              [on_click, key](const MouseUpEvent&, Window& w, App& a) {
                if (on_click) on_click(w, a);
                dismiss_notification(w, a, key);
              })));
    }
    std::move(layer).child(
        div()
            .id(element_id("notification", static_cast<std::size_t>(key)))
            .occlude()
            .flex_row()
            .items_start()
            .gap(px(10))
            .p(px(12))
            .bg(c.popover)
            .text_color(c.popover_foreground)
            .border(1)
            .border_color(c.border)
            .rounded(t.radius_lg)
            .shadow({BoxShadow{black().opacity(0.12f), {0, 4}, 12, 0, false}})
            .child(kit::icon(kind_icon(n.kind)).size(18).color(kind_color(c, n.kind)))
            .child(std::move(body))
            .child(button(element_id("notification-close")).icon("icons/close.svg").ghost().xs().on_click(
                [key](const MouseUpEvent&, Window& w, App& a) { dismiss_notification(w, a, key); })));
  }
  return AnyElement(std::move(layer));
}

std::uint64_t push_notification(Window& window, App& app, Notification n) {
  std::uint64_t key = 0;
  update_root(window, app, [&](Root& r, Context<Root>& cx) {
    if (n.id) {
      std::erase_if(r.notifications_, [&](const Root::Shown& s) { return s.notification.id == n.id; });
    }
    key = r.next_key_++;
    TaskHandle<void> hide;
    if (n.autohide) {
      hide = TaskHandle<void>(platform::async::spawn(
          app.foreground(), hide_later(app.weak_self(), cx.weak_entity(), window.id(), key, n.duration)));
    }
    r.notifications_.push_back({key, std::move(n), std::move(hide)});
  });
  return key;
}

void expire_notification(Window& window, App& app, std::uint64_t key) {
  update_root(window, app, [&](Root& r, Context<Root>&) {
    for (auto& s : r.notifications_) {
      if (s.key == key) s.hide.detach();
    }
    std::erase_if(r.notifications_, [&](const Root::Shown& s) { return s.key == key; });
  });
}

void dismiss_notification(Window& window, App& app, std::uint64_t key) {
  update_root(window, app, [&](Root& r, Context<Root>&) {
    std::erase_if(r.notifications_, [&](const Root::Shown& s) { return s.key == key; });
  });
}

void open_dialog(Window& window, App& app, DialogOptions options) {
  FocusHandle focus;
  update_root(window, app, [&](Root& r, Context<Root>&) {
    if (!r.dialog_) r.focus_before_dialog_ = window.focused();
    r.dialog_ = std::move(options);
    focus = r.dialog_focus_;
  });
  window.focus(focus);
}

void close_dialog(Window& window, App& app) {
  std::optional<FocusId> back;
  std::function<void(Window&, App&)> on_cancel;
  bool was_open = false;
  update_root(window, app, [&](Root& r, Context<Root>&) {
    was_open = r.dialog_.has_value();
    back = r.focus_before_dialog_;
    r.dialog_.reset();
    r.focus_before_dialog_.reset();
  });
  if (!was_open) return;
  if (back) {
    window.focus(FocusHandle::from_id(*back));
  } else {
    window.blur();
  }
}

void confirm_dialog(Window& window, App& app) {
  Entity<Root> root = Root::of(window, app);
  if (!app.read(root).dialog_) return;
  auto confirm = app.read(root).dialog_->on_confirm;
  if (!confirm || confirm(window, app)) close_dialog(window, app);
}

void cancel_dialog(Window& window, App& app) {
  Entity<Root> root = Root::of(window, app);
  if (!app.read(root).dialog_) return;
  auto cancel = app.read(root).dialog_->on_cancel;
  close_dialog(window, app);
  if (cancel) cancel(window, app);
}

void open_sheet(Window& window, App& app, SheetOptions options) {
  update_root(window, app, [&](Root& r, Context<Root>&) { r.sheet_ = std::move(options); });
}

void close_sheet(Window& window, App& app) {
  update_root(window, app, [&](Root& r, Context<Root>&) { r.sheet_.reset(); });
}

}  // namespace platform::kit
