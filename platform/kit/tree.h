// platform/kit/tree.h — a tree of items flattened into rows with depths.
//
// A TreeState entity holds the items and the rows derived from them: every
// top-level item at depth 0 and, under an expanded item, its children at
// depth + 1, recursively. The Tree element draws the rows (with a row
// callback or the default row) and turns clicks and keys into TreeEvents.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/component.h"
#include "platform/ui/app.h"
#include "platform/ui/focus.h"
#include "platform/ui/geometry.h"

namespace platform::kit {

struct TreeItemState {
  bool expanded = false;
  bool folder = false;
  bool disabled = false;
};

struct TreeItem {
  TreeItem(std::string id, std::string label) : id(std::move(id)), label(std::move(label)) {}
  std::string id;
  std::string label;
  std::vector<TreeItem> children;
  // Shared with every copy of the item (and its rows).
  std::shared_ptr<TreeItemState> state = std::make_shared<TreeItemState>();

  TreeItem&& child(TreeItem c) {
    children.push_back(std::move(c));
    return std::move(*this);
  }
  TreeItem&& expanded(bool on = true) {
    state->expanded = on;
    return std::move(*this);
  }
  TreeItem&& folder(bool on = true) {
    state->folder = on;
    return std::move(*this);
  }
  // A folder when it has children or carries the folder flag.
  bool is_folder() const { return !children.empty() || state->folder; }
};

struct TreeRow {
  std::shared_ptr<const TreeItem> item;
  std::size_t depth = 0;
};

struct TreeEvent {
  enum class Kind : unsigned char { Selected, Activated, Toggled, ContextMenu } kind;
  std::string item_id;
  std::size_t row = 0;
  platform::ui::Point position;  // ContextMenu: where the right press was
};

class TreeState {
 public:
  static platform::ui::Entity<TreeState> create(App& app, std::vector<TreeItem> items = {});

  // Replaces every row: the items at depth 0 (children follow expanded
  // items); clears the selected and right-clicked rows.
  void set_items(std::vector<TreeItem> items, platform::ui::Context<TreeState>& cx);
  void clear(platform::ui::Context<TreeState>& cx) { set_items({}, cx); }
  // Appends a top-level item (and its expanded descendants) at `depth`.
  void add_item(TreeItem item, std::size_t depth, platform::ui::Context<TreeState>& cx);

  const std::vector<TreeRow>& rows() const { return rows_; }
  std::optional<std::size_t> selected_index() const { return selected_; }
  std::optional<std::size_t> right_clicked_index() const { return right_clicked_; }
  const platform::ui::FocusHandle& focus_handle() const { return focus_; }

  void select(std::optional<std::size_t> row, platform::ui::Context<TreeState>& cx);
  // Activates a row: folders toggle, every row emits Activated.
  void activate(std::size_t row, platform::ui::Context<TreeState>& cx);
  void set_expanded(std::size_t row, bool expanded, platform::ui::Context<TreeState>& cx);
  void toggle_expanded(std::size_t row, platform::ui::Context<TreeState>& cx);
  void set_right_clicked(std::optional<std::size_t> row, platform::ui::Context<TreeState>& cx);
  // Keyboard: moves the selection by `delta` rows (clamped).
  void move_selection(int delta, platform::ui::Context<TreeState>& cx);

 private:
  // The items as shared nodes, built once per set_items / add_item, so
  // expanding and collapsing only walks them.
  struct Node {
    std::shared_ptr<const TreeItem> item;
    std::vector<Node> children;
    std::size_t depth = 0;
  };
  static Node make_node(TreeItem item, std::size_t depth);
  void push_rows(const Node& node);
  void rebuild(platform::ui::Context<TreeState>& cx);
  std::vector<Node> tops_;
  std::vector<TreeRow> rows_;
  std::optional<std::size_t> selected_, right_clicked_;
  platform::ui::FocusHandle focus_;
};

struct TreeRowStatus {
  bool selected = false;
  bool right_clicked = false;
};
using TreeRowFn = std::function<AnyElement(const TreeRow&, std::size_t index, TreeRowStatus, Window&, App&)>;

// Draws a TreeState: rows of `row_height` in a scrolling column. Without a
// row callback each row shows an indent (8 px + 12 px per level), the
// folder or file icon and the label.
class Tree : public Component {
 public:
  Tree(platform::ui::ElementId id, platform::ui::Entity<TreeState> state) : id_(std::move(id)), state_(std::move(state)) {}
  Tree&& row(TreeRowFn fn) {
    row_ = std::move(fn);
    return std::move(*this);
  }
  Tree&& row_height(float px) {
    row_height_ = px;
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  platform::ui::ElementId id_;
  platform::ui::Entity<TreeState> state_;
  TreeRowFn row_;
  float row_height_ = 28;
};
inline Tree tree(platform::ui::ElementId id, platform::ui::Entity<TreeState> state) {
  return Tree(std::move(id), std::move(state));
}
// The default row's content (indent, icon, label).
AnyElement default_tree_row(const TreeRow& row, App& app);

}  // namespace platform::kit
