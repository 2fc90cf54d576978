#include "platform/ui/window_qt.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>

#include <cstring>

#include "platform/ui/image_qt.h"
#include "platform/ui/input_qt.h"
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWheelEvent>

namespace platform::ui {

namespace {

Modifiers modifiers_of(Qt::KeyboardModifiers m) {
  return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ShiftModifier),
          m.testFlag(Qt::MetaModifier)};
}

std::optional<MouseButton> button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::BackButton:
    case Qt::ForwardButton: return MouseButton::Navigate;
    default: return std::nullopt;
  }
}

}  // namespace

// A QRasterWindow whose backing store receives our rendered frame.
class QtWindow final : public QRasterWindow {
 public:
  explicit QtWindow(platform::ui::Window& w) : window_(w) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (window_.is_dirty()) window_.draw();
    QPainter p(this);
    const QImage& frame = window_.impl().frame;
    p.drawImage(QRectF(0, 0, width(), height()), frame);
  }
  void resizeEvent(QResizeEvent* e) override {
    window_.resize({static_cast<float>(e->size().width()), static_cast<float>(e->size().height())});
  }
  void mousePressEvent(QMouseEvent* e) override {
    auto b = button_of(e->button());
    if (!b) return;
    Point p{static_cast<float>(e->position().x()), static_cast<float>(e->position().y())};
    click_count_ = (e->timestamp() - last_click_ms_ < 400 && last_button_ == b && distance_ok(p)) ? click_count_ + 1 : 1;
    last_click_ms_ = e->timestamp();
    last_button_ = b;
    last_point_ = p;
    window_.dispatch(MouseDownEvent{*b, p, modifiers_of(e->modifiers()), click_count_});
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    auto b = button_of(e->button());
    if (!b) return;
    window_.dispatch(MouseUpEvent{*b, {static_cast<float>(e->position().x()), static_cast<float>(e->position().y())},
                                  modifiers_of(e->modifiers()), click_count_});
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    std::optional<MouseButton> pressed;
    if (e->buttons() & Qt::LeftButton) pressed = MouseButton::Left;
    else if (e->buttons() & Qt::RightButton) pressed = MouseButton::Right;
    window_.dispatch(MouseMoveEvent{{static_cast<float>(e->position().x()), static_cast<float>(e->position().y())},
                                    pressed, modifiers_of(e->modifiers())});
  }
  void closeEvent(QCloseEvent* e) override {
    if (!window_.request_close()) {
      e->ignore();
      return;
    }
    // Forget the window once this event has returned: it owns this object.
    window_.close_later();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (auto k = keystroke_from_qt(*e)) window_.dispatch(KeyDownEvent{*k, e->isAutoRepeat()});
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (auto k = keystroke_from_qt(*e)) window_.dispatch(KeyUpEvent{*k});
  }
  void wheelEvent(QWheelEvent* e) override { window_.dispatch(wheel_from_qt(*e)); }
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::InputMethod:
        apply_input_method_event(window_, *static_cast<QInputMethodEvent*>(e));
        return true;
      case QEvent::InputMethodQuery:
        answer_input_method_query(window_, *static_cast<QInputMethodQueryEvent*>(e));
        return true;
      case QEvent::WindowActivate: window_.set_active(true); break;
      case QEvent::WindowDeactivate: window_.set_active(false); break;
      case QEvent::WindowStateChange:
        window_.set_window_state(windowStates().testFlag(Qt::WindowMinimized),
                                 windowStates().testFlag(Qt::WindowFullScreen));
        break;
      default: break;
    }
    return QRasterWindow::event(e);
  }

 private:
  bool distance_ok(Point p) const { return std::abs(p.x - last_point_.x) < 4 && std::abs(p.y - last_point_.y) < 4; }
  platform::ui::Window& window_;
  int click_count_ = 0;
  quint64 last_click_ms_ = 0;
  std::optional<MouseButton> last_button_;
  Point last_point_;
};

