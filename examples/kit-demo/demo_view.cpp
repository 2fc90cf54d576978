#include "demo_view.h"

#include "platform/base/utf8.h"
#include "platform/kit/controls.h"
#include "platform/kit/root.h"
#include "platform/kit/theme.h"
#include "platform/ui/elements.h"
#include "platform/ui/input_handler.h"

namespace kit_demo {

using namespace platform::ui;
using platform::base::from_utf16;
using platform::base::to_utf16;
using platform::base::utf16_to_utf8_offset;
using platform::base::utf8_to_utf16_offset;

namespace {

// The text area as the platform's text-input client: UTF-16 offsets over the
// UTF-8 text, the caret always at the end.
class TextAreaInput : public PlatformInputHandler {
 public:
  TextAreaInput(WeakEntity<TextArea> area, App& app, Bounds caret) : area_(std::move(area)), app_(app), caret_(caret) {}

  std::optional<Utf16Selection> selected_text_range(bool) override {
    return read<std::optional<Utf16Selection>>([](TextArea& t) {
      std::size_t end = utf8_to_utf16_offset(t.text, t.text.size());
      return std::optional<Utf16Selection>(Utf16Selection{{end, end}, false});
    });
  }
  std::optional<Utf16Range> marked_text_range() override {
    return read<std::optional<Utf16Range>>([](TextArea& t) -> std::optional<Utf16Range> {
      if (!t.marked) return std::nullopt;
      return Utf16Range{utf8_to_utf16_offset(t.text, t.marked->first), utf8_to_utf16_offset(t.text, t.marked->second)};
    });
  }
  std::optional<std::u16string> text_for_range(Utf16Range r, std::optional<Utf16Range>* adjusted) override {
    return read<std::optional<std::u16string>>([&](TextArea& t) {
      std::u16string all = to_utf16(t.text);
      Utf16Range c{std::min(r.start, all.size()), std::min(std::max(r.start, r.end), all.size())};
      if (adjusted) *adjusted = c;
      return std::optional<std::u16string>(all.substr(c.start, c.end - c.start));
    });
  }
  void replace_text_in_range(std::optional<Utf16Range> r, std::u16string_view s) override { edit(r, s, false, {}); }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::u16string_view s,
                                      std::optional<Utf16Range>) override {
    edit(r, s, true, {});
  }
  void unmark_text() override {
    (void)area_.update(app_, [](TextArea& t, Context<TextArea>& cx) {
      t.marked.reset();
      cx.notify();
    });
  }
  std::optional<Bounds> bounds_for_range(Utf16Range) override { return caret_; }
  std::optional<std::size_t> character_index_for_point(Point) override { return std::nullopt; }
  void delete_backward() override {
    (void)area_.update(app_, [](TextArea& t, Context<TextArea>& cx) {
      if (t.text.empty()) return;
      t.text.erase(platform::base::char_floor(t.text, t.text.size() - 1));
      t.marked.reset();
      cx.notify();
    });
  }

 private:
  template <class R, class F>
  R read(F&& f) {
    auto r = area_.update(app_, [&](TextArea& t, Context<TextArea>&) { return f(t); });
    return r ? *r : R{};
  }
  void edit(std::optional<Utf16Range> r, std::u16string_view s, bool mark, std::optional<Utf16Range>) {
    (void)area_.update(app_, [&](TextArea& t, Context<TextArea>& cx) {
      std::size_t start = t.text.size(), end = t.text.size();
      if (r) {
        start = utf16_to_utf8_offset(t.text, r->start);
        end = utf16_to_utf8_offset(t.text, std::max(r->start, r->end));
      } else if (t.marked) {
        start = t.marked->first;
        end = t.marked->second;
      }
      std::string u8 = from_utf16(s);
      t.text.replace(start, end - start, u8);
      t.marked.reset();
      if (mark && !u8.empty()) t.marked = {start, start + u8.size()};
      cx.notify();
    });
  }
  WeakEntity<TextArea> area_;
  App& app_;
  Bounds caret_;
};

const char* kWelcome =
    "Welcome to the kit demo.\n\nPick a note in the tree on the left (double click or Enter), "
    "then type here: keys and input methods both reach this text area.";

}  // namespace

