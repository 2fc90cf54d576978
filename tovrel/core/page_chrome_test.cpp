#include "tovrel/core/page_chrome.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using testing::read_error;
using testing::rewrite;

TEST(PageChromeJson, WrittenForms) {
  EXPECT_EQ(page_icon_to_stored_json(EmojiIcon{"🚀"}), R"({"type":"emoji","emoji":"🚀"})");
  EXPECT_EQ(page_icon_to_stored_json(AssetIcon{{"assets/a.png", std::nullopt, std::nullopt, std::nullopt}}),
            R"({"type":"asset","asset":{"source":"assets/a.png","media_type":null,"name":null,"size_bytes":null}})");
  EXPECT_EQ(page_cover_to_stored_json(ExternalCover{"https://x/y.png", 65535}),
            R"({"type":"external","url":"https://x/y.png","position_y":65535})");
  EXPECT_EQ(page_cover_to_stored_json(AssetCover{{"s", "image/png", "n", UINT64_MAX}, 500}),
            R"({"type":"asset","asset":{"source":"s","media_type":"image/png","name":"n","size_bytes":18446744073709551615},"position_y":500})");
  EXPECT_EQ(cover_position_from_command(1500), 1000);
  EXPECT_EQ(cover_position_from_command(0), 0);
}

TEST(PageChromeJson, ReaderForms) {
  const std::pair<const char*, const char*> covers[] = {
      {R"({"url":"u","position_y":0,"type":"external"})", R"({"type":"external","url":"u","position_y":0})"},
      {R"({"position_y":2000,"type":"asset","asset":{"source":"s","x":1},"y":[1]})",
       R"({"type":"asset","asset":{"source":"s","media_type":null,"name":null,"size_bytes":null},"position_y":2000})"},
      {R"(["external","u",5])", R"({"type":"external","url":"u","position_y":5})"},
  };
  for (const auto& [in, out] : covers) EXPECT_EQ(rewrite<PageCover>(in), out) << in;
  EXPECT_EQ(rewrite<PageIcon>(R"(["emoji","x"])"), R"({"type":"emoji","emoji":"x"})");
  const char* unreadable_covers[] = {
      R"({"type":"asset","url":"u","position_y":1})", R"({"type":"external","url":"u","position_y":65536})",
      R"({"type":"external","url":"u","position_y":-1})", R"({"type":"external","url":"u","position_y":50.5})",
      R"({"type":"external","url":"u"})", R"({"type":"emoji","emoji":"x"})", R"({"type":"Asset","asset":{"source":"s"},"position_y":1})",
      R"({"type":"external","type":"external","url":"u","position_y":1})", "", "  ", "null", "{}",
      R"({"type":"external","url":"u","position_y":1} x)"};
  for (const char* text : unreadable_covers) EXPECT_FALSE(page_cover_from_stored_json(text)) << text;
  EXPECT_EQ(read_error<PageCover>(R"({"type":"asset","url":"u","position_y":1})"), "missing field `asset`");
  EXPECT_EQ(read_error<PageIcon>(R"({"type":"external","url":"u"})"),
            "unknown variant `external`, expected `emoji` or `asset` at line 1 column 18");
  EXPECT_EQ(read_error<PageIcon>("5"), "invalid type: integer `5`, expected internally tagged enum PageIcon at line 1 column 1");
  EXPECT_FALSE(page_icon_from_stored_json(R"({"type":"asset","asset":{"source":"s","size_bytes":-1}})"));
}

// An unreadable stored icon or cover opens as absent but is written back
// unchanged by the next save, until the user sets a new one.
TEST(PageChrome, UnreadableTextsSurviveASave) {
  const std::string newer_icon = R"({"type":"lottie","frames":[1,2]})";
  PageChrome chrome = read_stored_page_chrome({newer_icon, R"({"type":"external","url":"u","position_y":3})"});
  EXPECT_FALSE(chrome.icon);
  ASSERT_TRUE(chrome.cover);
  auto saved = stored_page_chrome_texts(chrome);
  EXPECT_EQ(saved.icon_json, newer_icon);
  EXPECT_EQ(saved.cover_json, R"({"type":"external","url":"u","position_y":3})");
  chrome.set_icon(EmojiIcon{"x"});
  EXPECT_EQ(stored_page_chrome_texts(chrome).icon_json, R"({"type":"emoji","emoji":"x"})");
  chrome.set_icon(std::nullopt);
  EXPECT_EQ(stored_page_chrome_texts(chrome).icon_json, std::nullopt);
  EXPECT_EQ(stored_page_chrome_texts(read_stored_page_chrome({})).icon_json, std::nullopt);
}

TEST(IconRefJson, TagsAndValues) {
  EXPECT_EQ(rewrite<IconRef>(R"({"value":"folder","type":"system","x":1})"), R"({"type":"system","value":"folder"})");
  EXPECT_EQ(rewrite<IconRef>(R"({"type":"asset","value":"67E55044-10B1-426F-9247-BB680E5FE0C8"})"),
            R"({"type":"asset","value":"67e55044-10b1-426f-9247-bb680e5fe0c8"})");
  EXPECT_EQ(rewrite<IconRef>(R"({"type":"asset_source","value":"assets/x"})"), R"({"type":"asset_source","value":"assets/x"})");
  EXPECT_EQ(icon_ref_tag_from_str("Asset").error().to_string(),
            "unknown variant `Asset`, expected one of `system`, `emoji`, `asset`, `asset_source`");
  EXPECT_EQ(icon_ref_tag_from_str("asset_source").value(), IconRef::Kind::AssetSource);
  EXPECT_TRUE(testing::round_trips(IconRef{EmojiIconRef{"🙂"}}));
}

}  // namespace
}  // namespace tovrel::core
