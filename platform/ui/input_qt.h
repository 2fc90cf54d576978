// platform/ui/input_qt.h — internal: Qt's keyboard, wheel and input-method
// events translated for a Window.
#pragma once

#include <optional>

#include "platform/ui/keymap.h"
#include "platform/ui/window.h"

class QKeyEvent;
class QWheelEvent;
class QInputMethodEvent;
class QInputMethodQueryEvent;

namespace platform::ui {

Modifiers modifiers_from_qt(int qt_modifiers);
// None for keys the framework does not name (bare modifier keys).
std::optional<Keystroke> keystroke_from_qt(const QKeyEvent& e);
ScrollWheelEvent wheel_from_qt(const QWheelEvent& e);
// Preedit, commit and replacement onto the window's text-input handler.
void apply_input_method_event(Window& window, const QInputMethodEvent& e);
// Answers the input method's questions from the window's text-input handler.
void answer_input_method_query(Window& window, QInputMethodQueryEvent& e);

}  // namespace platform::ui
