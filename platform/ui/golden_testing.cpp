// platform/ui/golden_testing.cpp — golden picture comparison with a tolerance.
#include "platform/ui/golden_testing.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

#include "platform/base/format.h"

namespace platform::ui {

bool save_png(const Window::Picture& p, const std::filesystem::path& path) {
  QImage img(p.bgra.data(), p.width, p.height, p.width * 4, QImage::Format_ARGB32_Premultiplied);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return img.save(QString::fromStdString(path.string()), "PNG");
}

GoldenResult check_golden(const Window::Picture& p, const std::filesystem::path& golden, int channel_delta,
                          double max_fraction) {
  const char* update = std::getenv("UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    if (!save_png(p, golden)) return {false, "cannot write " + golden.string()};
    return {true, "updated " + golden.string()};
  }
  QImage expected(QString::fromStdString(golden.string()));
  if (expected.isNull()) {
    return {false, "missing golden " + golden.string() + " (run the test with UPDATE_GOLDENS=1 to create it)"};
  }
  expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage actual(p.bgra.data(), p.width, p.height, p.width * 4, QImage::Format_ARGB32_Premultiplied);
  if (expected.size() != actual.size()) {
    return {false, fmt::format("size {}x{} differs from the golden's {}x{}", p.width, p.height, expected.width(),
                               expected.height())};
  }
  QImage diff(actual.size(), QImage::Format_ARGB32_Premultiplied);
  diff.fill(Qt::white);
  std::size_t differing = 0;
  int worst = 0;
  for (int y = 0; y < actual.height(); ++y) {
    auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      int delta = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                            std::abs(qBlue(a[x]) - qBlue(e[x])), std::abs(qAlpha(a[x]) - qAlpha(e[x]))});
      worst = std::max(worst, delta);
      if (delta > channel_delta) {
        ++differing;
        d[x] = qRgb(255, 0, 0);
      }
    }
  }
  const double fraction = static_cast<double>(differing) / (static_cast<double>(p.width) * p.height);
  if (fraction <= max_fraction) return {true, {}};
  std::filesystem::path dir = std::filesystem::current_path() / "golden-failures";
  std::string stem = golden.stem().string();
  save_png(p, dir / (stem + ".actual.png"));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  diff.save(QString::fromStdString((dir / (stem + ".diff.png")).string()), "PNG");
  return {false, fmt::format("{} pixels ({:.3f} %) differ from {} (worst channel delta {}); see {}", differing,
                             fraction * 100, golden.string(), worst, dir.string())};
}

}  // namespace platform::ui
