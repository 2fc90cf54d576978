// Structural edits, media, command state and Markdown paste on a real runtime,
// each through the transaction path and back through undo.
#include <gtest/gtest.h>

#include "tovrel/import_export/markdown_blocks.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = core::RichBlockKind::Variant;

struct BlockShape {
  BlockId id;
  std::optional<BlockId> parent;
  std::uint16_t depth;
  std::uint16_t kind_tag;
  std::optional<core::RichBlockKind> kind;
  std::optional<core::BlockPayload> payload;
  friend bool operator==(const BlockShape&, const BlockShape&) = default;
};
std::vector<BlockShape> shape(const DocumentRuntime& rt) {
  std::vector<BlockShape> out;
  const auto& s = rt.structure().index();
  for (std::size_t i = 0; i < s.len(); ++i) {
    const ResidentPayload* r = rt.resident(s.ids[i]);
    out.push_back({s.ids[i], s.parents[i], s.depths[i], s.kind_tags[i], r ? std::optional(r->kind) : std::nullopt,
                   r ? std::optional(r->payload) : std::nullopt});
  }
  return out;
}
std::string text(const DocumentRuntime& rt, BlockId id) { return rt.resident(id)->payload.plain_text(); }

core::BlockIndexRecord child(BlockId id, RichBlockKind kind, BlockId parent, std::uint16_t depth) {
  auto r = rec(id, kind, 40.0, depth);
  r.parent_id = parent;
  return r;
}

// 1 heading, 2 paragraph, 3 bulleted list with children 4 and 5 (5 under 4), 6 paragraph.
DocumentRuntime tree_doc() {
  const auto bullet = RichBlockKind(V::BulletedList);
  return build({rec(1, RichBlockKind::heading(1)), rec(2, RichBlockKind::paragraph()), rec(3, bullet),
                child(4, bullet, 3, 1), child(5, bullet, 4, 2), rec(6, RichBlockKind::paragraph())},
               {payload(1, RichBlockKind::heading(1), rich("Title")), payload(2, RichBlockKind::paragraph(), rich("Hello world")),
                payload(3, bullet, rich("a")), payload(4, bullet, rich("b")), payload(5, bullet, rich("c")),
                payload(6, RichBlockKind::paragraph(), rich("end"))});
}

TEST(BlockEdits, InsertParagraphAfterSubtreeAndUndo) {
  auto rt = tree_doc();
  const auto before = shape(rt);
  auto id = rt.insert_paragraph_after(3);
  ASSERT_TRUE(id) << display(id.error());
  EXPECT_EQ(*id, 7u);
  EXPECT_EQ(rt.structure().index().position_of(7), std::optional<std::size_t>(5));
  EXPECT_EQ(rt.structure().index().depths[5], 0);
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(7));
  EXPECT_EQ(rt.selection().editing_session()->caret(), 0u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);
  EXPECT_EQ(display(rt.insert_paragraph_after(99).error()), "block 99 is missing from index");
}

TEST(BlockEdits, RemoveBlockRefocusesAndRefusesSubtrees) {
  auto rt = tree_doc();
  const auto before = shape(rt);
  EXPECT_EQ(rt.remove_block_and_refocus(3), false);  // has children
  EXPECT_EQ(shape(rt), before);
  ASSERT_EQ(rt.remove_block_and_refocus(2), true);
  EXPECT_FALSE(rt.structure().index().position_of(2));
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(1));
  EXPECT_EQ(rt.selection().editing_session()->caret(), 5u);  // end of "Title"
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);
  EXPECT_EQ(display(rt.delete_block_local(42, 1, 0).error()), "missing block 42");
  EXPECT_EQ(display(rt.block_index_record(42).error()), "missing block 42 in index");
}

TEST(BlockEdits, SoleHeadingStaysAnEmptyTitle) {
  auto rt = build({rec(1, RichBlockKind::heading(1))}, {payload(1, RichBlockKind::heading(1), rich("Doc"))});
  ASSERT_EQ(rt.remove_block_and_refocus(1), true);
  EXPECT_EQ(rt.resident(1)->kind, RichBlockKind::heading(1));
  EXPECT_EQ(text(rt, 1), "");
}

