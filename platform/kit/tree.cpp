#include "platform/kit/tree.h"

#include <algorithm>

#include "platform/kit/icon.h"
#include "platform/kit/keys.h"
#include "platform/kit/scrollable.h"
#include "platform/kit/theme.h"
#include "platform/ui/elements.h"

namespace platform::kit {

using namespace platform::ui;

Entity<TreeState> TreeState::create(App& app, std::vector<TreeItem> items) {
  Entity<TreeState> e = app.new_entity<TreeState>([](Context<TreeState>&) { return TreeState{}; });
  app.update(e, [&](TreeState& t, Context<TreeState>& cx) { t.set_items(std::move(items), cx); });
  return e;
}

TreeState::Node TreeState::make_node(TreeItem item, std::size_t depth) {
  Node n;
  n.depth = depth;
  for (const TreeItem& c : item.children) n.children.push_back(make_node(c, depth + 1));
  n.item = std::make_shared<const TreeItem>(std::move(item));
  return n;
}

void TreeState::push_rows(const Node& node) {
  rows_.push_back({node.item, node.depth});
  if (!node.item->state->expanded) return;
  for (const Node& c : node.children) push_rows(c);
}

void TreeState::rebuild(Context<TreeState>& cx) {
  rows_.clear();
  for (const Node& n : tops_) push_rows(n);
  cx.notify();
}

void TreeState::set_items(std::vector<TreeItem> items, Context<TreeState>& cx) {
  tops_.clear();
  for (TreeItem& i : items) tops_.push_back(make_node(std::move(i), 0));
  selected_.reset();
  right_clicked_.reset();
  rebuild(cx);
}

void TreeState::add_item(TreeItem item, std::size_t depth, Context<TreeState>& cx) {
  tops_.push_back(make_node(std::move(item), depth));
  push_rows(tops_.back());
  cx.notify();
}

void TreeState::select(std::optional<std::size_t> row, Context<TreeState>& cx) {
  if (row && *row >= rows_.size()) return;
  if (row == selected_) return;
  selected_ = row;
  if (row) cx.emit(TreeEvent{TreeEvent::Kind::Selected, rows_[*row].item->id, *row, {}});
  cx.notify();
}

void TreeState::activate(std::size_t row, Context<TreeState>& cx) {
  if (row >= rows_.size()) return;
  std::string id = rows_[row].item->id;
  select(row, cx);
  if (rows_[row].item->is_folder()) toggle_expanded(row, cx);
  cx.emit(TreeEvent{TreeEvent::Kind::Activated, std::move(id), row, {}});
}

void TreeState::set_expanded(std::size_t row, bool expanded, Context<TreeState>& cx) {
  if (row >= rows_.size() || !rows_[row].item->is_folder()) return;
  auto item = rows_[row].item;
  if (item->state->expanded == expanded) return;
  item->state->expanded = expanded;
  // Keep the selection on the same item when rows come and go.
  std::optional<std::string> selected_id;
  if (selected_) selected_id = rows_[*selected_].item->id;
  std::shared_ptr<const TreeItem> selected_item = selected_ ? rows_[*selected_].item : nullptr;
  rebuild(cx);
  selected_.reset();
  if (selected_item) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].item->state == selected_item->state) selected_ = i;
    }
    // A selected row hidden by a collapse passes the selection to the folder.
    if (!selected_ && !expanded) selected_ = row;
  }
  right_clicked_.reset();
  cx.emit(TreeEvent{TreeEvent::Kind::Toggled, item->id, row, {}});
}

void TreeState::toggle_expanded(std::size_t row, Context<TreeState>& cx) {
  if (row >= rows_.size()) return;
  set_expanded(row, !rows_[row].item->state->expanded, cx);
}

void TreeState::set_right_clicked(std::optional<std::size_t> row, Context<TreeState>& cx) {
  if (row && *row >= rows_.size()) return;
  right_clicked_ = row;
  cx.notify();
}

void TreeState::move_selection(int delta, Context<TreeState>& cx) {
  if (rows_.empty()) return;
  long at = selected_ ? static_cast<long>(*selected_) + delta : (delta > 0 ? 0 : static_cast<long>(rows_.size()) - 1);
  at = std::clamp(at, 0L, static_cast<long>(rows_.size()) - 1);
  select(static_cast<std::size_t>(at), cx);
}