Window::Impl::Impl(Window& w, const WindowOptions& options) : window(w) {
  if (!options.show) return;
  qt = std::make_unique<QtWindow>(w);
  qt->setTitle(QString::fromStdString(options.title));
  Size size = w.viewport_size();
  if (options.bounds) {
    qt->setGeometry(static_cast<int>(options.bounds->origin.x), static_cast<int>(options.bounds->origin.y),
                    static_cast<int>(size.width), static_cast<int>(size.height));
  } else {
    qt->resize(static_cast<int>(size.width), static_cast<int>(size.height));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect g = screen->availableGeometry();
      qt->setPosition(g.center() - QPoint(qt->width() / 2, qt->height() / 2));
    }
  }
  if (options.min_size) {
    qt->setMinimumSize(QSize(static_cast<int>(options.min_size->width), static_cast<int>(options.min_size->height)));
  }
  qt->show();
  if (options.focus) qt->requestActivate();
}

Window::Impl::~Impl() = default;

float Window::Impl::device_pixel_ratio() const { return qt ? static_cast<float>(qt->devicePixelRatio()) : 1.f; }

void Window::Impl::request_frame() {
  if (qt) qt->requestUpdate();
}

void Window::Impl::render_scene(const Scene& scene, Size viewport, float scale, Hsla background) {
  QSize size(static_cast<int>(std::ceil(viewport.width * scale)), static_cast<int>(std::ceil(viewport.height * scale)));
  if (frame.size() != size) frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
  frame.fill(to_qcolor(background));
  renderer.paint(scene, frame, scale);
}

void Window::Impl::activate() {
  if (!qt) return;
  if (qt->windowStates().testFlag(Qt::WindowMinimized)) qt->setWindowStates(qt->windowStates() & ~Qt::WindowMinimized);
  qt->raise();
  qt->requestActivate();
}

void Window::Impl::minimize() {
  if (qt) qt->showMinimized();
}

void Window::Impl::set_fullscreen(bool on) {
  if (!qt) return;
  if (on) {
    qt->showFullScreen();
  } else {
    qt->showNormal();
  }
}

void Window::Impl::set_cursor(CursorStyle cursor) {
  if (!qt) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case CursorStyle::Arrow: shape = Qt::ArrowCursor; break;
    case CursorStyle::IBeam: shape = Qt::IBeamCursor; break;
    case CursorStyle::Crosshair: shape = Qt::CrossCursor; break;
    case CursorStyle::PointingHand: shape = Qt::PointingHandCursor; break;
    case CursorStyle::OpenHand: shape = Qt::OpenHandCursor; break;
    case CursorStyle::ClosedHand: shape = Qt::ClosedHandCursor; break;
    case CursorStyle::ResizeLeftRight: shape = Qt::SizeHorCursor; break;
    case CursorStyle::ResizeUpDown: shape = Qt::SizeVerCursor; break;
    case CursorStyle::ResizeColumn: shape = Qt::SplitHCursor; break;
    case CursorStyle::ResizeRow: shape = Qt::SplitVCursor; break;
    case CursorStyle::OperationNotAllowed: shape = Qt::ForbiddenCursor; break;
  }
  qt->setCursor(QCursor(shape));
}

void Window::Impl::update_input_method() {
  if (!qt || QGuiApplication::focusWindow() != qt.get()) return;
  QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

QWindow* Window::Impl::qwindow() const { return qt.get(); }

void Window::Impl::start_system_move() {
  if (qt) qt->startSystemMove();
}

void Window::Impl::toggle_maximized() {
  if (!qt) return;
  if (qt->windowStates().testFlag(Qt::WindowMaximized)) {
    qt->showNormal();
  } else {
    qt->showMaximized();
  }
}

Window::Picture Window::Impl::picture() const {
  Picture p;
  p.width = frame.width();
  p.height = frame.height();
  p.bgra = packed_bgra(frame);
  return p;
}

}  // namespace platform::ui