TEST(BlockEdits, PayloadAndInsertionCommits) {
  auto rt = tree_doc();
  using K = core::TransactionKind;
  using O = core::TransactionOrigin;
  EXPECT_EQ(rt.set_block_content_local(2, K::Format, O::User, RichBlockKind::paragraph(), rich("Hello world")), false);
  EXPECT_EQ(rt.set_block_content_local(2, K::Format, O::User, RichBlockKind::heading(2), rich("Hello world")), true);
  EXPECT_EQ(display(rt.set_block_content_local(77, K::Format, O::User, RichBlockKind::paragraph(), rich("")).error()),
            "missing payload for block 77");
  BlockInsertionRequest two;
  two.records = {rec(8, RichBlockKind::paragraph()), rec(9, RichBlockKind::paragraph())};
  two.payloads = {payload(8, RichBlockKind::paragraph(), rich("x"))};
  EXPECT_EQ(display(rt.insert_blocks_local(two).error()), "block insertion carries 2 index records but 1 payloads");
  const auto before = shape(rt);
  BlockInsertionRequest dup;
  dup.records = {rec(6, RichBlockKind::paragraph())};
  dup.payloads = {payload(6, RichBlockKind::paragraph(), rich("x"), 0)};
  EXPECT_FALSE(rt.insert_blocks_local(dup));
  EXPECT_EQ(shape(rt), before);
}

TEST(BlockMoves, MovesNestAndRefuse) {
  auto rt = tree_doc();
  const auto before = shape(rt);
  EXPECT_EQ(rt.move_block_to_parent(3, 5, 0), false);  // under its own descendant
  EXPECT_EQ(rt.move_block_to_parent(6, 2, 0), false);  // a paragraph is no container
  EXPECT_EQ(rt.move_block_before(1, 2), false);         // already there
  EXPECT_EQ(shape(rt), before);
  ASSERT_EQ(rt.move_block_to_parent(6, 3, 0), true);
  EXPECT_EQ(rt.child_ids(3), (std::vector<BlockId>{6, 4}));
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);
  ASSERT_EQ(rt.move_block_before(1, 6), true);  // the next sibling but one... and further
  EXPECT_EQ(rt.child_ids(std::nullopt), (std::vector<BlockId>{2, 3, 1, 6}));
  ASSERT_EQ(rt.move_block_before(2, 5), true);  // a top-level block before a nested one
  EXPECT_EQ(rt.child_ids(4), (std::vector<BlockId>{2, 5}));
}

TEST(BlockMoves, IndentAndOutdentAvailability) {
  auto rt = tree_doc();
  ASSERT_TRUE(rt.place_edit_caret(4, 0));
  EXPECT_FALSE(rt.can_indent_focused());  // first child
  EXPECT_TRUE(rt.can_outdent_focused());
  ASSERT_TRUE(rt.place_edit_caret(6, 0));
  EXPECT_TRUE(rt.can_indent_focused());   // previous sibling is a list
  EXPECT_FALSE(rt.can_outdent_focused());
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  EXPECT_FALSE(rt.can_indent_focused());
}

TEST(MediaBlocks, InsertAfterLastBlockAndUndo) {
  auto rt = tree_doc();
  const auto before = shape(rt);
  core::ImagePayload image;
  image.source = "asset://1";
  core::AssetSnapshot asset;
  asset.asset_id = 11;
  auto ids = rt.insert_media_block(RichBlockKind(V::Image), image, asset, std::nullopt, core::TransactionKind::Paste);
  ASSERT_TRUE(ids) << display(ids.error());
  EXPECT_EQ(*ids, (std::pair<BlockId, BlockId>{7, 8}));
  EXPECT_EQ(rt.structure().index().ids.back(), 8u);
  EXPECT_EQ(rt.data().block_assets().at(7), std::set<std::uint64_t>{11});
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(8));
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);
  EXPECT_TRUE(!rt.data().block_assets().contains(7) || rt.data().block_assets().at(7).empty());
  EXPECT_EQ(display(rt.set_video_source(2, "a.mp4", "", std::nullopt, std::nullopt).error()),
            "video source can only be set on a video block");
  EXPECT_EQ(non_blank_text(std::string(" \t\u3000")), std::nullopt);
  EXPECT_EQ(non_blank_text(std::string(" x ")), std::optional<std::string>(" x "));
}

