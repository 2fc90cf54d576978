// platform/ui/text_qt.h — internal: the Qt side of TextLayout. Included only
// by this module's .cpp files.
#pragma once

#include <QFont>
#include <QTextLayout>

#include "platform/ui/text.h"

namespace platform::ui {

// The QFont a TextStyle names (hinting off, antialiased).
QFont qfont_for(const TextStyle& style);

struct TextLayout::Impl {
  std::string shown;
  TextStyle style;
  QTextLayout layout;
  Size size;
};

}  // namespace platform::ui
