#include "platform/kit/sidebar.h"

#include "platform/kit/controls.h"
#include "platform/kit/icon.h"
#include "platform/kit/scrollable.h"
#include "platform/kit/theme.h"
#include "platform/ui/elements.h"

namespace platform::kit {

using namespace platform::ui;

namespace {

void add_items(Div& list, const std::vector<SidebarMenuItem>& items, std::size_t depth, bool collapsed,
               std::size_t& index, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  for (const SidebarMenuItem& item : items) {
    Div row = div()
                  .id(element_id("item", index++))
                  .flex_row()
                  .items_center()
                  .gap(px(8))
                  .h(px(32))
                  .w_full()
                  .pl(px(8 + 12 * static_cast<float>(depth)))
                  .pr(px(8))
                  .rounded(t.radius)
                  .text_size(13)
                  .text_color(item.active ? c.sidebar_accent_foreground : c.sidebar_foreground);
    if (item.active) std::move(row).bg(c.sidebar_accent).font_weight(500);
    if (item.disabled) {
      std::move(row).opacity(0.5f);
    } else {
      std::move(row).cursor_pointer().hover([h = c.sidebar_accent](StyleRefinement& s) { s.bg(h); });
      if (item.on_click) {
        auto fn = item.on_click;
        std::move(row).on_click([fn](const MouseUpEvent&, Window& w, App& a) { fn(w, a); });
      }
    }
    if (item.icon) std::move(row).child(icon(*item.icon).size(16));
    if (!collapsed) {
      std::move(row).child(div().flex_1().min_w(px(0)).child(ui::text(item.label).text_ellipsis()));
      if (!item.children.empty()) {
        std::move(row).child(icon(item.open ? "icons/chevron-down.svg" : "icons/chevron-right.svg").size(14).color(
            c.muted_foreground));
      }
    }
    std::move(list).child(std::move(row));
    if (!collapsed && item.open && !item.children.empty()) add_items(list, item.children, depth + 1, false, index, app);
  }
}

}  // namespace

AnyElement SidebarMenu::build(Window&, App& app) {
  Div list = div().id(id_).flex_col().gap(px(2)).w_full();
  std::size_t index = 0;
  add_items(list, items_, 0, collapsed_, index, app);
  return AnyElement(std::move(list));
}

AnyElement sidebar_group(App& app, std::string title, AnyElement content) {
  const Theme& t = theme(app);
  return AnyElement(div()
                        .flex_col()
                        .w_full()
                        .gap(px(2))
                        .child(div()
                                   .flex_row()
                                   .items_center()
                                   .h(px(32))
                                   .padding_x(px(8))
                                   .text_size(12)
                                   .text_color(t.colors.sidebar_foreground.opacity(0.7f))
                                   .child(ui::text(std::move(title))))
                        .child(std::move(content)));
}

AnyElement sidebar_header(App& app, ElementId id, AnyElement content) {
  const Theme& t = theme(app);
  return AnyElement(div()
                        .id(std::move(id))
                        .flex_row()
                        .items_center()
                        .w_full()
                        .p(px(8))
                        .rounded(t.radius)
                        .cursor_pointer()
                        .hover([h = t.colors.sidebar_accent](StyleRefinement& s) { s.bg(h); })
                        .child(std::move(content)));
}

AnyElement sidebar_footer(App&, AnyElement content) {
  return AnyElement(div().flex_row().items_center().w_full().p(px(8)).child(std::move(content)));
}

AnyElement Sidebar::build(Window&, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  Div body = div().flex_col().gap(px(12)).p(px(8)).w_full();
  for (auto& ch : children_) std::move(body).child(std::move(ch));
  Div side = div()
                 .id(id_)
                 .flex_col()
                 .size_full()
                 .min_h(px(0))
                 .bg(c.sidebar)
                 .text_color(c.sidebar_foreground);
  if (!header_.is_empty()) std::move(side).child(div().flex_shrink_0().p(px(8)).child(std::move(header_)));
  std::move(side).child(div().flex_1().min_h(px(0)).flex_col().child(
      scrollable(element_id("sidebar-content"), AnyElement(std::move(body)))));
  if (!footer_.is_empty()) std::move(side).child(div().flex_shrink_0().p(px(8)).child(std::move(footer_)));
  return AnyElement(std::move(side));
}

}  // namespace platform::kit
