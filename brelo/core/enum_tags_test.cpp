#include "brelo/core/enum_tags.h"

#include <gtest/gtest.h>

namespace brelo::core {
namespace {

using tovrel::core::RichBlockKind;

const std::string kMarkList =
    "expected one of `Bold`, `Italic`, `Underline`, `Strike`, `Code`, `Link`, `DocumentLink`, `Color`, "
    "`Background`";

TEST(EnumTagsTest, NamesGiveTheirDeclaredPosition) {
  struct Case {
    std::expected<std::uint8_t, std::string> got;
    std::uint8_t want;
  };
  const Case cases[] = {
      {read_inline_mark_tag("Bold"), 0},
      {read_inline_mark_tag("Background"), 8},
      {read_callout_variant_tag("Info"), 5},
      {read_callout_variant_tag("Important"), 2},
      {read_collection_view_layout_tag("Calendar"), 4},
      {read_collection_property_kind_tag("MultiSelect"), 5},
      {read_collection_property_kind_tag("UpdatedTime"), 11},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.got.has_value()) << c.got.error();
    EXPECT_EQ(*c.got, c.want);
  }
}

TEST(EnumTagsTest, OtherSpellingsAreRefusedWithTheWholeList) {
  for (std::string_view name : {"bold", "BOLD", " Bold", "Bold ", "0", ""}) {
    EXPECT_EQ(read_inline_mark_tag(name).error(), "unknown variant `" + std::string(name) + "`, " + kMarkList)
        << name;
  }
  EXPECT_EQ(read_collection_view_layout_tag("Grid").error(),
            "unknown variant `Grid`, expected one of `Table`, `List`, `Board`, `Gallery`, `Calendar`, "
            "`Timeline`");
  EXPECT_FALSE(read_collection_property_kind_tag("Multiselect").has_value());
  EXPECT_FALSE(read_callout_variant_tag("info").has_value());
}

TEST(EnumTagsTest, RawBytesShowInvalidUtf8AsReplacement) {
  const std::uint8_t bold[] = {'B', 'o', 'l', 'd'};
  EXPECT_EQ(read_inline_mark_tag(std::span<const std::uint8_t>(bold)).value(), 0);
  const std::uint8_t bad[] = {'B', 0xff, 'l', 0xc3};
  EXPECT_EQ(read_inline_mark_tag(std::span<const std::uint8_t>(bad)).error(),
            "unknown variant `B\xEF\xBF\xBDl\xEF\xBF\xBD`, " + kMarkList);
}

TEST(EnumTagsTest, BlockKindDiagnosticForms) {
  struct Case {
    RichBlockKind kind;
    std::string want;
  };
  const Case cases[] = {
      {RichBlockKind::paragraph(), "Paragraph"},
      {RichBlockKind(RichBlockKind::Variant::FootnoteDefinition), "FootnoteDefinition"},
      {RichBlockKind::heading(2), "Heading { level: 2 }"},
      {RichBlockKind::callout(tovrel::core::CalloutVariant::Info), "Callout { variant: Info }"},
      {RichBlockKind::todo(true), "Todo { checked: true }"},
      {RichBlockKind::code("rust"), "Code { language: Some(\"rust\") }"},
      {RichBlockKind::code(std::nullopt), "Code { language: None }"},
      {RichBlockKind::custom("kanban"), "Custom(\"kanban\")"},
      {RichBlockKind::unknown({"Heading", "{\"Heading\":7}", "bad"}),
       "Unknown(UnknownWire { tag: \"Heading\", json: \"{\\\"Heading\\\":7}\", reason: \"bad\" })"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_rich_block_kind(c.kind), c.want);
}

}  // namespace
}  // namespace brelo::core
