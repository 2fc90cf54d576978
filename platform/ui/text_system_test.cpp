// The framework text system: fonts by id from the shared collection, agreement
// of its Qt fonts with the paragraph engine on metrics, glyph ids and
// advances, one-line shaping with UTF-8 clusters, glyph and decoration
// painting through the scene, and golden pictures of a paragraph laid out by
// the paragraph engine and painted through the framework path.
#include "platform/ui/text_system.h"

#include <gtest/gtest.h>

#include <hb.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/base/format.h"
#include "platform/text/layout_builder.h"
#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/font_registry_qt.h"
#include "platform/ui/golden_testing.h"

namespace platform::ui {
namespace {

namespace text = platform::text;

struct Root {
  std::function<AnyElement()> build;
  AnyElement render(Window&, Context<Root>&) { return build(); }
};

// A window whose only element is a canvas painting with `paint`.
template <class F>
std::pair<WindowHandle<Root>, TestWindow> canvas_window(TestAppContext& t, Size size, float scale, F paint) {
  return t.open_window<Root>(size, scale, [paint](Window&, App& app) {
    return app.new_entity<Root>([paint](Context<Root>&) {
      return Root{[paint] { return AnyElement(canvas(nullptr, paint).size_full()); }};
    });
  });
}

TextRun run_of(std::size_t len, Font font) {
  TextRun run;
  run.len = len;
  run.font = std::move(font);
  return run;
}

class TextSystemTest : public ::testing::Test {
 protected:
  TestAppContext t;  // starts Qt with the test fonts before any font is resolved
  TextSystem ts;
};

TEST_F(TextSystemTest, ResolvesFamiliesWeightsAndCollectionFaces) {
  struct Case {
    Font font;
    std::string family;
    float weight;
    std::uint32_t face_index;
  };
  const Case cases[] = {
      {{"DejaVu Sans", 400, FontStyle::Normal}, "DejaVu Sans", 400, 0},
      {{"dejavu sans", 700, FontStyle::Normal}, "DejaVu Sans", 700, 0},
      {{"DejaVu Sans Mono", 400, FontStyle::Normal}, "DejaVu Sans Mono", 400, 0},
      // Face 2 of the CJK collection: Qt reaches it through its font database.
      {{std::string(text::kCjkFontFamily), 400, FontStyle::Normal}, std::string(text::kCjkFontFamily), 400, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font.family);
    auto id = ts.font_id(c.font);
    ASSERT_TRUE(id) << display(id.error());
    const text::FontFace* face = ts.face(*id);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->family, c.family);
    EXPECT_EQ(face->weight, c.weight);
    EXPECT_EQ(face->face_index, c.face_index);
    EXPECT_EQ(ts.font(*id)->family, c.family);
    EXPECT_EQ(ts.resolve_font(c.font), *id);  // ids are stable
  }
}

TEST_F(TextSystemTest, UnknownFamiliesFailOrFallBackToTheUiFont) {
  auto missing = ts.font_id(Font{"No Such Family", 400, FontStyle::Normal});
  ASSERT_FALSE(missing);
  EXPECT_EQ(display(missing.error()), "font not found: No Such Family");
  for (const char* family : {"No Such Family", ".SystemUIFont", "system-ui"}) {
    FontId id = ts.resolve_font(Font{family, 400, FontStyle::Normal});
    ASSERT_NE(ts.face(id), nullptr) << family;
    EXPECT_EQ(ts.face(id)->family, text::kUiFontFamily) << family;
  }
  EXPECT_FALSE(ts.font(FontId{999999}));
  EXPECT_EQ(display(ts.metrics(FontId{999999}, 12).error()), "unknown font id: 999999");
}

TEST_F(TextSystemTest, ListsFontNamesAndAddsFontsFromBytes) {
  std::vector<std::string> names = ts.all_font_names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (std::string_view family : {text::kUiFontFamily, text::kMonospaceFontFamily, text::kCjkFontFamily}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(family))) << family;
  }
  EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string("Probe Colr Test")));

  std::ifstream in(std::string(PLATFORM_UI_TESTDATA) + "/../../text/testdata/colr_test.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  std::vector<std::vector<std::uint8_t>> fonts;
  fonts.push_back(std::move(bytes));
  auto added = ts.add_fonts(std::move(fonts));
  ASSERT_TRUE(added) << display(added.error());
  names = ts.all_font_names();
  EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string("Probe Colr Test")));
  auto id = ts.font_id(Font{"Probe Colr Test", 400, FontStyle::Normal});
  ASSERT_TRUE(id) << display(id.error());
  EXPECT_TRUE(ts.face(*id)->path == std::nullopt);  // from bytes, not a file

  std::vector<std::vector<std::uint8_t>> junk;
  junk.push_back({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  auto refused = ts.add_fonts(std::move(junk));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, TextSystemError::InvalidFontData);
}

