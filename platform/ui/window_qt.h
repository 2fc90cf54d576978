// platform/ui/window_qt.h — internal: the Qt side of a Window.
#pragma once

#include <QImage>
#include <QRasterWindow>

#include <memory>

#include "platform/ui/renderer_qt.h"
#include "platform/ui/window.h"

namespace platform::ui {

class QtWindow;

struct Window::Impl {
  Impl(Window& window, const WindowOptions& options);
  ~Impl();
  float device_pixel_ratio() const;
  void request_frame();
  void render_scene(const Scene& scene, Size viewport, float scale, Hsla background);
  Picture picture() const;
  void activate();
  void minimize();
  void set_fullscreen(bool on);
  void set_cursor(CursorStyle cursor);
  // Tells the input method that the text-input handler or caret changed.
  void update_input_method();
  // The Qt window (null for hidden test windows).
  QWindow* qwindow() const;
  void start_system_move();
  void toggle_maximized();

  Window& window;
  Renderer renderer;
  QImage frame;
  std::unique_ptr<QtWindow> qt;  // null for hidden (test) windows
};

}  // namespace platform::ui
