// bench/text_bench.cpp — the paragraph layout engine beside QTextLayout on the
// same text and the same fonts (both read platform/text/testdata/fonts.conf),
// and drawing 10,000 cached glyphs beside rasterising them uncached.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/layout_builder.h"
#include "platform/text/paragraph_painter.h"

namespace {

using namespace platform::text;

std::shared_ptr<FontCollection> fonts() {
  static std::shared_ptr<FontCollection> collection =
      *FontCollection::create(FontCollectionOptions{std::string(PLATFORM_TEXT_TESTDATA_DIR) + "/fonts.conf"});
  return collection;
}

// About 2 KB: mostly Latin with Han, Hebrew, Arabic and emoji mixed in.
std::string mixed_paragraph() {
  const std::string piece =
      "The editor lays out every block of a note as one paragraph: words wrap at the column width, "
      "中文排版需要在汉字之间断行, שלום עולם בעברית, مرحبا بالعالم, and emoji 😀👍🏽 sit beside them. ";
  std::string text;
  while (text.size() + piece.size() <= 2048) text += piece;
  return text;
}

std::string big_paragraph() {
  const std::string piece = mixed_paragraph();
  std::string text;
  while (text.size() < (1u << 20)) text += piece;
  return text;
}

Layout lay_out(LayoutContext& context, const std::string& text, float width) {
  LayoutBuilder builder(context, text);
  auto style = builder.add_style(TextStyle{.font_family = "DejaVu Sans", .font_size = 15});
  (void)builder.push_run(0, text.size(), *style);
  Layout layout = std::move(*builder.build());
  layout.break_lines(width);
  layout.align(Alignment::Start);
  return layout;
}

void engine_layout(benchmark::State& state, const std::string& text) {
  LayoutContext context(fonts());
  std::size_t lines = 0;
  for (auto _ : state) {
    Layout layout = lay_out(context, text, 600);
    lines = layout.lines().size();
    benchmark::DoNotOptimize(layout);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void qt_layout(benchmark::State& state, const std::string& text) {
  const QString qtext = QString::fromStdString(text);
  QFont font("DejaVu Sans");
  font.setPixelSize(15);
  std::size_t lines = 0;
  for (auto _ : state) {
    QTextLayout layout(qtext, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(600);
    layout.endLayout();
    lines = static_cast<std::size_t>(layout.lineCount());
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Text this thread has not laid out before: the context keeps recently
// shaped paragraphs, so these cycle through more variants than it keeps.
void engine_layout_unseen(benchmark::State& state, const std::string& text, std::size_t variants) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < variants; ++i) texts.push_back(std::to_string(i) + text.substr(4));
  LayoutContext context(fonts());
  std::size_t lines = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    Layout layout = lay_out(context, texts[next++ % variants], 600);
    lines = layout.lines().size();
    benchmark::DoNotOptimize(layout);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Layout2KB_Engine(benchmark::State& state) { engine_layout(state, mixed_paragraph()); }
void BM_Layout2KB_EngineUnseen(benchmark::State& state) { engine_layout_unseen(state, mixed_paragraph(), 256); }
void BM_Layout1MB_EngineUnseen(benchmark::State& state) { engine_layout_unseen(state, big_paragraph(), 4); }
void BM_Layout2KB_QTextLayout(benchmark::State& state) { qt_layout(state, mixed_paragraph()); }
void BM_Layout1MB_Engine(benchmark::State& state) { engine_layout(state, big_paragraph()); }
void BM_Layout1MB_QTextLayout(benchmark::State& state) { qt_layout(state, big_paragraph()); }
BENCHMARK(BM_Layout2KB_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout2KB_EngineUnseen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout2KB_QTextLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Layout1MB_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout1MB_EngineUnseen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout1MB_QTextLayout)->Unit(benchmark::kMillisecond);

// 10,000 glyphs of the mixed paragraph, drawn into a 1200 × 900 image.
struct GlyphJob {
  GlyphRequest request;
  std::int32_t x, y;
};

std::vector<GlyphJob> glyph_jobs() {
  LayoutContext context(fonts());
  Layout layout = lay_out(context, mixed_paragraph(), 1100);
  std::vector<GlyphJob> jobs;
  while (jobs.size() < 10000) {
    for (std::size_t line = 0; line < layout.lines().size() && jobs.size() < 10000; ++line) {
      for (const PositionedRun& run : layout.positioned_runs(line)) {
        const ShapedRun& shaped = layout.runs()[run.run_index];
        const FontFace& face = fonts()->face(shaped.font);
        for (const PositionedGlyph& g : run.glyphs) {
          if (jobs.size() == 10000) break;
          const SubpixelPosition x = quantize_x(g.x + 20);
          GlyphRequest request{.font = FontRef{face.blob, face.face_index}, .glyph = g.id, .size = shaped.font_size,
                               .subpixel_variant = x.variant, .color_glyph = g.color};
          jobs.push_back(GlyphJob{std::move(request), x.pixel, static_cast<std::int32_t>(g.y + 20 + (jobs.size() / 800) * 20 % 800)});
        }
      }
    }
  }
  return jobs;
}

void draw_jobs(benchmark::State& state, bool cached) {
  const std::vector<GlyphJob> jobs = glyph_jobs();
  GlyphCache cache;
  ScaleContext& context = ScaleContext::for_this_thread();
  RgbaImage image = RgbaImage::filled(1200, 900, 0xFFFFFFFF);
  for (const GlyphJob& job : jobs) (void)cache.get(context, job.request);  // warm
  for (auto _ : state) {
    if (!cached) cache.clear();
    for (const GlyphJob& job : jobs) {
      auto glyph = cache.get(context, job.request);
      if (glyph && *glyph) draw_glyph(image, **glyph, job.x, job.y, 0xFF202020);
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.counters["glyphs"] = static_cast<double>(jobs.size());
}

void BM_Draw10kCachedGlyphs(benchmark::State& state) { draw_jobs(state, true); }
void BM_Draw10kGlyphsUncached(benchmark::State& state) { draw_jobs(state, false); }
BENCHMARK(BM_Draw10kCachedGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw10kGlyphsUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the same font set as the engine.
  setenv("FONTCONFIG_FILE", PLATFORM_TEXT_TESTDATA_DIR "/fonts.conf", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