// Both paths draw the same face from the same bytes, so Qt's metrics and
// advances must match what the paragraph engine reads with HarfBuzz.
TEST_F(TextSystemTest, QtAndTheParagraphEngineAgreeOnMetricsAndAdvances) {
  FontRegistry& registry = FontRegistry::instance();
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "Noto Sans CJK SC"}) {
    FontId id = *ts.font_id(Font{family, 400, FontStyle::Normal});
    const text::FontFace& face = *ts.face(id);
    for (float size : {11.0f, 16.0f, 21.5f, 48.0f}) {
      SCOPED_TRACE(fmt::format("{} at {}", family, size));
      const QRawFont* raw = registry.raw_font(id, size);
      ASSERT_NE(raw, nullptr);
      EXPECT_NEAR(raw->pixelSize(), size, 1e-4);
      const FontMetrics m = face.metrics.scaled(size);
      EXPECT_NEAR(raw->unitsPerEm(), face.metrics.units_per_em, 1e-3);
      EXPECT_NEAR(raw->ascent(), m.ascent, 0.02);
      EXPECT_NEAR(raw->descent(), m.descent, 0.02);
      EXPECT_NEAR(raw->underlinePosition(), -m.underline_offset, 1.0);  // Qt rounds it to pixels
      EXPECT_NEAR(ts.metrics(id, size)->ascent, m.ascent, 1e-4);
      const std::u32string sample = U"Hamburgefonstiv 0123 ,.;!? 中文";
      for (char32_t ch : sample) {
        std::optional<GlyphId> glyph = ts.glyph_for_char(id, ch);
        if (!glyph) continue;
        const QString one = QString::fromUcs4(&ch, 1);
        QList<quint32> qt_glyphs = raw->glyphIndexesForString(one);
        ASSERT_EQ(qt_glyphs.size(), 1);
        EXPECT_EQ(qt_glyphs[0], *glyph);
        const float hb_advance = static_cast<float>(hb_font_get_glyph_h_advance(face.hb_font, *glyph)) * size /
                                 face.metrics.units_per_em;
        // Qt keeps advances in 26.6 fixed point: within 1/64 px of the design advance.
        const QList<QPointF> qt_advance =
            raw->advancesForGlyphIndexes(QList<quint32>{*glyph}, QRawFont::UseDesignMetrics);
        EXPECT_NEAR(qt_advance[0].x(), hb_advance, 1.0 / 64) << static_cast<std::uint32_t>(ch);
        EXPECT_NEAR(*ts.advance(id, *glyph, size), hb_advance, 1e-4);
      }
    }
  }
}

