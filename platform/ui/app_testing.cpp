// platform/ui/app_testing.cpp — the offscreen Qt platform, test fonts and the
// hand-driven application of tests.
#include "platform/ui/app_testing.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/base/format.h"

namespace platform::ui {

namespace {

// Writes a fontconfig file that sees only the listed font files (linked into
// a private folder), so no other installed font changes the pictures.
void configure_test_fonts() {
  namespace fs = std::filesystem;
  static const fs::path dir = fs::temp_directory_path() / fmt::format("platform-ui-fonts-{}", getpid());
  // One folder per test process: without this every test run leaves
  // thousands behind. The application is never torn down, so nothing reads
  // the fonts once exit handlers run.
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  });
  fs::path fonts = dir / "fonts";
  std::error_code ec;
  fs::create_directories(fonts, ec);
  const char* files[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
  };
  for (const char* f : files) {
    fs::path link = fonts / fs::path(f).filename();
    if (!fs::exists(link, ec)) fs::create_symlink(f, link, ec);
  }
  fs::path conf = dir / "fonts.conf";
  std::ofstream out(conf);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << fonts.string() << "</dir>\n"
      << "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n"
      << "  <match target=\"font\"><edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit>"
      << "<edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>"
      << "<edit name=\"rgba\" mode=\"assign\"><const>none</const></edit></match>\n"
      << "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
      << "<family>Noto Sans CJK SC</family></prefer></alias>\n"
      << "</fontconfig>\n";
  out.close();
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}

}  // namespace

void ensure_test_platform() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  configure_test_fonts();
  static int argc = 1;
  static char name[] = "platform-ui-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives for the process
  (void)app;
}

Window::Picture TestWindow::capture() {
  if (window_->is_dirty()) window_->draw();
  return window_->picture();
}

const Scene& TestWindow::scene() {
  if (window_->is_dirty()) window_->draw();
  return window_->scene();
}

void TestWindow::simulate_mouse_down(Point p, MouseButton b, Modifiers m, int click_count) {
  window_->dispatch(MouseDownEvent{b, p, m, click_count});
}
void TestWindow::simulate_mouse_up(Point p, MouseButton b, Modifiers m, int click_count) {
  window_->dispatch(MouseUpEvent{b, p, m, click_count});
}
void TestWindow::simulate_mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers m) {
  window_->dispatch(MouseMoveEvent{p, pressed, m});
}
void TestWindow::simulate_click(Point p, MouseButton b, Modifiers m) {
  simulate_mouse_move(p, std::nullopt, m);
  simulate_mouse_down(p, b, m);
  simulate_mouse_up(p, b, m);
}

TestAppContext::TestAppContext() {
  ensure_test_platform();
  app_ = std::make_unique<App>(executor_, executor_);
}

TestAppContext::~TestAppContext() {
  app_.reset();
  executor_.run_until_idle();
}

void TestAppContext::run_until_parked() {
  for (int round = 0; round < 100; ++round) {
    executor_.run_until_idle();
    bool drew = false;
    for (Window* w : app_->windows().all()) {
      if (w->is_dirty()) {
        w->draw();
        drew = true;
      }
    }
    if (!drew && executor_.pending() == 0) return;
  }
}

void TestAppContext::advance_clock(platform::async::Duration d) {
  executor_.advance(d);
  run_until_parked();
}

}  // namespace platform::ui
