#include <gtest/gtest.h>

#include "tovrel/core/block_schema_registry.h"
#include "tovrel/core/rich_block_kind.h"

namespace tovrel::core {
namespace {

using V = RichBlockKind::Variant;

TEST(KindTag, RoundTripsThroughTags) {
  for (int i = 0; i < 28; ++i) {
    const RichBlockKind k(static_cast<V>(i));
    if (k.is(V::Heading)) continue;
    EXPECT_EQ(RichBlockKind::from_kind_tag(k.kind_tag()).variant(), k.variant()) << rich_block_kind_name(k.variant());
  }
  EXPECT_EQ(RichBlockKind::heading(1).kind_tag(), 2);
  EXPECT_EQ(RichBlockKind::heading(5).kind_tag(), 29);
  EXPECT_EQ(RichBlockKind::heading(0).kind_tag(), 30);
  EXPECT_EQ(RichBlockKind::heading(7).kind_tag(), 30);
  EXPECT_EQ(RichBlockKind::from_kind_tag(30), RichBlockKind::heading(6));
  EXPECT_EQ(RichBlockKind(V::Video).kind_tag(), 33);
  EXPECT_EQ(RichBlockKind(V::ColumnsGroup).kind_tag(), 31);
  EXPECT_EQ(rich_block_kind_u16_tag(RichBlockKind::custom("kanban")), 65535);
  EXPECT_EQ(rich_block_kind_u16_tag(RichBlockKind::unknown({})), 65535);
}

TEST(KindTag, ParametersNotInTagTakeDefaults) {
  EXPECT_EQ(RichBlockKind::from_kind_tag(RichBlockKind::callout(CalloutVariant::Danger).kind_tag()),
            RichBlockKind::callout(CalloutVariant::Note));
  EXPECT_EQ(RichBlockKind::from_kind_tag(RichBlockKind::todo(true).kind_tag()), RichBlockKind::todo(false));
  EXPECT_EQ(RichBlockKind::from_kind_tag(RichBlockKind::code("rust").kind_tag()), RichBlockKind::code(std::nullopt));
  for (std::int16_t tag : {0, 34, -1})
    EXPECT_EQ(RichBlockKind::from_kind_tag(tag), RichBlockKind::custom("unknown")) << tag;
}

TEST(KindEquality, CodeWithoutLanguageDiffersFromEmptyLanguage) {
  EXPECT_NE(RichBlockKind::code(std::nullopt), RichBlockKind::code(""));
  EXPECT_EQ(RichBlockKind::unknown({"a", "[1]", "x"}), RichBlockKind::unknown({"b", "[1]", "y"}));
  EXPECT_NE(RichBlockKind::unknown({"a", "[1]", "x"}), RichBlockKind::unknown({"a", "[2]", "x"}));
}

TEST(BlockSchemaRegistry, BuiltinHas34DescriptorsAndBits) {
  const auto r = BlockSchemaRegistry::builtin();
  EXPECT_EQ(r.size(), 34u);
  for (std::int16_t tag = 1; tag <= 33; ++tag) EXPECT_NE(r.lookup(tag).name(), "unknown") << tag;
  EXPECT_EQ(r.lookup(-1).name(), "custom");
  EXPECT_EQ(r.lookup(99).name(), "unknown");
  EXPECT_TRUE(BlockSchemaRegistry::descriptor(RichBlockKind::heading(3)).transform_target());
  EXPECT_FALSE(BlockSchemaRegistry::descriptor(RichBlockKind::heading(4)).transform_target());
  EXPECT_EQ(BlockSchemaRegistry::descriptor(RichBlockKind::custom("x")).name(), "custom");
  const auto& para = BlockSchemaRegistry::descriptor(RichBlockKind::paragraph());
  EXPECT_EQ(para.capabilities().to_string(), "01111000010001101");  // bits 16..0: 0,2,3,7,12,13,14,15
  EXPECT_EQ(BlockSchemaRegistry::descriptor(RichBlockKind(V::Math)).capabilities().to_string(),
            "01011101010000000");  // 7, 9, 11, 12, 13, 15
  EXPECT_TRUE(para.accepts_text_input());
  EXPECT_TRUE(para.rich_text());
  EXPECT_FALSE(BlockSchemaRegistry::descriptor(RichBlockKind(V::Code)).rich_text());
}

TEST(BlockSchemaRegistry, DuplicateTagNamesExistingDescriptor) {
  auto r = BlockSchemaRegistry::builtin();
  auto res = r.register_descriptor(BlockDescriptor(RichBlockKind::paragraph(), "again", {1, 0}, {}));
  ASSERT_FALSE(res);
  EXPECT_EQ(display(res.error()), "DuplicateTag { tag: 1, existing: \"paragraph\" }");
}

TEST(BlockSchemaRegistry, ErrorTexts) {
  namespace sre = schema_registry_error;
  const std::pair<SchemaRegistryError, std::string_view> cases[] = {
      {sre::DuplicateTag{3, "quote"}, "DuplicateTag { tag: 3, existing: \"quote\" }"},
      {sre::NoMigrator{-2, {0, 4}}, "NoMigrator { tag: -2, from: SchemaVersion { major: 0, minor: 4 } }"},
      {sre::Migration{7, "field gone"}, "Migration { tag: 7, message: \"field gone\" }"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

}  // namespace
}  // namespace tovrel::core