AnyElement default_tree_row(const TreeRow& row, App& app) {
  const ThemeColors& c = theme(app).colors;
  const TreeItem& item = *row.item;
  const bool folder = item.is_folder();
  const char* icon_path = folder ? (item.state->expanded ? "icons/folder-open.svg" : "icons/folder.svg") : "icons/file.svg";
  return AnyElement(div()
                        .flex_row()
                        .items_center()
                        .gap(px(6))
                        .w_full()
                        .h_full()
                        .pl(px(8 + 12 * static_cast<float>(row.depth)))
                        .pr(px(8))
                        .child(icon(icon_path).size(16).color(folder ? c.muted_foreground : c.foreground))
                        .child(ui::text(item.label).text_ellipsis().min_w(px(0))));
}

AnyElement Tree::build(Window& window, App& app) {
  const Theme& t = theme(app);
  const ThemeColors& c = t.colors;
  const TreeState& st = app.read(state_);
  Entity<TreeState> state = state_;
  Div rows = div().flex_col().w_full().padding_y(px(2));
  for (std::size_t i = 0; i < st.rows().size(); ++i) {
    const TreeRow& r = st.rows()[i];
    TreeRowStatus status{st.selected_index() == i, st.right_clicked_index() == i};
    AnyElement content = row_ ? row_(r, i, status, window, app) : default_tree_row(r, app);
    Div row = div()
                  .id(element_id("tree-row", i))
                  .w_full()
                  .h(px(row_height_))
                  .flex_shrink_0()
                  .rounded(t.radius)
                  .text_size(13)
                  .cursor_pointer()
                  .on_mouse_down(MouseButton::Left,
                                 [state, i](const MouseDownEvent& e, Window&, App& a) {
                                   a.update(state, [&](TreeState& ts, Context<TreeState>& cx) {
                                     if (e.click_count >= 2) {
                                       ts.activate(i, cx);
                                     } else {
                                       ts.select(i, cx);
                                     }
                                   });
                                 })
                  .on_mouse_down(MouseButton::Right,
                                 [state, i](const MouseDownEvent& e, Window&, App& a) {
                                   a.update(state, [&](TreeState& ts, Context<TreeState>& cx) {
                                     ts.set_right_clicked(i, cx);
                                     cx.emit(TreeEvent{TreeEvent::Kind::ContextMenu, ts.rows()[i].item->id, i,
                                                       e.position});
                                   });
                                 })
                  .child(std::move(content));
    if (status.selected) {
      std::move(row).bg(c.list_active);
    } else if (status.right_clicked) {
      std::move(row).border(1).border_color(c.list_active_border);
    } else {
      std::move(row).hover([h = c.list_hover](StyleRefinement& s) { s.bg(h); });
    }
    if (r.item->state->disabled) std::move(row).opacity(0.5f);
    std::move(rows).child(std::move(row));
  }
  auto with_state = [state](auto f) {
    return [state, f](const auto&, Window&, App& a) {
      a.update(state, [&](TreeState& ts, Context<TreeState>& cx) { f(ts, cx); });
    };
  };
  return AnyElement(
      div()
          .id(id_)
          .track_focus(st.focus_handle())
          .key_context(kTreeContext)
          .on_action<tree_actions::SelectPrev>(with_state([](TreeState& ts, auto& cx) { ts.move_selection(-1, cx); }))
          .on_action<tree_actions::SelectNext>(with_state([](TreeState& ts, auto& cx) { ts.move_selection(1, cx); }))
          .on_action<tree_actions::Collapse>(with_state([](TreeState& ts, auto& cx) {
            if (auto s = ts.selected_index()) ts.set_expanded(*s, false, cx);
          }))
          .on_action<tree_actions::Expand>(with_state([](TreeState& ts, auto& cx) {
            if (auto s = ts.selected_index()) ts.set_expanded(*s, true, cx);
          }))
          .on_action<tree_actions::Activate>(with_state([](TreeState& ts, auto& cx) {
            if (auto s = ts.selected_index()) ts.activate(*s, cx);
          }))
          .size_full()
          .flex_col()
          .min_h(px(0))
          .text_color(c.foreground)
          .child(scrollable(element_id("tree-scroll"), AnyElement(std::move(rows)))));
}

}  // namespace platform::kit
