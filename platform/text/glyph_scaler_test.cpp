// platform/text/glyph_scaler_test.cpp — outlines, masks, colour bitmaps,
// subpixel offsets, embolden, skew and the glyph cache.
#include "platform/text/glyph_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <numeric>

#include "platform/text/fonts_testing.h"
#include "platform/text/glyph_cache.h"
#include "platform/text/layout_builder.h"

namespace platform::text {
namespace {

using testing::test_fonts;

FontRef font_ref(std::string_view family) {
  const FontFace& face = test_fonts()->face(test_fonts()->resolve(family, {}));
  return FontRef{face.blob, face.face_index};
}

std::uint64_t ink(const GlyphImage& image) {
  std::uint64_t sum = 0;
  if (image.content == GlyphContent::Mask) {
    for (std::uint8_t v : image.data) sum += v;
  } else {
    for (std::size_t i = 3; i < image.data.size(); i += 4) sum += image.data[i];
  }
  return sum;
}

Scaler scaler_for(std::string_view family, float size, bool hint = true) {
  auto scaler = ScaleContext::for_this_thread().scaler(font_ref(family), size, hint);
  EXPECT_TRUE(scaler.has_value());
  return *scaler;
}

TEST(SubpixelPosition, QuantisesToQuarterPixels) {
  struct Case {
    float x;
    std::int32_t pixel;
    std::uint8_t variant;
  };
  for (Case c : {Case{15.45f, 15, 2}, Case{10.0f, 10, 0}, Case{10.1f, 10, 0}, Case{10.13f, 10, 1},
                 Case{10.9f, 11, 0}, Case{-0.3f, -1, 3}}) {
    SubpixelPosition p = quantize_x(c.x);
    EXPECT_EQ(p.pixel, c.pixel) << c.x;
    EXPECT_EQ(p.variant, c.variant) << c.x;
  }
}

TEST(GlyphScaler, RendersOutlinesIntoMasks) {
  Scaler scaler = scaler_for("DejaVu Sans", 20);
  const std::uint32_t h = scaler.glyph_for(U'H');
  ASSERT_NE(h, 0u);
  auto image = scaler.render(h, RenderOptions{});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->content, GlyphContent::Mask);
  EXPECT_EQ(image->source, GlyphSource::Outline);
  EXPECT_EQ(image->data.size(), image->placement.width * image->placement.height);
  // Cap height of DejaVu Sans is 0.729 em: about 15 pixels at 20 px.
  EXPECT_NEAR(image->placement.top, 15, 1);
  EXPECT_GT(ink(*image), 0u);
  // A space has no outline: nothing to draw.
  EXPECT_FALSE(scaler.render(scaler.glyph_for(U' '), RenderOptions{}));
}

TEST(GlyphScaler, SubpixelOffsetsShiftInkNotAmount) {
  Scaler scaler = scaler_for("DejaVu Sans", 16, /*hint=*/false);
  const std::uint32_t l = scaler.glyph_for(U'l');
  RenderOptions options;
  auto base = scaler.render(l, options);
  options.offset_x = 0.5f;
  auto shifted = scaler.render(l, options);
  ASSERT_TRUE(base && shifted);
  EXPECT_NE(base->data, shifted->data);
  EXPECT_NEAR(static_cast<double>(ink(*shifted)), static_cast<double>(ink(*base)), ink(*base) * 0.02);
}

TEST(GlyphScaler, EmboldenAndSkewChangeTheGlyph) {
  Scaler scaler = scaler_for("DejaVu Sans", 32, false);
  const std::uint32_t i = scaler.glyph_for(U'I');
  auto plain = scaler.render(i, RenderOptions{});
  auto bold = scaler.render(i, RenderOptions{.embolden = 1.5f});
  auto oblique = scaler.render(i, RenderOptions{.transform = GlyphTransform::skew(14)});
  ASSERT_TRUE(plain && bold && oblique);
  EXPECT_GT(ink(*bold), ink(*plain) * 11 / 10);
  EXPECT_GT(bold->placement.width, plain->placement.width);
  // The top leans right: the skewed box is wider and reaches further right.
  EXPECT_GT(oblique->placement.width, plain->placement.width + 4);
  EXPECT_GT(oblique->placement.left + static_cast<std::int32_t>(oblique->placement.width),
            plain->placement.left + static_cast<std::int32_t>(plain->placement.width));
}

TEST(GlyphScaler, GivesOutlinesAsPaths) {
  Scaler scaler = scaler_for("DejaVu Sans", 100, false);
  auto outline = scaler.outline(scaler.glyph_for(U'O'));
  ASSERT_TRUE(outline);
  // "O" has two closed contours of quadratic curves.
  EXPECT_EQ(std::count(outline->verbs.begin(), outline->verbs.end(), PathVerb::MoveTo), 2);
  EXPECT_EQ(std::count(outline->verbs.begin(), outline->verbs.end(), PathVerb::Close), 2);
  EXPECT_GT(std::count(outline->verbs.begin(), outline->verbs.end(), PathVerb::QuadTo), 4);
  for (const OutlinePoint& p : outline->points) {
    EXPECT_GE(p.y, -5);
    EXPECT_LE(p.y, 80);
  }
}

TEST(GlyphScaler, RendersColourBitmapStrikesScaledToSize) {
  const FontFace& face = test_fonts()->face(*test_fonts()->fallback_for(U'\U0001F600', {}, true));
  auto scaler = ScaleContext::for_this_thread().scaler(FontRef{face.blob, face.face_index}, 40, true);
  ASSERT_TRUE(scaler);
  EXPECT_TRUE(scaler->has_bitmaps());
  const std::uint32_t glyph = scaler->glyph_for(U'\U0001F600');
  ASSERT_NE(glyph, 0u);
  auto image = scaler->render(glyph, RenderOptions{.sources = default_sources(true)});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->content, GlyphContent::Color);
  EXPECT_EQ(image->source, GlyphSource::ColorBitmap);
  EXPECT_EQ(image->data.size(), image->placement.width * image->placement.height * 4u);
  // The 136 × 128 bitmaps of the 109 px strike scaled to 40 px per em.
  EXPECT_NEAR(image->placement.width, 136 * 40 / 109, 1);
  EXPECT_NEAR(image->placement.height, 128 * 40 / 109, 1);
  // It is coloured: some pixel is far from grey.
  bool colourful = false;
  for (std::size_t i = 0; i + 3 < image->data.size(); i += 4) {
    colourful |= image->data[i + 3] > 200 && std::abs(image->data[i] - image->data[i + 2]) > 80;
  }
  EXPECT_TRUE(colourful);
  // Asked only for outlines, the bitmap-only face gives nothing.
  EXPECT_FALSE(scaler->render(glyph, RenderOptions{.sources = {{GlyphSource::Outline}}}));
}