TEST_F(TextSystemTest, ShapeLineMatchesTheParagraphEngineForLatinText) {
  const std::string s = "Office flows: AV Wa, ToTo. 12.5%";
  const float size = 17;
  TextRun run = run_of(s.size(), Font{"DejaVu Sans", 400, FontStyle::Normal});
  ShapedLine line = ts.shape_line(s, size, std::span(&run, 1));
  ASSERT_EQ(line.runs.size(), 1u);
  EXPECT_EQ(ts.face(line.runs[0].font_id)->family, "DejaVu Sans");

  text::LayoutContext context(shared_font_collection());
  text::LayoutBuilder builder(context, s);
  auto style = builder.add_style(text::TextStyle{.font_family = "DejaVu Sans", .font_size = size});
  ASSERT_TRUE(builder.push_run(0, s.size(), *style));
  auto layout = builder.build();
  ASSERT_TRUE(layout);
  layout->break_lines(std::nullopt);
  std::vector<text::PositionedGlyph> engine;
  for (const auto& r : layout->positioned_runs(0)) engine.insert(engine.end(), r.glyphs.begin(), r.glyphs.end());

  const auto& glyphs = line.runs[0].glyphs;
  ASSERT_EQ(glyphs.size(), engine.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].id, engine[i].id) << i;
    // Qt's 1/64 px advances drift from the design advances by at most
    // 1/64 px per glyph before this one.
    EXPECT_NEAR(glyphs[i].position.x, engine[i].x, (i + 1) / 64.0) << i;
    EXPECT_NEAR(glyphs[i].position.y, 0, 1e-3) << i;
  }
  EXPECT_NEAR(line.width, layout->width(), (glyphs.size() + 1) / 64.0);
  EXPECT_NEAR(line.ascent, ts.face(line.runs[0].font_id)->metrics.scaled(size).ascent, 1.0);
}

TEST_F(TextSystemTest, ShapeLineReportsUtf8ClustersAndFallbackFonts) {
  // "a", "é" (2 bytes), "中" (3 bytes), then "bc" in a monospace run.
  const std::string s = "a\xC3\xA9\xE4\xB8\xAD" "bc";
  TextRun runs[] = {
      run_of(6, Font{"DejaVu Sans", 400, FontStyle::Normal}),
      run_of(2, Font{"DejaVu Sans Mono", 400, FontStyle::Normal}),
  };
  ShapedLine line = ts.shape_line(s, 16, runs);
  ASSERT_EQ(line.runs.size(), 3u);
  std::vector<std::pair<std::string, std::size_t>> seen;
  for (const ShapedRun& r : line.runs) {
    // Qt's fontconfig fallback takes the collection's first CJK face.
    std::string family = ts.face(r.font_id)->family;
    if (family.starts_with("Noto Sans CJK")) family = "Noto Sans CJK";
    for (const ShapedGlyph& g : r.glyphs) seen.emplace_back(family, g.index);
  }
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"DejaVu Sans", 0}, {"DejaVu Sans", 1}, {"Noto Sans CJK", 3}, {"DejaVu Sans Mono", 6}, {"DejaVu Sans Mono", 7}};
  EXPECT_EQ(seen, expected);
  // Pen positions grow left to right.
  EXPECT_LT(line.runs[0].glyphs[1].position.x, line.runs[1].glyphs[0].position.x);
}

TEST_F(TextSystemTest, ShapeLineMapsRightToLeftAndCombiningClusters) {
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // four letters, two bytes each
  TextRun run = run_of(hebrew.size(), Font{"DejaVu Sans", 400, FontStyle::Normal});
  ShapedLine line = ts.shape_line(hebrew, 16, std::span(&run, 1));
  ASSERT_EQ(line.runs.size(), 1u);
  std::vector<std::size_t> indexes;
  for (const ShapedGlyph& g : line.runs[0].glyphs) indexes.push_back(g.index);
  EXPECT_EQ(indexes, (std::vector<std::size_t>{6, 4, 2, 0}));  // visual order: last letter leftmost

  // "e" + U+0302 + U+0323 (no precomposed form): one grapheme, every glyph at 0.
  const std::string combining = "e\xCC\x82\xCC\xA3x";
  run.len = combining.size();
  line = ts.shape_line(combining, 16, std::span(&run, 1));
  ASSERT_FALSE(line.runs.empty());
  const auto& glyphs = line.runs.back().glyphs;
  ASSERT_GE(glyphs.size(), 2u);
  for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].index, 0u) << i;
  EXPECT_EQ(glyphs.back().index, 5u);
}

TEST_F(TextSystemTest, ShapeLineSurvivesScriptsNoFontCovers) {
  // Ethiopic and Tibetan: neither test font has them.
  const std::string s = "ok \xE1\x88\xB0\xE1\x88\x8B\xE1\x88\x9D \xE0\xBD\x96\xE0\xBD\xBC\xE0\xBD\x91 ok";
  TextRun run = run_of(s.size(), Font{"DejaVu Sans", 400, FontStyle::Normal});
  ShapedLine line = ts.shape_line(s, 14, std::span(&run, 1));
  ASSERT_FALSE(line.runs.empty());
  EXPECT_EQ(ts.face(line.runs.front().font_id)->family, "DejaVu Sans");
}

