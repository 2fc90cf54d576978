// The Qt adapter: real QInputMethodEvent / QInputMethodQueryEvent / QKeyEvent
// sent to a shown window reach the frame's text-input handler.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QRectF>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/root_testing.h"
#include "platform/ui/window_qt.h"

namespace platform::ui {
namespace ime_test {
PLATFORM_UI_ACTIONS(test_ime, Undo)
}
namespace {

// A one-line field: UTF-16 text, a selection, an optional marked range.
struct Field {
  std::u16string text;
  Utf16Range sel;
  std::optional<Utf16Range> marked;
  int unmarks = 0;
};

class FieldHandler : public PlatformInputHandler {
 public:
  explicit FieldHandler(std::shared_ptr<Field> f) : f_(std::move(f)) {}
  std::optional<Utf16Selection> selected_text_range(bool) override { return Utf16Selection{f_->sel, false}; }
  std::optional<Utf16Range> marked_text_range() override { return f_->marked; }
  std::optional<std::u16string> text_for_range(Utf16Range r, std::optional<Utf16Range>* adjusted) override {
    Utf16Range c{std::min(r.start, f_->text.size()), std::min(r.end, f_->text.size())};
    if (adjusted) *adjusted = c;
    return f_->text.substr(c.start, c.end - c.start);
  }
  void replace_text_in_range(std::optional<Utf16Range> r, std::u16string_view t) override {
    Utf16Range at = r ? *r : f_->marked ? *f_->marked : f_->sel;
    f_->text.replace(at.start, at.end - at.start, t);
    f_->sel = {at.start + t.size(), at.start + t.size()};
    f_->marked.reset();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> r, std::u16string_view t,
                                      std::optional<Utf16Range> selected) override {
    Utf16Range at = r ? *r : f_->marked ? *f_->marked : f_->sel;
    f_->text.replace(at.start, at.end - at.start, t);
    f_->marked = Utf16Range{at.start, at.start + t.size()};
    f_->sel = selected ? Utf16Range{at.start + selected->start, at.start + selected->end}
                       : Utf16Range{at.start + t.size(), at.start + t.size()};
  }
  void unmark_text() override {
    f_->marked.reset();
    ++f_->unmarks;
  }
  std::optional<Bounds> bounds_for_range(Utf16Range r) override {
    return Bounds{{10.f + 8.f * static_cast<float>(r.start), 5}, {1, 16}};
  }
  std::optional<std::size_t> character_index_for_point(Point) override { return std::nullopt; }
  void set_selected_text_range(Utf16Range r) override { f_->sel = r; }

