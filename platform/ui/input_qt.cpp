#include "platform/ui/input_qt.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QRectF>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace platform::ui {

Modifiers modifiers_from_qt(int qt) {
  Qt::KeyboardModifiers m(qt);
  return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier),
          m.testFlag(Qt::MetaModifier)};
}

namespace {

std::optional<std::string> key_name(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Insert: return "insert";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Space: return "space";
    case Qt::Key_Menu: return "menu";
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return "f" + std::to_string(key - Qt::Key_F1 + 1);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  if (key > 0x20 && key < 0x7f) return std::string(1, static_cast<char>(key));
  return std::nullopt;
}

}  // namespace

std::optional<Keystroke> keystroke_from_qt(const QKeyEvent& e) {
  auto name = key_name(e.key());
  if (!name) return std::nullopt;
  Keystroke k;
  k.modifiers = modifiers_from_qt(e.modifiers().toInt());
  if (e.key() == Qt::Key_Backtab) k.modifiers.shift = true;
  k.key = *name;
  QString text = e.text();
  if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f) {
    k.key_char = text.toStdString();
  }
  return k;
}

ScrollWheelEvent wheel_from_qt(const QWheelEvent& e) {
  ScrollWheelEvent out;
  out.position = {static_cast<float>(e.position().x()), static_cast<float>(e.position().y())};
  out.modifiers = modifiers_from_qt(e.modifiers().toInt());
  if (!e.pixelDelta().isNull()) {
    out.delta.kind = ScrollDelta::Kind::Pixels;
    out.delta.delta = {static_cast<float>(e.pixelDelta().x()), static_cast<float>(e.pixelDelta().y())};
  } else {
    // One notch is 120 eighths of a degree; it scrolls the desktop's line count.
    float lines = static_cast<float>(QGuiApplication::styleHints()->wheelScrollLines());
    out.delta.kind = ScrollDelta::Kind::Lines;
    out.delta.delta = {static_cast<float>(e.angleDelta().x()) / 120.f * lines,
                       static_cast<float>(e.angleDelta().y()) / 120.f * lines};
  }
  switch (e.phase()) {
    case Qt::ScrollBegin: out.touch_phase = TouchPhase::Started; break;
    case Qt::ScrollEnd: out.touch_phase = TouchPhase::Ended; break;
    default: out.touch_phase = TouchPhase::Moved; break;
  }
  return out;
}

void apply_input_method_event(Window& window, const QInputMethodEvent& e) {
  window.with_input_handler([&](PlatformInputHandler& h) {
    std::u16string commit = e.commitString().toStdU16String();
    std::u16string preedit = e.preeditString().toStdU16String();
    std::optional<Utf16Range> marked = h.marked_text_range();

    // The replacement is relative to the composition's start, or to the
    // caret when nothing is composed; the composition itself goes with it.
    std::optional<Utf16Range> replace;
    if (e.replacementLength() > 0 || e.replacementStart() != 0) {
      long long base = 0;
      if (marked) {
        base = static_cast<long long>(marked->start);
      } else if (auto sel = h.selected_text_range(false)) {
        base = static_cast<long long>(sel->active());
      }
      long long start = std::max(0LL, base + e.replacementStart());
      long long end = std::max(start, start + e.replacementLength());
      Utf16Range r{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
      if (marked) r = {std::min(r.start, marked->start), std::max(r.end, marked->end)};
      replace = r;
    }

    std::optional<Utf16Range> preedit_cursor;
    std::optional<Utf16Range> selection;
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
      if (a.type == QInputMethodEvent::Cursor && a.start >= 0) {
        auto at = std::min(static_cast<std::size_t>(a.start), preedit.size());
        preedit_cursor = Utf16Range{at, at};
      } else if (a.type == QInputMethodEvent::Selection) {
        long long s = a.start, l = a.length;
        long long lo = std::max(0LL, std::min(s, s + l)), hi = std::max(0LL, std::max(s, s + l));
        selection = Utf16Range{static_cast<std::size_t>(lo), static_cast<std::size_t>(hi)};
      }
    }

    if (!commit.empty()) {
      h.replace_text_in_range(replace, commit);
      replace.reset();
    }
    if (!preedit.empty()) {
      if (!preedit_cursor) preedit_cursor = Utf16Range{preedit.size(), preedit.size()};
      h.replace_and_mark_text_in_range(replace, preedit, preedit_cursor);
    } else if (h.marked_text_range() || replace) {
      // An empty preedit ends the composition without text (cancelled), or
      // the input method removes text around the caret.
      h.replace_text_in_range(replace, u"");
    }
    if (selection && commit.empty() && preedit.empty()) h.set_selected_text_range(*selection);
  });
}

namespace {
constexpr std::size_t kSurroundingUnits = 512;

QRectF to_qrect(const std::optional<Bounds>& b) {
  if (!b) return {};
  return QRectF(b->origin.x, b->origin.y, b->size.width, b->size.height);
}
}  // namespace

void answer_input_method_query(Window& window, QInputMethodQueryEvent& e) {
  const Qt::InputMethodQueries queries = e.queries();
  bool has = window.with_input_handler([&](PlatformInputHandler& h) {
    auto sel = h.selected_text_range(true);
    std::size_t active = sel ? sel->active() : 0, anchor = sel ? sel->anchor() : 0;
    std::size_t length = h.text_length_utf16().value_or(active);
    std::size_t from = active > kSurroundingUnits ? active - kSurroundingUnits : 0;
    std::size_t to = std::min(length, active + kSurroundingUnits);
    auto text_of = [&](Utf16Range r) -> QString {
      if (r.start >= r.end) return {};
      auto t = h.text_for_range(r, nullptr);
      return t ? QString::fromStdU16String(*t) : QString();
    };
    for (int bit = 0; bit < 32; ++bit) {
      auto q = static_cast<Qt::InputMethodQuery>(1u << bit);
      if (!queries.testFlag(q)) continue;
      switch (q) {
        case Qt::ImEnabled: e.setValue(q, h.accepts_text_input()); break;
        case Qt::ImCursorRectangle: e.setValue(q, to_qrect(h.bounds_for_range({active, active}))); break;
        case Qt::ImAnchorRectangle: e.setValue(q, to_qrect(h.bounds_for_range({anchor, anchor}))); break;
        case Qt::ImSurroundingText: e.setValue(q, text_of({from, to})); break;
        case Qt::ImCursorPosition: e.setValue(q, static_cast<int>(active - from)); break;
        case Qt::ImAnchorPosition:
          e.setValue(q, static_cast<int>(std::clamp(anchor, from, to) - from));
          break;
        case Qt::ImAbsolutePosition: e.setValue(q, static_cast<int>(active)); break;
        case Qt::ImCurrentSelection:
          e.setValue(q, sel ? text_of(sel->range) : QString());
          break;
        case Qt::ImTextBeforeCursor: e.setValue(q, text_of({from, active})); break;
        case Qt::ImTextAfterCursor: e.setValue(q, text_of({active, to})); break;
        case Qt::ImHints: e.setValue(q, static_cast<int>(Qt::ImhNone)); break;
        default: break;
      }
    }
  });
  if (!has && queries.testFlag(Qt::ImEnabled)) e.setValue(Qt::ImEnabled, false);
}

}  // namespace platform::ui