TEST_F(TextSystemTest, GlyphsAndDecorationsGoThroughTheScene) {
  FontId sans = ts.resolve_font(Font{});
  FontId mono = ts.resolve_font(Font{"DejaVu Sans Mono", 400, FontStyle::Normal});
  std::vector<std::string> errors;
  auto [h, tw] = canvas_window(t, {200, 60}, 1, [&](Bounds, Window& w, App&) {
    errors.clear();
    for (GlyphId g : {36u, 37u, 38u}) (void)w.paint_glyph({10.f + g, 30}, sans, g, 14, black());
    (void)w.paint_glyph({60, 30}, sans, 40, 14, rgb(0xff0000));  // new colour: new run
    (void)w.paint_glyph({70, 30}, mono, 40, 14, rgb(0xff0000));  // new font: new run
    for (auto r : {w.paint_glyph({0, 0}, FontId{999999}, 1, 14, black()),
                   w.paint_glyph({0, 0}, sans, 70000, 14, black()), w.paint_glyph({0, 0}, sans, 1, 0, black())}) {
      errors.push_back(r ? "ok" : display(r.error()));
    }
    w.paint_underline({10, 32}, 50, UnderlineStyle{rgb(0x0000ff), 1, false});
    w.paint_underline({10, 40}, 50, UnderlineStyle{rgb(0x0000ff), 2, true});
    w.paint_strikethrough({10, 25}, 50, StrikethroughStyle{rgb(0x00aa00), 1.5f});
    w.paint_glyph({500, 30}, sans, 36, 14, black()).value();  // far outside the window: culled
    auto bad_frame = w.paint_image({{0, 0}, {10, 10}}, {}, nullptr);
    errors.push_back(bad_frame ? "ok" : std::string(bad_frame.error().message));
  });
  const Scene& scene = tw.scene();
  auto runs = scene.all<GlyphRunPrimitive>();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->glyphs.size(), 3u);
  EXPECT_EQ(runs[0]->glyphs[1].id, 37u);
  EXPECT_EQ(runs[0]->glyphs[1].origin, (Point{47, 30}));
  EXPECT_EQ(runs[1]->color, rgb(0xff0000));
  EXPECT_EQ(runs[2]->font, mono);
  EXPECT_EQ(errors, (std::vector<std::string>{"unknown font id: 999999", fmt::format("unknown glyph: 70000 of font {}", sans.value),
                                              "invalid font size: 0", "image has no such frame"}));
  auto decorations = scene.all<DecorationPrimitive>();
  ASSERT_EQ(decorations.size(), 3u);
  EXPECT_EQ(decorations[0]->bounds, (Bounds{{10, 32}, {50, 1}}));
  EXPECT_TRUE(decorations[1]->wavy);
  EXPECT_TRUE(decorations[2]->strikethrough);
  EXPECT_EQ(decorations[2]->bounds.size.height, 1.5f);

  // Glyphs are drawn: dark pixels where the run is, none elsewhere.
  Window::Picture pic = tw.capture();
  auto dark_in = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += pic.bgra[(y * pic.width + x) * 4 + 1] < 128;
    }
    return n;
  };
  EXPECT_GT(dark_in(40, 18, 80, 31), 10);
  EXPECT_EQ(dark_in(150, 0, 200, 60), 0);
}

TEST_F(TextSystemTest, FontIdsOfLayoutFacesDrawTheLayoutsGlyphs) {
  auto fonts = shared_font_collection();
  text::FontId face = fonts->resolve("DejaVu Sans", {});
  auto id = ts.font_id_for_face(fonts->face(face).blob, fonts->face(face).face_index);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, ts.resolve_font(Font{}));
  auto wrong = ts.font_id_for_face(fonts->face(face).blob, 5);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, TextSystemError::UnknownFont);
}

// ---- golden pictures: a paragraph of the paragraph engine, painted through
// the framework path (glyphs by font id, underlines, strikethroughs).

