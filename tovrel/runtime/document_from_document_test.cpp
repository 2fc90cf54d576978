#include <gtest/gtest.h>

#include <cmath>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/in_memory_document.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using core::RichBlockKind;
using test_fixtures::rich;

NewBlock para(BlockId id, std::string text = "text") {
  return new_block_record(id, RichBlockKind::paragraph(), rich(std::move(text)));
}

DocumentRuntime build_from(const InMemoryDocument& doc) {
  auto rt = DocumentRuntime::from_document(doc);
  EXPECT_TRUE(rt) << display(rt.error());
  return std::move(*rt);
}

TEST(FromDocument, OnlyNonDefaultAttributesAreKept) {
  struct Case {
    const char* name;
    void (*change)(core::BlockAttrs&);
  };
  const Case cases[] = {
      {"indent", [](core::BlockAttrs& a) { a.indent = 2; }},
      {"color", [](core::BlockAttrs& a) { a.color = "red"; }},
      {"background", [](core::BlockAttrs& a) { a.background_color = "#fff"; }},
      {"align", [](core::BlockAttrs& a) { a.text_align = core::BlockTextAlign::Center; }},
      {"folded", [](core::BlockAttrs& a) { a.folded = true; }},
      {"locked", [](core::BlockAttrs& a) { a.locked = true; }},
      {"custom", [](core::BlockAttrs& a) { a.custom["k"] = "v"; }},
      // An explicitly empty colour is still a colour.
      {"empty color", [](core::BlockAttrs& a) { a.color = ""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryDocument doc{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
    doc.blocks = {para(1), para(2), para(3)};
    c.change(doc.blocks[1].attrs);
    DocumentRuntime rt = build_from(doc);
    ASSERT_EQ(rt.data().block_attrs().size(), 1u);
    EXPECT_EQ(rt.data().block_attrs().at(2).to_block_attrs(), doc.blocks[1].attrs);
  }

  InMemoryDocument plain{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  plain.blocks = {para(1), para(2)};
  EXPECT_TRUE(build_from(plain).data().block_attrs().empty());
}

TEST(FromDocument, IndexRecordsCarryStructureFlagsAndLayout) {
  struct Case {
    const char* name;
    bool folded, locked, commented;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"none", false, false, false, 0},  {"folded", true, false, false, 1},
      {"locked", false, true, false, 2}, {"commented", false, false, true, 4},
      {"all", true, true, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewBlock b = para(5);
    b.attrs.folded = c.folded;
    b.attrs.locked = c.locked;
    if (c.commented) b.comments = {"c1"};
    EXPECT_EQ(index_record_of(b).flags, c.flags);
  }

  NewBlock custom = new_block_record(9, RichBlockKind::custom("kanban-card"), rich("x"));
  custom.parent = 3;
  custom.depth = 1;
  const core::BlockIndexRecord r = index_record_of(custom);
  EXPECT_EQ(r.kind_tag, 65535);
  EXPECT_EQ(r.parent_id, std::optional<std::uint64_t>(3));
  EXPECT_EQ(r.depth, 1);
  EXPECT_EQ(index_record_of(new_block_record(1, RichBlockKind::heading(1), rich("h"))).kind_tag, 2);
}

TEST(FromDocument, MeasuredHeightsStayCleanAndEstimatesAreDirty) {
  InMemoryDocument doc{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  doc.blocks = {para(1), para(2)};
  doc.blocks[0].estimated_height = 30.0;
  doc.blocks[0].measured_height = 52.5;
  doc.blocks[1].estimated_height = 41.0;
  DocumentRuntime rt = build_from(doc);
  const auto& m = rt.structure().index().layout_metas;
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], (core::BlockLayoutMeta{1, 30.0, 52.5, 0, 0, false}));
  EXPECT_EQ(m[1], (core::BlockLayoutMeta{2, 41.0, std::nullopt, 0, 0, true}));
  EXPECT_EQ(rt.layout().scroll().model_total_height, 52.5 + 41.0);
}

TEST(FromDocument, EveryPayloadIsResidentUnderFixedSettings) {
  InMemoryDocument doc{.document_id = 77, .version = 12, .page_metadata = {}, .blocks = {}};
  for (BlockId id = 10; id < 15; ++id) doc.blocks.push_back(para(id, "block " + std::to_string(id)));
  doc.blocks[2].content_version = 9;
  doc.blocks[3].kind = RichBlockKind::heading(3);
  DocumentRuntime rt = build_from(doc);

  EXPECT_EQ(rt.data().document_id(), 77u);
  EXPECT_EQ(rt.data().revision(), 12u);
  EXPECT_EQ(rt.structure().index().structure_version, 12u);
  EXPECT_EQ(rt.layout().scroll().viewport_height, 720.0);
  EXPECT_EQ(rt.layout().page_policy(), PagePolicy::stored_document());
  EXPECT_EQ(rt.payloads().residency().window_len, 5u);
  EXPECT_EQ(rt.data().next_block_id(), 15u);
  for (const NewBlock& b : doc.blocks) {
    const ResidentPayload* r = rt.resident(b.id);
    ASSERT_NE(r, nullptr) << b.id;
    EXPECT_EQ(r->content_version, b.content_version);
    EXPECT_EQ(r->kind, b.kind);
    EXPECT_EQ(r->payload, b.payload);
  }
}

TEST(FromDocument, FoldedBlockHidesItsChildren) {
  InMemoryDocument doc{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  doc.blocks = {para(1), para(2), para(3), para(4)};
  doc.blocks[0].attrs.folded = true;
  for (std::size_t i : {1u, 2u}) {
    doc.blocks[i].parent = 1;
    doc.blocks[i].depth = 1;
  }
  DocumentRuntime rt = build_from(doc);
  EXPECT_EQ(rt.structure().visible().ids, (std::vector<BlockId>{1, 4}));
  EXPECT_TRUE(rt.structure().folded_blocks().contains(1));
}

TEST(FromDocument, TitleFollowsTheFirstLevelOneHeading) {
  using Title = std::optional<std::string>;
  struct Case {
    const char* name;
    Title page_title;
    std::vector<NewBlock> blocks;
    Title expected;
  };
  auto h = [](BlockId id, std::uint8_t level, std::string text) {
    return new_block_record(id, RichBlockKind::heading(level), rich(std::move(text)));
  };
  const Case cases[] = {
      {"no heading keeps the page title", "Notes", {para(1)}, "Notes"},
      {"no title anywhere", std::nullopt, {para(1)}, std::nullopt},
      {"heading gives a missing title", std::nullopt, {para(1), h(2, 1, "Plan")}, "Plan"},
      {"heading replaces another title", "Notes", {h(1, 1, "  Plan \n")}, "Plan"},
      {"equal title stays", "Plan", {h(1, 1, "Plan")}, "Plan"},
      {"level two never titles", "Notes", {h(1, 2, "Sub")}, "Notes"},
      {"blank heading is skipped", "Notes", {h(1, 1, "  "), h(2, 1, "Second")}, "Second"},
      {"only a blank heading keeps the page title", "Notes", {h(1, 1, " ")}, "Notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryDocument doc{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
    doc.page_metadata.title = c.page_title;
    doc.blocks = c.blocks;
    EXPECT_EQ(build_from(doc).data().title(), c.expected);
  }
}

TEST(FromDocument, PageChromeIsCopiedWhole) {
  InMemoryDocument doc{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  doc.page_metadata.chrome.icon = core::EmojiIcon{"🚀"};
  doc.page_metadata.chrome.cover = core::ExternalCover{"https://example.com/c.png", 500};
  doc.page_metadata.chrome.unreadable_icon_json = "{\"type\":\"future\"}";
  doc.blocks = {para(1)};
  DocumentRuntime rt = build_from(doc);
  ASSERT_TRUE(rt.data().page_chrome().icon);
  EXPECT_EQ(std::get<core::EmojiIcon>(*rt.data().page_chrome().icon).emoji, "🚀");
  ASSERT_TRUE(rt.data().page_chrome().cover);
  EXPECT_EQ(std::get<core::ExternalCover>(*rt.data().page_chrome().cover).position_y, 500);
  EXPECT_EQ(rt.data().page_chrome().unreadable_icon_json, doc.page_metadata.chrome.unreadable_icon_json);
}

TEST(FromDocument, LargeDocumentPagesByTheStoredPolicy) {
  InMemoryDocument doc{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  for (BlockId id = 1; id <= 2500; ++id) {
    NewBlock b = para(id, "");
    b.estimated_height = 10.0;
    doc.blocks.push_back(std::move(b));
  }
  DocumentRuntime rt = build_from(doc);
  std::vector<std::uint64_t> counts;
  for (const PageRecord& p : rt.layout().pages().pages()) counts.push_back(p.block_count);
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{1000, 1000, 500}));
  EXPECT_EQ(rt.payloads().residency().resident.size(), 2500u);
}

TEST(FromDocument, EmptyDocumentBuilds) {
  InMemoryDocument doc{.document_id = 4, .version = 2, .page_metadata = {}, .blocks = {}};
  doc.page_metadata.title = "Empty";
  DocumentRuntime rt = build_from(doc);
  EXPECT_EQ(rt.structure().index().len(), 0u);
  EXPECT_EQ(rt.data().title(), std::optional<std::string>("Empty"));
  EXPECT_TRUE(rt.data().block_attrs().empty());
}

TEST(FromDocument, BrokenDocumentsAreRefusedWhole) {
  InMemoryDocument dup{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  dup.blocks = {para(3), para(3)};
  auto a = DocumentRuntime::from_document(dup);
  ASSERT_FALSE(a);
  EXPECT_EQ(display(a.error()), "document index is valid: DuplicateBlockId(3)");

  InMemoryDocument nan_estimate{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  nan_estimate.blocks = {para(1)};
  nan_estimate.blocks[0].estimated_height = std::nan("");
  EXPECT_FALSE(DocumentRuntime::from_document(nan_estimate));

  InMemoryDocument bad_height{.document_id = 4, .version = 1, .page_metadata = {}, .blocks = {}};
  bad_height.blocks = {para(1)};
  bad_height.blocks[0].measured_height = -1.0;
  EXPECT_FALSE(DocumentRuntime::from_document(bad_height));
}

}  // namespace
}  // namespace tovrel::runtime