// testdata/colr_test.ttf: "A" is a red square with a smaller square in the
// text colour inside (see make_colr_font.py).
TEST(GlyphScaler, RendersColourOutlineLayersWithPaletteAndTextColour) {
  auto blob = FontBlob::from_file(testing::testdata_dir() + "/colr_test.ttf");
  ASSERT_TRUE(blob);
  auto scaler = ScaleContext::for_this_thread().scaler(FontRef{*blob, 0}, 20, false);
  ASSERT_TRUE(scaler);
  EXPECT_TRUE(scaler->has_color_outlines());
  const std::uint32_t a = scaler->glyph_for(U'A');
  auto image = scaler->render(a, RenderOptions{.sources = default_sources(true), .foreground = 0xFF0000FF});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->content, GlyphContent::Color);
  EXPECT_EQ(image->source, GlyphSource::ColorOutline);
  // 800 units of 1000 at 20 px: a 16 × 16 square standing on the baseline.
  EXPECT_EQ(image->placement.width, 16u);
  EXPECT_EQ(image->placement.height, 16u);
  EXPECT_EQ(image->placement.top, 16);
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image->data.data() + (y * image->placement.width + x) * 4;
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  };
  EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);  // the red outer layer
  EXPECT_EQ(pixel(8, 8), 0xFF0000FFu);  // the inner layer in the text colour
  // Without colour sources the base outline is drawn as a mask.
  auto mask = scaler->render(a, RenderOptions{});
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->content, GlyphContent::Mask);

  // Added to a collection, the face is a colour face and its glyph a colour glyph.
  auto fonts = FontCollection::create(FontCollectionOptions{testing::testdata_dir() + "/fonts.conf"});
  ASSERT_TRUE(fonts);
  auto ids = (*fonts)->add_font_blob(*blob);
  ASSERT_TRUE(ids);
  EXPECT_TRUE((*fonts)->face(ids->front()).color);
  EXPECT_EQ((*fonts)->face(ids->front()).family, "Probe Colr Test");
  LayoutContext context(*fonts);
  LayoutBuilder builder(context, "AA");
  auto style = builder.add_style(TextStyle{.font_family = "Probe Colr Test"});
  ASSERT_TRUE(builder.push_run(0, 2, *style));
  auto layout = builder.build();
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->glyphs().size(), 2u);
  EXPECT_TRUE(layout->glyphs()[0].color);
}

