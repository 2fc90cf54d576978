// platform/text/golden_test.cpp — a mixed paragraph drawn through the exact
// rasteriser at scale 1 and 2, compared with pictures in testdata/.
//
// Regenerate the pictures (after a deliberate change; look at them first):
//   UPDATE_GOLDENS=1 build-<name>/platform/text/platform_text_test --gtest_filter='Golden*'
// A failing comparison writes the picture it got next to the test binary as
// <golden name>.actual.png.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/text/fonts_testing.h"
#include "platform/text/layout_builder.h"
#include "platform/text/paragraph_painter.h"

namespace platform::text {
namespace {

using testing::test_fonts;

// PNG files of straight RGBA pixels.
bool write_png(const std::string& path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

bool read_png(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  width = image.width;
  height = image.height;
  return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

std::vector<std::uint8_t> unpremultiply(const RgbaImage& image) {
  std::vector<std::uint8_t> out(image.pixels.size());
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const unsigned a = image.pixels[i + 3];
    for (int c = 0; c < 3; ++c) out[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, image.pixels[i + c] * 255 / a));
    out[i + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

// The paragraph: Latin with bold, italic, underline and strikethrough runs,
// monospace, Han, Hebrew and Arabic, and colour emoji, wrapped and centred.
RgbaImage draw_paragraph(float scale) {
  static LayoutContext context(test_fonts());
  const std::string text =
      "This draws text: bold, italic, underlined and struck words, code(), 中文排版, "
      "שלום עולם, مرحبا بالعالم and emoji 😀👍🏽🇩🇪.\nA second paragraph after a hard break.";
  LayoutBuilder builder(context, text);
  auto add = [&](TextStyle style) {
    style.font_size *= scale;
    return *builder.add_style(std::move(style));
  };
  const StyleIndex body = add(TextStyle{.font_family = "DejaVu Sans", .font_size = 15, .brush = 0x202020});
  const StyleIndex bold = add(TextStyle{.font_family = "DejaVu Sans", .font_size = 15, .font_weight = 700, .brush = 0x1050A0});
  const StyleIndex italic =
      add(TextStyle{.font_family = "DejaVu Sans", .font_size = 15, .font_slant = FontSlant::Italic, .brush = 0x202020});
  const StyleIndex underline = add(TextStyle{.font_family = "DejaVu Sans", .font_size = 15, .brush = 0x008040, .underline = true});
  const StyleIndex strike = add(TextStyle{.font_family = "DejaVu Sans", .font_size = 15, .brush = 0xA02020, .strikethrough = true});
  const StyleIndex mono = add(TextStyle{.font_family = "monospace", .font_size = 14, .brush = 0x6020A0});
  auto find = [&](std::string_view word) { return text.find(word); };
  struct Span {
    std::size_t start, end;
    StyleIndex style;
  };
  std::vector<Span> spans = {
      {find("bold"), find("bold") + 4, bold},           {find("italic"), find("italic") + 6, italic},
      {find("underlined"), find("underlined") + 10, underline}, {find("struck"), find("struck") + 6, strike},
      {find("code()"), find("code()") + 6, mono},
  };
  std::size_t at = 0;
  for (const Span& s : spans) {
    EXPECT_TRUE(builder.push_run(at, s.start, body));
    EXPECT_TRUE(builder.push_run(s.start, s.end, s.style));
    at = s.end;
  }
  EXPECT_TRUE(builder.push_run(at, text.size(), body));
  auto layout = builder.build();
  EXPECT_TRUE(layout);
  layout->break_lines(360 * scale);
  layout->align(Alignment::Center);
  const auto width = static_cast<std::uint32_t>(std::ceil(380 * scale));
  const auto height = static_cast<std::uint32_t>(std::ceil(layout->height() + 20 * scale));
  RgbaImage image = RgbaImage::filled(width, height, 0xFFFFFFFF);
  GlyphCache cache;
  PaintCounts counts = paint_layout(*layout, image, cache, ScaleContext::for_this_thread(),
                                    PaintOptions{.origin_x = 10 * scale, .origin_y = 10 * scale});
  EXPECT_EQ(counts.glyph_errors, 0u);
  EXPECT_GT(counts.glyphs_drawn, 100u);
  return image;
}

void compare_with_golden(const RgbaImage& image, const std::string& name) {
  const std::string golden = testing::testdata_dir() + "/" + name;
  const std::vector<std::uint8_t> actual = unpremultiply(image);
  if (const char* update = std::getenv("UPDATE_GOLDENS"); update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(write_png(golden, image.width, image.height, actual));
    GTEST_SKIP() << "wrote " << golden;
  }
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> expected;
  ASSERT_TRUE(read_png(golden, width, height, expected)) << "missing golden " << golden;
  const std::string actual_path = (std::filesystem::current_path() / (name + ".actual.png")).string();
  if (width != image.width || height != image.height) {
    write_png(actual_path, image.width, image.height, actual);
    FAIL() << "size " << image.width << "x" << image.height << " differs from the golden's " << width << "x" << height
           << "; wrote " << actual_path;
  }
  // A pixel differs when a channel is off by more than 2; at most 0.1 % may.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < actual.size(); i += 4) {
    for (int c = 0; c < 4; ++c) {
      if (std::abs(static_cast<int>(actual[i + c]) - static_cast<int>(expected[i + c])) > 2) {
        ++differing;
        break;
      }
    }
  }
  const std::size_t pixels = actual.size() / 4;
  if (differing * 1000 > pixels) {
    write_png(actual_path, image.width, image.height, actual);
    FAIL() << differing << " of " << pixels << " pixels differ from " << golden << "; wrote " << actual_path;
  }
}

TEST(Golden, ParagraphAtScale1) { compare_with_golden(draw_paragraph(1.0f), "paragraph_scale1.png"); }
TEST(Golden, ParagraphAtScale2) { compare_with_golden(draw_paragraph(2.0f), "paragraph_scale2.png"); }

}  // namespace
}  // namespace platform::text
