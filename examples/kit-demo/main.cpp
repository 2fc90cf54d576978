// kit-demo: opens the kit demo window on Qt's event loop.
#include <QGuiApplication>

#include "demo_view.h"
#include "platform/kit/root.h"
#include "platform/ui/executor_qt.h"
#include "platform/ui/window.h"

int main(int argc, char** argv) {
  QGuiApplication qapp(argc, argv);
  platform::ui::QtMainExecutor main_thread;
  platform::ui::App app(main_thread, main_thread);
  app.set_quit_mode(platform::ui::QuitMode::LastWindowClosed);
  std::shared_ptr<kit_demo::DemoView> demo;
  return app.run([&](platform::ui::App& a) {
    demo = kit_demo::make_demo(a);
    platform::ui::WindowOptions options;
    options.bounds = platform::ui::Bounds{{80, 80}, {960, 600}};
    options.title = "Brelo kit demo";
    platform::ui::open_window<platform::kit::Root>(a, options, [&](platform::ui::Window& w, platform::ui::App& app2) {
      return kit_demo::make_demo_root(w, app2, demo);
    });
  });
}