TEST(GlyphScaler, RejectsFacesThatAreNotThere) {
  FontRef ref = font_ref("DejaVu Sans");
  ref.face_index = 1;
  auto scaler = ScaleContext::for_this_thread().scaler(ref, 16, true);
  ASSERT_FALSE(scaler);
  EXPECT_EQ(display(scaler.error(), 1), "invalid font face: 1");
  // Face 3 of the CJK collection exists.
  const FontFace& cjk = test_fonts()->face(test_fonts()->resolve("Noto Sans CJK SC", {}));
  EXPECT_TRUE(ScaleContext::for_this_thread().scaler(FontRef{cjk.blob, 3}, 16, true));
}

TEST(GlyphCache, CachesByKeyAndEvictsLeastRecentlyUsed) {
  GlyphCache cache(3);
  ScaleContext& context = ScaleContext::for_this_thread();
  GlyphRequest request{.font = font_ref("DejaVu Sans"), .size = 16};
  Scaler scaler = scaler_for("DejaVu Sans", 16);
  auto get = [&](char32_t c, std::uint8_t variant = 0) {
    request.glyph = scaler.glyph_for(c);
    request.subpixel_variant = variant;
    auto image = cache.get(context, request);
    EXPECT_TRUE(image.has_value());
    return *image;
  };
  auto a = get(U'a');
  EXPECT_EQ(get(U'a'), a);  // the same shared image
  EXPECT_NE(get(U'a', 2), a);  // another subpixel variant is another raster
  EXPECT_EQ(get(U' '), nullptr);  // blank, and cached as blank
  EXPECT_EQ(get(U' '), nullptr);
  GlyphCacheStats stats = cache.stats();
  EXPECT_EQ(stats.hits, 2u);
  EXPECT_EQ(stats.misses, 3u);
  EXPECT_EQ(stats.entries, 3u);
  // A fourth key evicts the least recently used entry ('a' variant 0 was used
  // before variant 2 and the space).
  get(U'b');
  EXPECT_EQ(cache.stats().evictions, 1u);
  EXPECT_NE(get(U'a'), a);  // rasterised again
  EXPECT_EQ(cache.stats().misses, 5u);
}