TEST(CommandState, TableQueriesAndAiTargets) {
  core::TablePayload table;
  core::append_empty_table_rows(table.rows, 3, 2);
  table.normalize_grid();
  auto rt = build({rec(1, RichBlockKind(V::Table)), rec(2, RichBlockKind(V::Code))},
                  {payload(1, RichBlockKind(V::Table), table), payload(2, RichBlockKind(V::Code), core::CodeBody{{}, "x"})});
  EXPECT_EQ(rt.table_dimensions(1), (std::optional<std::pair<std::uint64_t, std::uint64_t>>({3, 2})));
  EXPECT_TRUE(rt.table_axis_index_valid(1, TableAxis::Row, 2));
  EXPECT_FALSE(rt.table_axis_index_valid(1, TableAxis::Row, 3));
  EXPECT_TRUE(rt.table_axis_insert_valid(1, TableAxis::Row, 3));
  EXPECT_FALSE(rt.table_axis_insert_valid(1, TableAxis::Row, 4));
  EXPECT_TRUE(rt.table_range_valid(1, 0, 0, 2, 1));
  EXPECT_FALSE(rt.table_range_valid(1, 1, 1, 0, 1));
  EXPECT_FALSE(rt.table_dimensions(2));
  ASSERT_TRUE(rt.place_edit_caret(2, 0));
  EXPECT_FALSE(rt.focused_range_has_kind(2, 0, 1, RichBlockKind(V::Code)));
  EXPECT_EQ(display(rt.ai_target_versions({1, 9}).error()), "AI target block 9 is not loaded");
  EXPECT_TRUE(rt.has_block(1));
  EXPECT_FALSE(rt.is_heading_block(1));
}

// Markdown through the import converter, numbered above the document's ids.
MarkdownPasteDocument markdown(const std::string& md, std::uint64_t next_id = 100) {
  import_export::BlockCounter counter(next_id);
  auto blocks = import_export::convert_markdown_lines(md, 7, counter);
  MarkdownPasteDocument doc{blocks.root_ids, {}};
  for (auto& b : blocks.blocks) {
    NewBlock n = new_block_record(b.id, b.kind, b.payload);
    n.parent = b.parent;
    n.depth = b.depth;
    doc.blocks.push_back(std::move(n));
  }
  return doc;
}
PasteOutcome paste(DocumentRuntime& rt, const std::string& md) {
  return rt.paste_markdown(markdown(md), core::TransactionKind::Paste, core::TransactionOrigin::Import);
}

TEST(PasteMarkdown, ParagraphAtCaret) {
  auto rt = tree_doc();
  const auto before = shape(rt);
  ASSERT_TRUE(rt.place_edit_caret(2, 6));
  ASSERT_EQ(paste(rt, "abc"), true);
  EXPECT_EQ(text(rt, 2), "Hello abcworld");
  EXPECT_EQ(rt.selection().editing_session()->caret(), 14u);  // the end of the merged text
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);
}

TEST(PasteMarkdown, HeadingListAndCodeSplitTheTarget) {
  auto rt = build({rec(1, RichBlockKind::paragraph())}, {payload(1, RichBlockKind::paragraph(), rich("abcd"))});
  const auto before = shape(rt);
  ASSERT_TRUE(rt.place_edit_caret(1, 2));
  ASSERT_EQ(paste(rt, "# Title\nBody"), true);
  EXPECT_EQ(rt.resident(1)->kind, RichBlockKind::heading(1));
  EXPECT_EQ(text(rt, 1), "abTitle");
  EXPECT_EQ(text(rt, 101), "Bodycd");
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(101));
  EXPECT_EQ(rt.selection().editing_session()->caret(), 4u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);

  ASSERT_TRUE(rt.place_edit_caret(1, 4));
  ASSERT_EQ(paste(rt, "- a\n  - b\n```cpp\nint x;\n```"), true);
  EXPECT_EQ(rt.resident(1)->kind, RichBlockKind(V::BulletedList));
  EXPECT_EQ(text(rt, 1), "abcda");
  auto pos = rt.structure().index().position_of(101);
  ASSERT_TRUE(pos);
  EXPECT_EQ(rt.structure().index().parents[*pos], std::optional<BlockId>(1));  // nested items follow the target
  EXPECT_EQ(rt.resident(102)->payload, core::BlockPayload(core::CodeBody{"cpp", "int x;"}));
}

