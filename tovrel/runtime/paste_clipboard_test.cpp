// Clipboard paste: rich text, whole blocks, tables into cells, the clipboard
// checks that refuse outside content, and in-place block replacement.
#include <gtest/gtest.h>

#include "tovrel/runtime/runtime_test_fixtures.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = core::RichBlockKind::Variant;

core::TablePayload grid(std::vector<std::vector<std::string>> rows) {
  core::TablePayload t;
  for (auto& r : rows) {
    core::TableRowPayload row;
    for (auto& c : r) {
      core::TableCellPayload cell;
      if (!c.empty()) cell.spans = {{c, {}}};
      row.cells.push_back(cell);
    }
    t.rows.push_back(row);
  }
  t.normalize_grid();
  return t;
}

DocumentRuntime two_paragraphs() {
  return build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::paragraph())},
               {payload(1, RichBlockKind::paragraph(), rich("Hello")), payload(2, RichBlockKind::paragraph(), rich("end"))});
}

TEST(PasteClipboard, RichTextAtCaretAndUndo) {
  auto rt = two_paragraphs();
  ASSERT_TRUE(rt.place_edit_caret(1, 5));
  core::InlineSelection inl{{{" big", {core::InlineMark::bold()}}, {"\xe4\xb8\x96", {}}}};
  ASSERT_EQ(rt.paste_clipboard_selection(inl), true);
  const auto* r = rt.resident(1)->payload.get_if<core::RichTextBody>();
  ASSERT_EQ(r->spans.size(), 3u);
  EXPECT_EQ(r->spans[1].text, " big");
  EXPECT_EQ(rt.editing_session->caret(), 12u);  // bytes, not characters
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.resident(1)->payload, rich("Hello"));
  EXPECT_EQ(rt.paste_clipboard_selection(core::InlineSelection{}), false);
}

TEST(PasteClipboard, UnsafeContentIsRefusedBeforeAnythingChanges) {
  auto rt = two_paragraphs();
  ASSERT_TRUE(rt.place_edit_caret(1, 5));
  const auto before = rt.resident(1)->payload;
  core::InlineSelection bad{{{"x", {core::InlineMark::link("javascript:alert(1)")}}}};
  EXPECT_EQ(rt.paste_clipboard_selection(bad).error(), "clipboard content was refused by the paste checks");
  core::DocumentLinkSelection link{"Doc", "data:text/html,x"};
  EXPECT_FALSE(rt.paste_clipboard_selection(link));
  EXPECT_EQ(rt.resident(1)->payload, before);
  EXPECT_TRUE(rt.undo_history.undo_entries.empty());
}

TEST(PasteClipboard, BlocksGetFreshIdsAfterTheAnchor) {
  auto rt = two_paragraphs();
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  core::BlocksSelection blocks{{{50, std::nullopt, 3, RichBlockKind(V::Toggle), rich("t")},
                                {51, 50, 4, RichBlockKind::paragraph(), rich("inner")}}};
  ASSERT_EQ(rt.paste_clipboard_selection(blocks), true);
  EXPECT_EQ(rt.structure_index.ids, (std::vector<BlockId>{1, 3, 4, 2}));
  EXPECT_EQ(rt.structure_index.parents[2], std::optional<BlockId>(3));
  EXPECT_EQ(rt.structure_index.depths[2], 1);
  EXPECT_EQ(rt.focused_block, std::optional<BlockId>(3));
  EXPECT_EQ(rt.editing_session->caret(), 1u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.structure_index.ids, (std::vector<BlockId>{1, 2}));
}