// Many keys through a small cache: every answer (hit or miss) and the
// number of entries follow a plain least-recently-used list.
TEST(GlyphCache, FollowsLeastRecentlyUsedOrderUnderChurn) {
  constexpr std::size_t kCapacity = 24;
  GlyphCache cache(kCapacity);
  ScaleContext& context = ScaleContext::for_this_thread();
  GlyphRequest request{.font = font_ref("DejaVu Sans"), .size = 12};
  std::list<std::uint32_t> model;  // most recent first
  std::uint32_t state = 12345;
  for (int step = 0; step < 1500; ++step) {
    state = state * 1103515245u + 12345u;
    const std::uint32_t key = (state >> 16) % 60;  // glyph ids 3..32, two variants
    request.glyph = 3 + key / 2;
    request.subpixel_variant = static_cast<std::uint8_t>(key % 2);
    const std::uint64_t hits_before = cache.stats().hits;
    ASSERT_TRUE(cache.get(context, request).has_value());
    auto it = std::find(model.begin(), model.end(), key);
    const bool expected_hit = it != model.end();
    if (expected_hit) model.erase(it);
    model.push_front(key);
    if (model.size() > kCapacity) model.pop_back();
    ASSERT_EQ(cache.stats().hits - hits_before, expected_hit ? 1u : 0u) << "step " << step;
    ASSERT_EQ(cache.stats().entries, model.size());
  }
  cache.clear();
  EXPECT_EQ(cache.stats().entries, 0u);
  EXPECT_EQ(cache.stats().bytes, 0u);
}

// Masks of every width up to two blocks of four, in opaque and translucent
// colours over varied backgrounds, blend exactly like the per-pixel formula.
TEST(RgbaImage, MaskRowsMatchThePerPixelFormula) {
  auto mul = [](std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; };
  std::uint32_t state = 7;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0xFF;
  };
  for (std::uint32_t argb : {0xFF202020u, 0x80C04010u, 0x01FFFFFFu, 0x00FF0000u}) {
    for (std::uint32_t width = 1; width <= 9; ++width) {
      RgbaImage image = RgbaImage::filled(width + 2, 2, 0xFFFFFFFF);
      for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(next());
      const RgbaImage before = image;
      GlyphImage mask{Placement{0, 0, width, 2}, GlyphContent::Mask, GlyphSource::Outline, {}};
      for (std::uint32_t i = 0; i < width * 2; ++i) {
        const std::uint32_t r = next();
        mask.data.push_back(static_cast<std::uint8_t>(r < 64 ? 0 : r > 192 ? 255 : r));
      }
      draw_glyph(image, mask, 1, 0, argb);
      const std::uint32_t ca = argb >> 24, color[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
      for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < width + 2; ++x) {
          const std::size_t at = (y * (width + 2) + x) * 4;
          const std::uint32_t cov = x >= 1 && x <= width ? mask.data[y * width + x - 1] : 0;
          const std::uint32_t a = mul(cov, ca);
          for (int ch = 0; ch < 4; ++ch) {
            const std::uint32_t src = ch < 3 ? mul(color[ch], a) : a;
            EXPECT_EQ(image.pixels[at + ch], src + mul(before.pixels[at + ch], 255 - a))
                << "argb " << argb << " width " << width << " x " << x << " y " << y << " channel " << ch;
          }
        }
      }
    }
  }
}

TEST(RgbaImage, DrawsMasksSourceOver) {
  RgbaImage image = RgbaImage::filled(4, 1, 0xFFFFFFFF);
  GlyphImage mask{Placement{0, 0, 4, 1}, GlyphContent::Mask, GlyphSource::Outline, {0, 128, 255, 64}};
  draw_glyph(image, mask, 0, 0, 0xFF336699);
  // Full coverage gives the colour; none leaves white; half mixes.
  EXPECT_EQ(image.pixels[0], 255);
  EXPECT_EQ(image.pixels[8], 0x33);
  EXPECT_EQ(image.pixels[9], 0x66);
  EXPECT_EQ(image.pixels[10], 0x99);
  EXPECT_NEAR(image.pixels[4], (0x33 + 255) / 2, 1);
  // Clipped at the edges without touching memory outside.
  draw_glyph(image, mask, -2, 0, 0xFF000000);
  draw_glyph(image, mask, 3, 5, 0xFF000000);
  EXPECT_EQ(image.pixels[0], 0);
}

}  // namespace
}  // namespace platform::text
