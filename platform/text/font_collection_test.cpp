// platform/text/font_collection_test.cpp
#include "platform/text/font_collection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/text/fonts_testing.h"

namespace platform::text {
namespace {

using testing::test_fonts;

TEST(FontCollection, ResolvesFamiliesAndGenericNames) {
  auto fonts = test_fonts();
  ASSERT_TRUE(fonts);
  struct Case {
    const char* list;
    const char* family;
  };
  const Case cases[] = {
      {"DejaVu Sans", "DejaVu Sans"},
      {"dejavu sans mono", "DejaVu Sans Mono"},
      {"'No Such Family', \"DejaVu Serif\"", "DejaVu Serif"},
      {"sans-serif", "DejaVu Sans"},
      {"system-ui", "DejaVu Sans"},
      {"monospace", "DejaVu Sans Mono"},
      {"No Such Family", "DejaVu Sans"},  // the default face
      {"Noto Sans CJK SC", "Noto Sans CJK SC"},
  };
  for (const Case& c : cases) {
    FontId id = fonts->resolve(c.list, FontProperties{});
    EXPECT_EQ(fonts->face(id).family, c.family) << c.list;
  }
}

TEST(FontCollection, PicksTheFaceForWeightAndSlant) {
  auto fonts = test_fonts();
  FontId bold = fonts->resolve("DejaVu Sans", FontProperties{.weight = 700});
  FontId italic = fonts->resolve("DejaVu Sans", FontProperties{.slant = FontSlant::Italic});
  FontId regular = fonts->resolve("DejaVu Sans", FontProperties{});
  EXPECT_EQ(fonts->face(bold).weight, 700);
  EXPECT_EQ(fonts->face(italic).slant, FontSlant::Italic);
  EXPECT_EQ(fonts->face(regular).weight, 400);
  EXPECT_EQ(fonts->face(regular).slant, FontSlant::Normal);
  // Ids are stable: the same request answers the same id.
  EXPECT_EQ(fonts->resolve("DejaVu Sans", FontProperties{.weight = 700}), bold);
  EXPECT_NE(bold, regular);
}

TEST(FontCollection, FallsBackPerCharacter) {
  auto fonts = test_fonts();
  struct Case {
    char32_t c;
    bool color;
    const char* family_prefix;
  };
  const Case cases[] = {
      {U'\u4E2D', false, "Noto Sans CJK"},   // Han
      {U'\uD55C', false, "Noto Sans CJK"},   // Hangul
      {U'\u3042', false, "Noto Sans CJK"},   // Hiragana
      {U'\U0001F600', true, "Noto Color Emoji"},
      {U'\u05D0', false, "DejaVu Sans"},     // Hebrew
  };
  for (const Case& c : cases) {
    auto id = fonts->fallback_for(c.c, FontProperties{}, c.color);
    ASSERT_TRUE(id) << static_cast<std::uint32_t>(c.c);
    EXPECT_TRUE(fonts->face(*id).family.starts_with(c.family_prefix))
        << static_cast<std::uint32_t>(c.c) << " got " << fonts->face(*id).family;
    EXPECT_TRUE(fonts->face(*id).has_glyph(c.c));
  }
  EXPECT_TRUE(fonts->face(*fonts->fallback_for(U'\U0001F600', FontProperties{}, true)).color);
  // A private-use character no font covers.
  EXPECT_FALSE(fonts->fallback_for(U'\U0010FFFD', FontProperties{}, false));
}

TEST(FontCollection, ListsFamilies) {
  auto names = test_fonts()->family_names();
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "Noto Sans CJK SC", "Noto Color Emoji"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), family), names.end()) << family;
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(FontCollection, MetricsScaleWithSize) {
  auto fonts = test_fonts();
  const FontFace& face = fonts->face(fonts->resolve("DejaVu Sans", {}));
  const FontMetrics& m = face.metrics;
  EXPECT_EQ(m.units_per_em, 2048);
  EXPECT_GT(m.ascent, 0);
  EXPECT_GT(m.descent, 0);
  EXPECT_GT(m.x_height, 0);
  EXPECT_LT(m.underline_offset, 0);  // below the baseline
  EXPECT_GT(m.underline_thickness, 0);
  EXPECT_GT(m.strikeout_offset, 0);
  FontMetrics s = m.scaled(20);
  EXPECT_FLOAT_EQ(s.ascent, m.ascent * 20 / 2048);
  EXPECT_FLOAT_EQ(s.units_per_em, m.units_per_em);
}

TEST(FontCollection, AddsFontsFromBytes) {
  auto created = FontCollection::create(FontCollectionOptions{testing::testdata_dir() + "/fonts.conf"});
  ASSERT_TRUE(created);
  auto fonts = *created;
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  auto ids = fonts->add_font_bytes(bytes);
  ASSERT_TRUE(ids) << display(ids.error());
  ASSERT_EQ(ids->size(), 1u);
  const FontFace& face = fonts->face(ids->front());
  EXPECT_EQ(face.family, "DejaVu Sans Mono");
  EXPECT_FALSE(face.path.has_value());
  EXPECT_EQ(face.blob->bytes().size(), bytes.size());
  // The added face wins for its family and style.
  EXPECT_EQ(fonts->resolve("DejaVu Sans Mono", FontProperties{.weight = 700}), ids->front());
  EXPECT_EQ(fonts->find_face(face.blob->id(), 0), ids->front());

  auto bad = fonts->add_font_bytes({1, 2, 3, 4});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, FontError::InvalidFontData);
  EXPECT_EQ(display(bad.error()), "invalid font data: no font face in the bytes");
}

TEST(FontCollection, ReportsAMissingConfiguration) {
  auto created = FontCollection::create(FontCollectionOptions{"/nonexistent/fonts.conf"});
  ASSERT_FALSE(created);
  EXPECT_EQ(display(created.error()), "could not load font configuration: /nonexistent/fonts.conf");
}

TEST(FontCollection, ParsesFamilyLists) {
  EXPECT_EQ(parse_family_list(" 'A B' ,\"C\", D ,, "), (std::vector<std::string>{"A B", "C", "D"}));
  EXPECT_TRUE(parse_family_list("").empty());
}

}  // namespace
}  // namespace platform::text