TEST(PasteMarkdown, TableAfterTextFollowsAsSibling) {
  auto rt = build({rec(1, RichBlockKind::paragraph())}, {payload(1, RichBlockKind::paragraph(), rich("xy"))});
  ASSERT_TRUE(rt.place_edit_caret(1, 1));
  ASSERT_EQ(paste(rt, "| a | b |\n|---|---|\n| 1 | 2 |"), true);
  EXPECT_EQ(text(rt, 1), "x");
  ASSERT_EQ(rt.structure().index().len(), 3u);
  EXPECT_TRUE(rt.resident(100)->kind.is(V::Table));
  EXPECT_EQ(text(rt, 101), "y");  // the suffix in a trailing paragraph
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(101));
}

TEST(PasteMarkdown, RefusalsChangeNothing) {
  core::ImagePayload image;
  auto rt = build({rec(1, RichBlockKind(V::Image)), rec(2, RichBlockKind(V::Embed))},
                  {payload(1, RichBlockKind(V::Image), image), payload(2, RichBlockKind(V::Embed), core::EmbedPayload{})});
  EXPECT_EQ(display(rt.paste_markdown({}, core::TransactionKind::Paste, core::TransactionOrigin::Import).error()),
            "missing focused block");
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  EXPECT_EQ(paste(rt, "a"), false);
  ASSERT_TRUE(rt.place_edit_caret(2, 0));
  EXPECT_EQ(display(paste(rt, "a").error()), "markdown paste target is not an editable text payload");
  EXPECT_TRUE(rt.history().undo().undo_entries.empty());
}

TEST(PasteMarkdown, OverCrossBlockSelectionAndUndo) {
  auto rt = tree_doc();
  const auto before = shape(rt);
  ASSERT_TRUE(rt.place_edit_caret(2, 0));
  rt.selection().set_document_selection(
      core::DocumentSelection{{2, 5, core::TextAffinity::Downstream}, {4, 1, core::TextAffinity::Downstream}});
  ASSERT_EQ(paste(rt, "X"), true);
  EXPECT_EQ(text(rt, 2), "HelloX");
  // 3 and 4 are gone; 5 (below the end block) comes back as a sibling of 2.
  EXPECT_EQ(rt.child_ids(std::nullopt), (std::vector<BlockId>{1, 2, 5, 6}));
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(shape(rt), before);
}

TEST(SelectionReplace, HelpersSnapAndSpans) {
  EXPECT_EQ(snap_range_to_char_boundaries("a\xc3\xa9", 2, 3), (std::pair<std::uint64_t, std::uint64_t>{1, 3}));
  EXPECT_EQ(paste_target_spans(core::CodeBody{{}, "x"})->front().text, "x");
  auto rt = tree_doc();
  EXPECT_EQ(rt.subtree_end(5), 6u);
  EXPECT_EQ(rt.subtree_end(2), 5u);
  auto plan = rt.build_selection_replacement({{4, 0, {}}, {2, 1, {}}});
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->backwards);
  EXPECT_EQ(plan->removed_records.size(), 3u);
  EXPECT_EQ(display(rt.build_selection_replacement({{2, 0, {}}, {2, 1, {}}}).error()),
            "cross-block replacement requires distinct ordered blocks");
  EXPECT_EQ(display(rt.build_selection_replacement({{2, 0, {}}, {99, 1, {}}}).error()), "UnknownBlock(99)");
}

}  // namespace
}  // namespace tovrel::runtime