TEST(PasteClipboard, TableIntoCellsGrowsAndUnmerges) {
  auto table = grid({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  table.rows[0].cells[0].merge = core::TableCellMerge::origin(2, 2);
  table.rows[0].cells[1].merge = core::TableCellMerge::covered(0, 0);
  table.rows[1].cells[0].merge = core::TableCellMerge::covered(0, 0);
  table.rows[1].cells[1].merge = core::TableCellMerge::covered(0, 0);
  auto rt = build({rec(1, RichBlockKind(V::Table))}, {payload(1, RichBlockKind(V::Table), table)});
  const auto before = *rt.table_runtimes.at(1)->payload;
  rt.table_cell_focus = TableCellFocus{1, 1, 1};
  ASSERT_EQ(rt.paste_clipboard_selection(core::TableSelection{grid({{"1", "2"}, {"3", "4"}})}), true);
  const auto& after = *rt.table_runtimes.at(1)->payload;
  EXPECT_EQ(after.rows.size(), 3u);
  EXPECT_EQ(after.rows[0].cells[0].merge, core::TableCellMerge::unmerged());  // the cut merge is dissolved
  EXPECT_EQ(core::TablePayload::cell_plain_text(after.rows, 2, 2), std::optional<std::string>("4"));

  rt.table_cell_focus = TableCellFocus{1, 2, 2};
  ASSERT_EQ(rt.paste_clipboard_selection(core::TableSelection{grid({{"x", "y"}, {"z", "w"}})}), true);
  const auto& grown = *rt.table_runtimes.at(1)->payload;
  EXPECT_EQ(grown.rows.size(), 4u);
  EXPECT_EQ(grown.column_count(), 4u);
  EXPECT_EQ(core::TablePayload::cell_plain_text(grown.rows, 3, 3), std::optional<std::string>("w"));
  EXPECT_EQ(rt.table_cell_focus->row, 2u);
  ASSERT_TRUE(rt.undo());
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(*rt.table_runtimes.at(1)->payload, before);

  rt.table_cell_focus = TableCellFocus{1, 2, 0};
  EXPECT_EQ(rt.paste_clipboard_selection(core::TableSelection{grid({{"g", "h", "i"}})}), false)
      << "pasting an identical block changes nothing";
}

TEST(ReplaceInPlace, ShortcutKindChangeKeepsPlaceAndMovesCaret) {
  auto rt = two_paragraphs();
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  const std::uint64_t version = rt.resident(1)->content_version;
  ASSERT_TRUE(rt.replace_block_in_place(1, RichBlockKind::heading(1), rich("Hell\xc3\xa9"), true));
  EXPECT_EQ(rt.resident(1)->kind, RichBlockKind::heading(1));
  EXPECT_EQ(rt.resident(1)->content_version, version + 1);
  EXPECT_EQ(rt.structure_index.kind_tags[0], 2);
  EXPECT_EQ(rt.editing_session->caret(), 6u);
  ASSERT_TRUE(rt.replace_block_in_place(1, RichBlockKind(V::Table), rich("abc"), false));
  EXPECT_TRUE(rt.resident(1)->payload.get_if<core::TablePayload>());
  EXPECT_EQ(rt.resident(1)->content_version, version + 1);
  EXPECT_TRUE(rt.undo_history.undo_entries.empty());
}

}  // namespace
}  // namespace tovrel::runtime

namespace tovrel::runtime {
namespace {

TEST(PasteClipboard, TextFragmentsSplitTheFocusedBlock) {
  using namespace test_fixtures;
  auto rt = build({rec(1, RichBlockKind::paragraph())}, {payload(1, RichBlockKind::paragraph(), rich("abcd"))});
  ASSERT_TRUE(rt.place_edit_caret(1, 2));
  core::ClipboardBlockFragment a{10, std::nullopt, 0, RichBlockKind::heading(2), {{"X", {}}}};
  core::ClipboardBlockFragment b{11, std::nullopt, 0, RichBlockKind(core::RichBlockKind::Variant::Quote), {{"YZ", {}}}};
  ASSERT_EQ(rt.paste_clipboard_selection(core::TextFragmentsSelection{{a, b}}), true);
  EXPECT_EQ(rt.resident(1)->kind, RichBlockKind::paragraph());  // a partial range keeps the kind
  EXPECT_EQ(rt.resident(1)->payload.plain_text(), "abX");
  ASSERT_EQ(rt.structure_index.len(), 2u);
  const BlockId added = rt.structure_index.ids[1];
  EXPECT_EQ(rt.resident(added)->payload.plain_text(), "YZcd");
  EXPECT_EQ(rt.focused_block, std::optional<BlockId>(added));
  EXPECT_EQ(rt.editing_session->caret(), 2u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.resident(1)->payload, rich("abcd"));
  EXPECT_EQ(rt.structure_index.len(), 1u);
}

}  // namespace
}  // namespace tovrel::runtime
