// UI framework benchmarks: flex layout of 10,000 nodes; a full demo frame at
// 1440×900 (layout + prepaint + paint into the image) beside painting the same
// primitives straight through QPainter.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "demo_view.h"
#include "platform/ui/app_testing.h"
#include "platform/ui/golden_testing.h"
#include "platform/ui/layout.h"
#include "platform/ui/renderer_qt.h"
#include "platform/ui/text_qt.h"

using namespace platform::ui;

static void BM_FlexLayout10k(benchmark::State& state) {
  LayoutEngine engine;
  for (auto _ : state) {
    engine.clear();
    std::vector<LayoutId> rows;
    for (int r = 0; r < 1000; ++r) {
      std::vector<LayoutId> cells;
      for (int c = 0; c < 9; ++c) {
        LayoutStyle s;
        s.flex_grow = 1;
        s.flex_basis = px(0);
        s.size.height = px(20);
        cells.push_back(engine.add_node(s, {}));
      }
      LayoutStyle row;
      row.display = Display::Flex;
      row.gap = {px(4), px(0)};
      rows.push_back(engine.add_node(row, cells));
    }
    LayoutStyle col;
    col.display = Display::Flex;
    col.flex_direction = FlexDirection::Column;
    LayoutId root = engine.add_node(col, rows);
    engine.compute(root, {AvailableSpace::definite(1440), AvailableSpace::definite(900)});
    benchmark::DoNotOptimize(engine.bounds(root));
  }
}
BENCHMARK(BM_FlexLayout10k)->Unit(benchmark::kMillisecond);

static void BM_DemoFrame(benchmark::State& state) {
  TestAppContext t;
  auto [h, tw] = t.open_window<ui_demo::DemoView>({1440, 900}, 1, [](Window&, App& app) {
    return app.new_entity<ui_demo::DemoView>([](auto&) { return ui_demo::DemoView{}; });
  });
  for (auto _ : state) {
    tw.window().draw();  // layout + prepaint + paint into the image
  }
  if (const char* path = std::getenv("UI_BENCH_SAVE_DEMO")) save_png(tw.capture(), path);
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond);

// Baseline: the demo frame's own primitives (taken from one drawn frame)
// painted straight through QPainter, as hand-written painting code would:
// the same rectangles, radii, clips, image and text, with each text laid out
// by QPainter::drawText every frame and the shadow blurred once up front.
namespace {

struct RawOp {
  enum class Kind { Rect, Shadow, Image, Text } kind;
  QRectF clip;
  QRectF rect;
  QPainterPath path;  // rounded shapes; empty for plain rectangles
  QColor color;
  QImage image;
  QPointF at;
  QString text;
  QFont font;
  int flags = 0;
};

std::vector<RawOp> raw_ops(const Scene& scene, std::string& unsupported) {
  auto qrect = [](const Bounds& b) { return QRectF(b.origin.x, b.origin.y, b.size.width, b.size.height); };
  std::vector<RawOp> ops;
  for (const Primitive& prim : scene.primitives()) {
    RawOp op{};
    if (auto* q = std::get_if<QuadPrimitive>(&prim)) {
      if (q->background.gradient || q->border_widths != Edges{}) unsupported = "gradient or border";
      op = {RawOp::Kind::Rect, qrect(q->mask.bounds), qrect(q->bounds)};
      if (!q->corner_radii.is_zero()) op.path = rounded_rect_path(q->bounds, q->corner_radii);
      op.color = to_qcolor(q->background.color);
    } else if (auto* sh = std::get_if<ShadowPrimitive>(&prim)) {
      if (sh->shadow.inset) unsupported = "inset shadow";
      op = {RawOp::Kind::Shadow, qrect(sh->mask.bounds)};
      QPointF origin;
      op.image = make_shadow_tile(*sh, 1, &origin);
      op.at = origin + QPointF(sh->shadow.offset.x, sh->shadow.offset.y);
    } else if (auto* im = std::get_if<ImagePrimitive>(&prim)) {
      const ImageFrame& f = im->image->frames()[im->frame];
      op = {RawOp::Kind::Image, qrect(im->mask.bounds), qrect(im->bounds)};
      op.image = QImage(f.bgra.data(), f.width, f.height, f.width * 4, QImage::Format_ARGB32_Premultiplied);
      if (!im->corner_radii.is_zero()) op.path = rounded_rect_path(im->bounds, im->corner_radii);
    } else if (auto* t = std::get_if<TextPrimitive>(&prim)) {
      op = {RawOp::Kind::Text, qrect(t->mask.bounds), qrect(Bounds{t->origin, t->layout->size()})};
      op.text = QString::fromStdString(t->layout->text());
      op.font = qfont_for(t->layout->style());
      op.color = to_qcolor(t->color);
      op.flags = t->layout->line_count() > 1 ? Qt::TextWordWrap : 0;
    } else {
      unsupported = "path or svg";
    }
    ops.push_back(std::move(op));
  }
  return ops;
}

}  // namespace

static void BM_RawQPainterFrame(benchmark::State& state) {
  TestAppContext t;
  auto [h, tw] = t.open_window<ui_demo::DemoView>({1440, 900}, 1, [](Window&, App& app) {
    return app.new_entity<ui_demo::DemoView>([](auto&) { return ui_demo::DemoView{}; });
  });
  std::string unsupported;
  std::vector<RawOp> ops = raw_ops(tw.scene(), unsupported);
  if (!unsupported.empty()) {
    state.SkipWithError(("the baseline cannot paint a " + unsupported).c_str());
    return;
  }
  QImage frame(1440, 900, QImage::Format_ARGB32_Premultiplied);
  const QColor background = to_qcolor(white());
  for (auto _ : state) {
    frame.fill(background);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF* clip = nullptr;
    for (const RawOp& op : ops) {
      if (!clip || *clip != op.clip) {
        p.setClipRect(op.clip);
        clip = &op.clip;
      }
      switch (op.kind) {
        case RawOp::Kind::Rect:
          if (op.path.isEmpty()) {
            p.fillRect(op.rect, op.color);
          } else {
            p.fillPath(op.path, op.color);
          }
          break;
        case RawOp::Kind::Shadow: p.drawImage(op.at, op.image); break;
        case RawOp::Kind::Image:
          if (op.path.isEmpty()) {
            p.drawImage(op.rect, op.image);
          } else {
            p.save();
            p.setClipPath(op.path, Qt::IntersectClip);
            p.drawImage(op.rect, op.image);
            p.restore();
          }
          break;
        case RawOp::Kind::Text:
          p.setFont(op.font);
          p.setPen(op.color);
          p.drawText(op.rect, op.flags, op.text);
          break;
      }
    }
  }
  if (const char* path = std::getenv("UI_BENCH_SAVE_RAW")) frame.save(path);
}
BENCHMARK(BM_RawQPainterFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