 private:
  std::shared_ptr<Field> f_;
};

struct ImeFixture : ::testing::Test {
  ImeFixture() {
    WindowOptions o;
    o.bounds = Bounds{{0, 0}, {200, 60}};
    o.show = true;  // a real Qt window on the offscreen platform
    o.scale_factor = 1;
    handle = open_window<TestRoot>(t.app(), o, [&](Window&, App& app) {
      return app.new_entity<TestRoot>([&](Context<TestRoot>&) {
        return TestRoot{[&](Window&) {
          return AnyElement(div().size_full().track_focus(focus).key_context("TestField").on_action<ime_test::Undo>(
              [&](const ime_test::Undo&, Window&, App&) { ++undos; }).child(
              canvas(nullptr, [&](Bounds, Window& w, App&) { w.handle_input(focus, std::make_unique<FieldHandler>(field)); })
                  .size_full()));
        }};
      });
    });
    window = handle.window(t.app());
    window->focus(focus);
    window->draw();
    qwin = window->impl().qwindow();
  }
  void send_ime(const QString& preedit, const QString& commit, QList<QInputMethodEvent::Attribute> attrs = {},
                int repl_start = 0, int repl_len = 0) {
    QInputMethodEvent e(preedit, attrs);
    if (!commit.isEmpty() || repl_len) e.setCommitString(commit, repl_start, repl_len);
    QCoreApplication::sendEvent(qwin, &e);
  }
  QVariant query(Qt::InputMethodQuery q) {
    QInputMethodQueryEvent e(q);
    QCoreApplication::sendEvent(qwin, &e);
    return e.value(q);
  }
  TestAppContext t;
  FocusHandle focus;
  std::shared_ptr<Field> field = std::make_shared<Field>();
  int undos = 0;
  WindowHandle<TestRoot> handle;
  Window* window = nullptr;
  QWindow* qwin = nullptr;
};

using Attr = QInputMethodEvent::Attribute;

TEST_F(ImeFixture, PreeditStepsThenCommitReplaceTheComposition) {
  ASSERT_NE(qwin, nullptr);
  ASSERT_NE(window->input_handler(), nullptr);
  send_ime("n", "", {Attr(QInputMethodEvent::Cursor, 1, 1)});
  EXPECT_EQ(field->text, u"n");
  EXPECT_EQ(field->marked, (Utf16Range{0, 1}));
  send_ime("ni", "", {Attr(QInputMethodEvent::Cursor, 1, 1)});
  EXPECT_EQ(field->text, u"ni");
  EXPECT_EQ(field->marked, (Utf16Range{0, 2}));
  EXPECT_EQ(field->sel, (Utf16Range{1, 1}));  // caret inside the preedit
  send_ime("", QString::fromUtf8("你"));
  EXPECT_EQ(field->text, u"你");
  EXPECT_FALSE(field->marked);
  EXPECT_EQ(field->sel, (Utf16Range{1, 1}));
  // A commit followed by a new preedit in one event.
  send_ime(QString::fromUtf8("h"), QString::fromUtf8("好"));
  EXPECT_EQ(field->text, u"你好h");
  EXPECT_EQ(field->marked, (Utf16Range{2, 3}));
}

TEST_F(ImeFixture, EmptyEventCancelsAndReplacementRangesAreRelativeToTheCaret) {
  field->text = u"hello";
  field->sel = {5, 5};
  send_ime("x", "");
  EXPECT_EQ(field->text, u"hellox");
  send_ime("", "");
  EXPECT_EQ(field->text, u"hello");
  EXPECT_FALSE(field->marked);
  // Replace the two characters before the caret ("lo") with "J".
  send_ime("", "J", {}, -2, 2);
  EXPECT_EQ(field->text, u"helJ");
  // Delete one character before the caret, as delete-surrounding does.
  send_ime("", "", {}, -1, 1);
  EXPECT_EQ(field->text, u"hel");
  // A selection attribute alone moves the selection.
  send_ime("", "", {Attr(QInputMethodEvent::Selection, 1, 2)});
  EXPECT_EQ(field->sel, (Utf16Range{1, 3}));
}

TEST_F(ImeFixture, QueriesAnswerFromTheHandlerAndTheCandidateWindowFollowsTheCaret) {
  field->text = u"abcd";
  field->sel = {3, 3};
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString("abcd"));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
  EXPECT_EQ(query(Qt::ImCursorRectangle).toRectF(), QRectF(34, 5, 1, 16));
  field->sel = {1, 3};
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), QString("bc"));
  EXPECT_EQ(query(Qt::ImTextBeforeCursor).toString(), QString("abc"));

  window->invalidate_character_coordinates();
  window->draw();
  ASSERT_TRUE(window->ime_cursor_bounds());
  EXPECT_EQ(window->ime_cursor_bounds()->origin.x, 34);

  // Without focus there is no handler and input is disabled.
  window->blur();
  window->draw();
  EXPECT_FALSE(query(Qt::ImEnabled).toBool());
}

TEST_F(ImeFixture, KeysTypeTextUnlessABindingTakesThem) {
  std::vector<KeyBinding> b;
  b.push_back(KeyBinding::make<ime_test::Undo>("secondary-z", "TestField"));
  bind_keys(t.app(), std::move(b));
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(qwin, &a);
  QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1a)));
  QCoreApplication::sendEvent(qwin, &z);
  QKeyEvent bs(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QCoreApplication::sendEvent(qwin, &bs);
  EXPECT_EQ(field->text, u"a");  // this field handles no backspace
  EXPECT_EQ(undos, 1);
}

TEST(QtWheel, NotchesScrollLinesAndTouchpadPixelsKeepTheirPhase) {
  TestAppContext t;
  ScrollHandle scroll;
  std::vector<TouchPhase> phases;
  WindowOptions o;
  o.bounds = Bounds{{0, 0}, {100, 100}};
  o.scale_factor = 1;
  auto h = open_window<TestRoot>(t.app(), o, [&](Window&, App& app) {
    return app.new_entity<TestRoot>([&](Context<TestRoot>&) {
      return TestRoot{[&](Window&) {
        return AnyElement(div()
                              .id(element_id("list"))
                              .track_scroll(scroll)
                              .overflow_y_scroll()
                              .size_full()
                              .flex_col()
                              .on_scroll_wheel([&](const ScrollWheelEvent& e, Window&, App&) {
                                phases.push_back(e.touch_phase);
                              })
                              .child(div().h(px(1000)).flex_shrink_0()));
      }};
    });
  });
  Window* w = h.window(t.app());
  w->draw();
  QWindow* q = w->impl().qwindow();
  QWheelEvent notch(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(q, &notch);
  // One notch scrolls the desktop's line count (3 by default) of 16 px lines.
  EXPECT_EQ(scroll.offset().y, 48);
  QWheelEvent begin(QPointF(50, 50), QPointF(50, 50), QPoint(0, -10), QPoint(0, -10), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollBegin, false);
  QCoreApplication::sendEvent(q, &begin);
  QWheelEvent end(QPointF(50, 50), QPointF(50, 50), QPoint(0, -5), QPoint(0, -5), Qt::NoButton, Qt::NoModifier,
                  Qt::ScrollEnd, false);
  QCoreApplication::sendEvent(q, &end);
  EXPECT_EQ(scroll.offset().y, 63);
  EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Moved, TouchPhase::Started, TouchPhase::Ended}));
}

}  // namespace
}  // namespace platform::ui
