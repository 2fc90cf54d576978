// Tests of stored backlink row decoding: link kinds and their error texts.
#include "brelo/tovrel_adapter/document_link_rows.h"

#include <gtest/gtest.h>

namespace brelo::tovrel_adapter {
namespace {

using tovrel::core::DocumentLinkKind;

TEST(DocumentLinkRowsTest, BacklinkKinds) {
  EXPECT_EQ(parse_backlink_kind("inline_link").value(), DocumentLinkKind::InlineLink);
  EXPECT_EQ(parse_backlink_kind("embed").value(), DocumentLinkKind::Embed);
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"Embed", R"(corrupt storage data: unknown backlink kind "Embed")"},
      {"a\"b\\c\n\x01", R"(corrupt storage data: unknown backlink kind "a\"b\\c\n\u{1}")"},
      {"", R"(corrupt storage data: unknown backlink kind "")"},
  };
  for (const auto& c : cases) {
    auto r = parse_backlink_kind(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(display(r.error()), c.message);
  }
  EXPECT_EQ(display(backlink_target_block_invalid()), "corrupt storage data: backlink target block id is invalid");
}

}  // namespace
}  // namespace brelo::tovrel_adapter