AnyElement paragraph_element() {
  return AnyElement(canvas(nullptr, [](Bounds b, Window& w, App&) {
    static text::LayoutContext context(shared_font_collection());
    const std::string s =
        "This paints text: bold, underlined, wavy and struck words, code(), 中文排版, "
        "שלום עולם, مرحبا بالعالم.\nA second paragraph after a hard break.";
    text::LayoutBuilder builder(context, s);
    auto add = [&](text::TextStyle style) { return *builder.add_style(std::move(style)); };
    const auto body = add({.font_family = "DejaVu Sans", .font_size = 15, .brush = 0x202020});
    const auto bold = add({.font_family = "DejaVu Sans", .font_size = 15, .font_weight = 700, .brush = 0x1050A0});
    const auto under = add({.font_family = "DejaVu Sans", .font_size = 15, .brush = 0x008040, .underline = true});
    const auto wavy = add({.font_family = "DejaVu Sans", .font_size = 15, .brush = 0xC02080, .underline = true});
    const auto strike = add({.font_family = "DejaVu Sans", .font_size = 15, .brush = 0xA02020, .strikethrough = true});
    const auto mono = add({.font_family = "monospace", .font_size = 14, .brush = 0x6020A0});
    std::size_t at = 0;
    for (auto [word, style] : {std::pair{"bold", bold}, {"underlined", under}, {"wavy", wavy}, {"struck", strike},
                               {"code()", mono}}) {
      const std::size_t start = s.find(word), end = start + std::string_view(word).size();
      EXPECT_TRUE(builder.push_run(at, start, body));
      EXPECT_TRUE(builder.push_run(start, end, style));
      at = end;
    }
    EXPECT_TRUE(builder.push_run(at, s.size(), body));
    auto layout = builder.build();
    ASSERT_TRUE(layout);
    layout->break_lines(340);
    layout->align(text::Alignment::Center);
    TextSystem& ts = w.text_system();
    const Point o = b.origin + Point{10, 10};
    for (std::size_t l = 0; l < layout->lines().size(); ++l) {
      for (const text::PositionedRun& pr : layout->positioned_runs(l)) {
        const text::ShapedRun& run = layout->runs()[pr.run_index];
        const text::TextStyle& style = layout->styles()[run.style];
        const text::FontFace& face = layout->fonts()->face(run.font);
        auto font = ts.font_id_for_face(face.blob, face.face_index);
        ASSERT_TRUE(font) << display(font.error());
        const Hsla color = rgb(style.brush);
        for (const text::PositionedGlyph& g : pr.glyphs) {
          EXPECT_TRUE(w.paint_glyph(o + Point{g.x, g.y}, *font, g.id, run.font_size, color));
        }
        if (style.underline) {
          const bool is_wavy = style.brush == 0xC02080;
          w.paint_underline(o + Point{pr.x_offset, pr.baseline - run.metrics.underline_offset}, pr.advance,
                            UnderlineStyle{color, std::max(1.0f, run.metrics.underline_thickness), is_wavy});
        }
        if (style.strikethrough) {
          w.paint_strikethrough(o + Point{pr.x_offset, pr.baseline - run.metrics.strikeout_offset}, pr.advance,
                                StrikethroughStyle{color, std::max(1.0f, run.metrics.strikeout_thickness)});
        }
      }
    }
  }).size_full());
}

class TextGolden : public ::testing::TestWithParam<float> {};

TEST_P(TextGolden, ParagraphThroughTheFrameworkPathMatchesTheGolden) {
  TestAppContext t;
  auto [h, tw] = t.open_window<Root>({360, 96}, GetParam(), [](Window&, App& app) {
    return app.new_entity<Root>([](Context<Root>&) { return Root{paragraph_element}; });
  });
  auto pic = tw.capture();
  auto name = fmt::format("paragraph@{}x.png", static_cast<int>(GetParam()));
  GoldenResult r = check_golden(pic, std::filesystem::path(PLATFORM_UI_TESTDATA) / name);
  EXPECT_TRUE(r.ok) << r.message;
}

INSTANTIATE_TEST_SUITE_P(Scales, TextGolden, ::testing::Values(1.f, 2.f));

}  // namespace
}  // namespace platform::ui
