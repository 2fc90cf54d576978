#include "tovrel/core/document_links.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

TEST(ParseDocumentLink, Table) {
  using T = DocumentLinkTarget;
  const std::pair<std::string, std::optional<T>> cases[] = {
      {"tovrel://document/42", T{42, std::nullopt}},
      {"tovrel://document/42/block/7", T{42, 7}},
      {"tovrel://document/+42", T{42, std::nullopt}},
      {"tovrel://document/007", T{7, std::nullopt}},
      {"tovrel://document/18446744073709551615", T{UINT64_MAX, std::nullopt}},
      {"tovrel://document/", std::nullopt},
      {"tovrel://document/42/", std::nullopt},
      {"tovrel://document/42/block", std::nullopt},
      {"tovrel://document/42/block/", std::nullopt},
      {"tovrel://document/42/block/7/", std::nullopt},
      {"tovrel://document/42/blocks/7", std::nullopt},
      {"tovrel://document/-1", std::nullopt},
      {"tovrel://document/+", std::nullopt},
      {"tovrel://document/18446744073709551616", std::nullopt},
      {"TOVREL://DOCUMENT/1", std::nullopt},
      {"https://example.com", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_document_link_url(text), want) << text;
}

InlineSpan linked(std::string href, bool document = false) {
  return {"x", {document ? InlineMark::document_link(std::move(href)) : InlineMark::link(std::move(href))}};
}

TEST(CollectDocumentLinks, SortsAndDeduplicates) {
  const auto p = BlockPayload::rich_text({linked("tovrel://document/7"), linked("tovrel://document/2", true),
                                          linked("tovrel://document/7/block/3"), linked("tovrel://document/7"),
                                          linked("https://example.com")});
  EXPECT_EQ(collect_document_links(p), (std::vector<DocumentLinkRef>{{2, std::nullopt, DocumentLinkKind::InlineLink},
                                                                     {7, std::nullopt, DocumentLinkKind::InlineLink},
                                                                     {7, 3, DocumentLinkKind::InlineLink}}));
}

TEST(CollectDocumentLinks, ByPayloadVariant) {
  EmbedPayload embed{"tovrel://document/5/block/1", "title"};
  EXPECT_EQ(collect_document_links(embed), (std::vector<DocumentLinkRef>{{5, 1, DocumentLinkKind::Embed}}));
  EXPECT_TRUE(collect_document_links(EmbedPayload{"https://x", "tovrel://document/5"}).empty());
  ImagePayload image;
  image.caption = {linked("tovrel://document/9")};
  EXPECT_EQ(collect_document_links(image).size(), 1u);
  VideoPayload video;
  video.caption = {linked("tovrel://document/9")};
  EXPECT_TRUE(collect_document_links(video).empty());
  TablePayload table;
  table.rows.push_back({{TableCellPayload{{linked("tovrel://document/4")}, {}, {}, {}}}, {}});
  EXPECT_EQ(collect_document_links(table).size(), 1u);
  EXPECT_TRUE(collect_document_links(BlockPayload::empty()).empty());
  EXPECT_TRUE(collect_document_links(UnknownWire{"", "[]", ""}).empty());
  EXPECT_EQ(document_link_kind_text(DocumentLinkKind::InlineLink), "inline_link");
}

}  // namespace
}  // namespace tovrel::core
