// ui-demo: opens one window showing the demo view on Qt's event loop.
#include <QGuiApplication>

#include "demo_view.h"
#include "platform/async/executor.h"
#include "platform/ui/executor_qt.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
  QGuiApplication qapp(argc, argv);
  platform::ui::QtMainExecutor main_thread;
  platform::ui::App app(main_thread, main_thread);
  app.set_quit_mode(platform::ui::QuitMode::LastWindowClosed);
  return app.run([](platform::ui::App& a) {
    platform::ui::WindowOptions options;
    options.bounds = platform::ui::Bounds{{100, 100}, {960, 600}};
    options.title = "Brelo UI demo";
    platform::ui::open_window<ui_demo::DemoView>(a, options, [](platform::ui::Window&, platform::ui::App& app) {
      return app.new_entity<ui_demo::DemoView>([](auto&) { return ui_demo::DemoView{}; });
    });
  });
}