AnyElement TextArea::render(Window& window, Context<TextArea>& cx) {
  const kit::Theme& theme = kit::theme(cx.app());
  const bool focused = focus.is_focused(window);
  WeakEntity<TextArea> self = cx.weak_entity();
  App* app = &cx.app();
  FocusHandle f = focus;
  std::string shown = text + (focused ? "\u258F" : "");
  return AnyElement(
      div()
          .id(element_id("text-area"))
          .track_focus(focus)
          .key_context("DemoTextArea")
          .on_key_down([self](const KeyDownEvent& e, Window& w, App& a) {
            if (e.keystroke.key != "enter" || e.keystroke.modifiers != Modifiers{}) return;
            (void)self.update(a, [](TextArea& t, Context<TextArea>& tcx) {
              t.text += "\n";
              tcx.notify();
            });
            w.stop_propagation();
          })
          .relative()
          .size_full()
          .p(px(16))
          .cursor(CursorStyle::IBeam)
          .text_color(theme.colors.foreground)
          .line_height(22)
          .child(ui::text(std::move(shown)))
          .child(canvas(nullptr,
                        [self, app, f](Bounds b, Window& w, App&) {
                          Bounds caret{{b.left() + 16, b.top() + 16}, {1, 20}};
                          w.handle_input(f, std::make_unique<TextAreaInput>(self, *app, caret));
                        })
                     .absolute()
                     .inset(px(0))));
}

AnyElement NotesPanel::render(Window&, Context<NotesPanel>&) {
  return AnyElement(kit::tree(element_id("notes-tree"), tree));
}

AnyElement DemoView::render(Window&, App&) {
  return AnyElement(div().flex_col().size_full().child(kit::title_bar("Brelo kit demo")).child(
      div().flex_1().min_h(px(0)).flex_col().child(AnyElement(view(dock)))));
}

std::shared_ptr<DemoView> make_demo(App& app) {
  kit::init(app);
  auto demo = std::make_shared<DemoView>();
  demo->documents = {{"welcome", kWelcome},
                     {"shopping", "Milk\nBread\nCoffee"},
                     {"roadmap", "Q1: input and focus\nQ2: the kit\nQ3: the editor"},
                     {"budget", "Rent 1200\nFood 400"}};
  std::vector<kit::TreeItem> items;
  items.push_back(kit::TreeItem("inbox", "Inbox").expanded().child(kit::TreeItem("welcome", "Welcome")).child(
      kit::TreeItem("shopping", "Shopping list")));
  items.push_back(kit::TreeItem("projects", "Projects").expanded().child(kit::TreeItem("roadmap", "Roadmap")).child(
      kit::TreeItem("budget", "Budget")));
  auto tree = kit::TreeState::create(app, std::move(items));
  demo->notes = app.new_entity<NotesPanel>([&](Context<NotesPanel>&) {
    NotesPanel p;
    p.tree = tree;
    return p;
  });
  demo->text_area = app.new_entity<TextArea>([](Context<TextArea>&) {
    TextArea t;
    t.title = "Welcome";
    t.text = kWelcome;
    return t;
  });
  demo->dock = kit::DockArea::create(app, "demo-dock");
  app.update(demo->dock, [&](kit::DockArea& d, Context<kit::DockArea>& cx) {
    d.set_center(kit::DockItem::tab_panel(kit::TabPanel::create(app, {kit::PanelHandle::of(demo->text_area)})), cx);
    d.set_dock(kit::DockPlacement::Left,
               kit::DockItem::tab_panel(kit::TabPanel::create(app, {kit::PanelHandle::of(demo->notes)})), 240, true,
               cx);
  });
  std::weak_ptr<DemoView> weak = demo;
  demo->tree_events = app.subscribe<kit::TreeEvent, kit::TreeState>(
      tree, [weak](Entity<kit::TreeState> t, const kit::TreeEvent& e, App& a) {
        auto d = weak.lock();
        if (!d || e.kind != kit::TreeEvent::Kind::Activated) return;
        auto it = d->documents.find(e.item_id);
        if (it == d->documents.end()) return;
        std::string label = a.read(t).rows()[e.row].item->label;
        a.update(d->text_area, [&](TextArea& ta, Context<TextArea>& cx) {
          ta.title = label;
          ta.text = it->second;
          ta.marked.reset();
          cx.notify();
        });
      });
  return demo;
}

Entity<kit::Root> make_demo_root(Window& window, App& app, std::shared_ptr<DemoView> demo) {
  return kit::Root::create(window, app, [demo](Window& w, App& a) { return demo->render(w, a); });
}

}  // namespace kit_demo
