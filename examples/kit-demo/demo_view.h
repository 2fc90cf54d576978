// kit-demo: a dock area with a notes tree on the left and a plain text area
// in the centre; choosing a note opens it in the text area.
#pragma once

#include <map>
#include <string>

#include "platform/kit/dock.h"
#include "platform/kit/root.h"
#include "platform/kit/tree.h"
#include "platform/ui/focus.h"

namespace kit_demo {

namespace ui = platform::ui;
namespace kit = platform::kit;

// Multi-line plain text typed through the window's text-input handler (keys
// and input methods); the caret stays at the end.
class TextArea : public kit::Panel {
 public:
  std::string panel_name() const override { return "demo-text"; }
  std::string tab_name() const override { return title; }
  bool closable() const override { return false; }
  ui::AnyElement render(ui::Window& window, ui::Context<TextArea>& cx);

  std::string title = "Untitled";
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> marked;  // UTF-8 bytes of a composition
  ui::FocusHandle focus;
};

class NotesPanel : public kit::Panel {
 public:
  std::string panel_name() const override { return "demo-notes"; }
  std::string tab_name() const override { return "Notes"; }
  bool closable() const override { return false; }
  ui::AnyElement render(ui::Window& window, ui::Context<NotesPanel>& cx);
  ui::Entity<kit::TreeState> tree;
};

// The window's content: title bar over the dock area.
struct DemoView {
  ui::Entity<kit::DockArea> dock;
  ui::Entity<TextArea> text_area;
  ui::Entity<NotesPanel> notes;
  std::map<std::string, std::string> documents;  // tree item id → text
  ui::Subscription tree_events;
  ui::AnyElement render(ui::Window& window, ui::App& app);
};

// Builds the demo's entities; `open_document` runs on tree activation.
std::shared_ptr<DemoView> make_demo(ui::App& app);
// The window's root: a kit Root around the demo.
ui::Entity<kit::Root> make_demo_root(ui::Window& window, ui::App& app, std::shared_ptr<DemoView> demo);

}  // namespace kit_demo
