// Clipboard paste: rich text, whole blocks, tables into cells, the clipboard
// checks that refuse outside content, and in-place block replacement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/trace.h"
#include "tovrel/core/debug_render.h"
#include "tovrel/runtime/runtime_testing.h"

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
  EXPECT_EQ(rt.selection().editing_session()->caret(), 12u);  // bytes, not characters
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.resident(1)->payload, rich("Hello"));
  EXPECT_EQ(rt.paste_clipboard_selection(core::InlineSelection{}), false);
}

TEST(PasteClipboard, UnsafeContentIsRefusedBeforeAnythingChanges) {
  auto rt = two_paragraphs();
  ASSERT_TRUE(rt.place_edit_caret(1, 5));
  const auto before = rt.resident(1)->payload;
  core::InlineSelection bad{{{"x", {core::InlineMark::link("javascript:alert(1)")}}}};
  EXPECT_EQ(display(rt.paste_clipboard_selection(bad).error()), "clipboard content was refused by the paste checks");
  core::DocumentLinkSelection link{"Doc", "data:text/html,x"};
  EXPECT_FALSE(rt.paste_clipboard_selection(link));
  EXPECT_EQ(rt.resident(1)->payload, before);
  EXPECT_TRUE(rt.history().undo().undo_entries.empty());
}

TEST(PasteClipboard, BlocksGetFreshIdsAfterTheAnchor) {
  auto rt = two_paragraphs();
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  core::BlocksSelection blocks{{{50, std::nullopt, 3, RichBlockKind(V::Toggle), rich("t")},
                                {51, 50, 4, RichBlockKind::paragraph(), rich("inner")}}};
  ASSERT_EQ(rt.paste_clipboard_selection(blocks), true);
  EXPECT_EQ(rt.structure().index().ids, (std::vector<BlockId>{1, 3, 4, 2}));
  EXPECT_EQ(rt.structure().index().parents[2], std::optional<BlockId>(3));
  EXPECT_EQ(rt.structure().index().depths[2], 1);
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(3));
  EXPECT_EQ(rt.selection().editing_session()->caret(), 1u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.structure().index().ids, (std::vector<BlockId>{1, 2}));
}

TEST(PasteClipboard, TableIntoCellsGrowsAndUnmerges) {
  auto table = grid({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  table.rows[0].cells[0].merge = core::TableCellMerge::origin(2, 2);
  table.rows[0].cells[1].merge = core::TableCellMerge::covered(0, 0);
  table.rows[1].cells[0].merge = core::TableCellMerge::covered(0, 0);
  table.rows[1].cells[1].merge = core::TableCellMerge::covered(0, 0);
  auto rt = build({rec(1, RichBlockKind(V::Table))}, {payload(1, RichBlockKind(V::Table), table)});
  const auto before = *rt.data().table_runtimes().at(1)->payload;
  rt.selection().set_table_cell_focus(TableCellFocus{1, 1, 1});
  ASSERT_EQ(rt.paste_clipboard_selection(core::TableSelection{grid({{"1", "2"}, {"3", "4"}})}), true);
  const auto& after = *rt.data().table_runtimes().at(1)->payload;
  EXPECT_EQ(after.rows.size(), 3u);
  EXPECT_EQ(after.rows[0].cells[0].merge, core::TableCellMerge::unmerged());  // the cut merge is dissolved
  EXPECT_EQ(core::TablePayload::cell_plain_text(after.rows, 2, 2), std::optional<std::string>("4"));

  rt.selection().set_table_cell_focus(TableCellFocus{1, 2, 2});
  ASSERT_EQ(rt.paste_clipboard_selection(core::TableSelection{grid({{"x", "y"}, {"z", "w"}})}), true);
  const auto& grown = *rt.data().table_runtimes().at(1)->payload;
  EXPECT_EQ(grown.rows.size(), 4u);
  EXPECT_EQ(grown.column_count(), 4u);
  EXPECT_EQ(core::TablePayload::cell_plain_text(grown.rows, 3, 3), std::optional<std::string>("w"));
  EXPECT_EQ(rt.selection().table_cell_focus()->row, 2u);
  ASSERT_TRUE(rt.undo());
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(*rt.data().table_runtimes().at(1)->payload, before);

  rt.selection().set_table_cell_focus(TableCellFocus{1, 2, 0});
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
  EXPECT_EQ(rt.structure().index().kind_tags[0], 2);
  EXPECT_EQ(rt.selection().editing_session()->caret(), 6u);
  ASSERT_TRUE(rt.replace_block_in_place(1, RichBlockKind(V::Table), rich("abc"), false));
  EXPECT_TRUE(rt.resident(1)->payload.get_if<core::TablePayload>());
  EXPECT_EQ(rt.resident(1)->content_version, version + 1);
  EXPECT_TRUE(rt.history().undo().undo_entries.empty());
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
  ASSERT_EQ(rt.structure().index().len(), 2u);
  const BlockId added = rt.structure().index().ids[1];
  EXPECT_EQ(rt.resident(added)->payload.plain_text(), "YZcd");
  EXPECT_EQ(rt.selection().focused_block(), std::optional<BlockId>(added));
  EXPECT_EQ(rt.selection().editing_session()->caret(), 2u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.resident(1)->payload, rich("abcd"));
  EXPECT_EQ(rt.structure().index().len(), 1u);
}

}  // namespace
}  // namespace tovrel::runtime

namespace tovrel::runtime {
namespace {

// The same anonymous namespace as above: fixtures and `V` are in scope.
using core::InlineMark;
using core::InlineSpan;
using core::SurfaceId;
using Spans = std::vector<InlineSpan>;
using Range = std::pair<std::uint64_t, std::uint64_t>;

// 1 paragraph "Hello", 2 paragraph "end", 3 image captioned "Sky", 4 collection
// titled "Tasks", 5 a 2 × 2 table whose first cell reads "abcdefg", 6 a video.
DocumentRuntime every_surface() {
  core::ImagePayload image;
  image.source = "a.png";
  image.caption = {{"Sky", {}}};
  core::VideoPayload video;
  video.source = "v.mp4";
  video.caption = {{"clip", {}}};
  core::TablePayload table;
  table.rows.resize(2);
  for (auto& row : table.rows) row.cells.resize(2);
  table.rows[0].cells[0].spans = {{"abcdefg", {}}};
  table.rows[1].cells[1].spans = {{"z", {InlineMark::bold()}}};
  table.normalize_grid();
  const auto p = RichBlockKind::paragraph();
  return build({rec(1, p), rec(2, p), rec(3, RichBlockKind(V::Image)), rec(4, RichBlockKind(V::Database)),
                rec(5, RichBlockKind(V::Table)), rec(6, RichBlockKind(V::Video))},
               {payload(1, p, rich("Hello")), payload(2, p, rich("end")), payload(3, RichBlockKind(V::Image), image),
                payload(4, RichBlockKind(V::Database), default_collection_payload(4, "Tasks")),
                payload(5, RichBlockKind(V::Table), table), payload(6, RichBlockKind(V::Video), video)});
}

using Prepare = std::function<void(DocumentRuntime&)>;
Prepare edit_block(BlockId id, std::uint64_t caret) {
  return [=](DocumentRuntime& rt) { ASSERT_TRUE(rt.place_edit_caret(id, caret)); };
}
// An auxiliary surface of `id` edited with `range` selected.
Prepare edit_surface(BlockId id, SurfaceId surface, Range range) {
  return [=](DocumentRuntime& rt) {
    ASSERT_TRUE(rt.place_edit_caret(id, 0));
    edit_session(rt, [&](EditingSession& s) {
      s.surface = surface;
      s.range_start = range.first;
      s.range_end = range.second;
      s.set_caret(range.second);
    });
  };
}
Prepare edit_cell(std::uint64_t row, std::uint64_t column, Range range) {
  return [=](DocumentRuntime& rt) {
    ASSERT_TRUE(rt.place_edit_caret(5, 0));
    edit_session(rt, [&](EditingSession& s) { s.surface = SurfaceId::table_cell(5, row, column); });
    rt.selection().set_table_cell_focus(TableCellFocus{5, row, column, range.second, {range.second, range.second}, 0});
    rt.selection().set_table_cell_text_selection(range);
    edit_session(rt, [&](EditingSession& s) {
      s.range_start = range.first;
      s.range_end = range.second;
    });
  };
}

core::ClipboardBlockFragment fragment(BlockId source, Spans spans) {
  return {source, std::nullopt, 0, RichBlockKind::paragraph(), std::move(spans)};
}
core::ClipboardBlock block(BlockId source, std::string text) {
  return {source, std::nullopt, 0, RichBlockKind::paragraph(), rich(std::move(text))};
}

TEST(PasteSurfaces, EveryTextSurfaceTakesThePasteAndUndoRestoresIt) {
  const InlineMark bold = InlineMark::bold(), italic = InlineMark::italic();
  struct Case {
    const char* name;
    Prepare setup;
    SurfaceId surface;
    core::ClipboardSelection selection;
    Spans expected;
    std::uint64_t caret;
  };
  const std::vector<Case> cases = {
      {"block: plain text at the caret", edit_block(1, 5), SurfaceId::block(1), core::InlineSelection{{{" world", {}}}},
       {{"Hello world", {}}}, 11},
      {"block: marks kept", edit_block(1, 2), SurfaceId::block(1), core::InlineSelection{{{"!", {bold}}}},
       {{"He", {}}, {"!", {bold}}, {"llo", {}}}, 3},
      {"block: document link", edit_block(1, 0), SurfaceId::block(1), core::DocumentLinkSelection{"Doc", "tovrel://document/9"},
       {{"Doc", {InlineMark::document_link("tovrel://document/9")}}, {"Hello", {}}}, 3},
      {"cell: range 2..5 replaced, caret after the 4 bytes", edit_cell(0, 0, {2, 5}), SurfaceId::table_cell(5, 0, 0),
       core::InlineSelection{{{"WXYZ", {}}}}, {{"abWXYZfg", {}}}, 6},
      {"cell: marks kept next to marked text", edit_cell(1, 1, {1, 1}), SurfaceId::table_cell(5, 1, 1),
       core::InlineSelection{{{"y", {italic}}}}, {{"z", {bold}}, {"y", {italic}}}, 2},
      {"cell: fragments joined by a line feed", edit_cell(0, 1, {0, 0}), SurfaceId::table_cell(5, 0, 1),
       core::TextFragmentsSelection{{fragment(10, {{"one", {bold}}}), fragment(11, {{"two", {}}})}},
       {{"one", {bold}}, {"\ntwo", {}}}, 7},
      {"caption: marked run at the caret", edit_surface(3, SurfaceId::image_caption(3), {3, 3}),
       SurfaceId::image_caption(3), core::InlineSelection{{{" blue", {italic}}}}, {{"Sky", {}}, {" blue", {italic}}}, 8},
      {"caption: fragments over the selection keep their line feed", edit_surface(3, SurfaceId::image_caption(3), {0, 3}),
       SurfaceId::image_caption(3), core::TextFragmentsSelection{{fragment(10, {{"one", {}}}), fragment(11, {{"two", {}}})}},
       {{"one\ntwo", {}}}, 7},
      {"caption: a table as its plain text", edit_surface(3, SurfaceId::image_caption(3), {3, 3}),
       SurfaceId::image_caption(3), core::TableSelection{[] {
         core::TablePayload t;
         t.rows.resize(1);
         t.rows[0].cells.resize(1);
         t.rows[0].cells[0].spans = {{"!", {}}};
         t.normalize_grid();
         return t;
       }()},
       {{"Sky!", {}}}, 4},
      {"title: line breaks become blanks", edit_surface(4, SurfaceId::collection_title(4), {5, 5}),
       SurfaceId::collection_title(4), core::InlineSelection{{{"a\r\nb", {bold}}, {"\nc", {}}}},
       {{"Tasks", {}}, {"a  b", {bold}}, {" c", {}}}, 11},
      {"title: blocks over the selection as one line", edit_surface(4, SurfaceId::collection_title(4), {0, 5}),
       SurfaceId::collection_title(4), core::BlocksSelection{{block(20, "x"), block(21, "y")}}, {{"x y", {}}}, 3},
  };
  for (const auto& c : cases) {
    auto rt = every_surface();
    c.setup(rt);
    const auto before = rt.resident(c.surface.block_id)->payload;
    const auto other = rt.resident(2)->payload;
    const auto history = rt.history().undo().undo_entries.size();
    ASSERT_EQ(rt.paste_clipboard_selection(c.selection), true) << c.name;
    EXPECT_EQ(rt.resolve_text_target(c.surface)->spans, c.expected) << c.name;
    EXPECT_EQ(rt.selection().editing_session()->caret(), c.caret) << c.name;
    EXPECT_EQ(rt.selection().editing_session()->range_start, c.caret) << c.name;
    EXPECT_EQ(rt.selection().editing_session()->range_end, c.caret) << c.name;
    EXPECT_EQ(rt.selection().editing_session()->surface, c.surface) << c.name;
    EXPECT_EQ(rt.editing_surface(), c.surface) << c.name << ": the surface stays current after its own edit";
    EXPECT_EQ(rt.history().undo().undo_entries.size(), history + 1) << c.name << ": one transaction";
    const auto& t = rt.history().journal_outbox().back();
    EXPECT_EQ(t.kind, core::TransactionKind::Paste) << c.name;
    if (c.surface.kind == SurfaceId::Kind::Block) {
      const core::TextPosition caret{c.surface.block_id, c.caret, core::TextAffinity::Downstream};
      EXPECT_EQ(t.after_selection, (core::DocumentSelection{caret, caret})) << c.name;
    } else {
      EXPECT_FALSE(t.before_selection || t.after_selection) << c.name << ": surfaces carry no selection";
    }
    if (c.surface.kind == SurfaceId::Kind::TableCell) {
      EXPECT_EQ(rt.selection().table_cell_focus()->caret_offset, c.caret) << c.name;
      EXPECT_EQ(rt.selection().table_cell_text_selection(), (Range{c.caret, c.caret})) << c.name;
    }
    ASSERT_TRUE(rt.undo()) << c.name;
    EXPECT_EQ(rt.resident(c.surface.block_id)->payload, before)
        << c.name << ": undo restores the block exactly\n"
        << platform::base::debug(rt.resident(c.surface.block_id)->payload) << "\n" << platform::base::debug(before);
    EXPECT_EQ(rt.resident(2)->payload, other) << c.name;
    ASSERT_TRUE(rt.redo()) << c.name;
    EXPECT_EQ(rt.resolve_text_target(c.surface)->spans, c.expected) << c.name << ": redo";
  }
}

TEST(PasteSurfaces, InapplicablePastesChangeNothing) {
  struct Case {
    const char* name;
    Prepare setup;
    core::ClipboardSelection selection;
  };
  const std::vector<Case> cases = {
      {"nothing focused", [](DocumentRuntime&) {}, core::InlineSelection{{{"x", {}}}}},
      {"empty run list into a block", edit_block(1, 2), core::InlineSelection{}},
      {"same text over the selection", edit_surface(1, SurfaceId::block(1), {1, 3}),
       core::InlineSelection{{{"el", {}}}}},
      {"empty run list into a caption", edit_surface(3, SurfaceId::image_caption(3), {0, 0}), core::InlineSelection{}},
      {"same text into a cell", edit_cell(0, 0, {0, 3}), core::InlineSelection{{{"abc", {}}}}},
      {"a code block takes no rich text", [](DocumentRuntime& rt) {
         ASSERT_TRUE(rt.place_edit_caret(2, 0));
         edit_session(rt, [&](EditingSession& s) { s.surface = SurfaceId::ephemeral(2, 1); });
       }, core::InlineSelection{{{"x", {}}}}},
  };
  for (const auto& c : cases) {
    auto rt = every_surface();
    c.setup(rt);
    const auto snapshot = rt.resident_payload_snapshot();
    EXPECT_EQ(rt.paste_clipboard_selection(c.selection), false) << c.name;
    EXPECT_EQ(rt.resident_payload_snapshot(), snapshot) << c.name;
    EXPECT_TRUE(rt.history().undo().undo_entries.empty()) << c.name;
    EXPECT_TRUE(rt.history().journal_outbox().empty()) << c.name;
  }
}

TEST(PasteSurfaces, ErrorsNameTheSurfaceAndChangeNothing) {
  struct Case {
    const char* name;
    Prepare setup;
    core::ClipboardSelection selection;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"edit target is not the focused block", [](DocumentRuntime& rt) {
         ASSERT_TRUE(rt.place_edit_caret(1, 0));
         edit_session(rt, [&](EditingSession& s) { s.surface = SurfaceId::block(2); });
       }, core::InlineSelection{{{"x", {}}}}, "focused rich text target mismatch: focused=1 edit=2"},
      {"cell outside the table", edit_cell(9, 0, {0, 0}), core::InlineSelection{{{"x", {}}}},
       "missing table text surface TableCell { block_id: 5, row: 9, column: 0 }"},
      {"a video caption is not a span surface", edit_surface(6, SurfaceId::image_caption(6), {0, 0}),
       core::InlineSelection{{{"x", {}}}}, "missing text surface ImageCaption { block_id: 6 }"},
      {"unsafe link into a caption", edit_surface(3, SurfaceId::image_caption(3), {0, 0}),
       core::InlineSelection{{{"x", {InlineMark::link("javascript:alert(1)")}}}},
       "clipboard content was refused by the paste checks"},
      {"unsafe document link into a title", edit_surface(4, SurfaceId::collection_title(4), {0, 0}),
       core::DocumentLinkSelection{"Doc", "data:text/html,x"}, "clipboard content was refused by the paste checks"},
  };
  for (const auto& c : cases) {
    auto rt = every_surface();
    c.setup(rt);
    const auto snapshot = rt.resident_payload_snapshot();
    auto out = rt.paste_clipboard_selection(c.selection);
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(display(out.error()), c.error) << c.name;
    EXPECT_EQ(rt.resident_payload_snapshot(), snapshot) << c.name;
    EXPECT_TRUE(rt.history().undo().undo_entries.empty()) << c.name;
  }
}

TEST(PasteSurfaces, UndoRestoresSurfacesHeldOutsideNormalForm) {
  // An empty caption stored as no span at all, and a covered cell whose merge
  // origin keeps two unmarked runs apart: the span replacement would write both
  // back in normal form, undo must not.
  core::ImagePayload image;
  image.source = "a.png";
  core::TablePayload table;
  table.rows.resize(1);
  table.rows[0].cells.resize(2);
  table.rows[0].cells[0].spans = {{"ab", {}}, {"cd", {}}};
  table.rows[0].cells[0].merge = core::TableCellMerge::origin(1, 2);
  table.rows[0].cells[1].merge = core::TableCellMerge::covered(0, 0);
  auto rt = build({rec(1, RichBlockKind(V::Image)), rec(2, RichBlockKind(V::Table))},
                  {payload(1, RichBlockKind(V::Image), image), payload(2, RichBlockKind(V::Table), table)});
  struct Case {
    const char* name;
    BlockId block;
    SurfaceId surface;
    Prepare prepare;
    Spans expected;
  };
  const std::vector<Case> cases = {
      {"empty caption", 1, SurfaceId::image_caption(1), edit_surface(1, SurfaceId::image_caption(1), {0, 0}),
       {{"new", {InlineMark::bold()}}}},
      {"covered cell edits its origin", 2, SurfaceId::table_cell(2, 0, 1),
       [](DocumentRuntime& d) {
         ASSERT_TRUE(d.place_edit_caret(2, 0));
         edit_session(d, [&](EditingSession& s) { s.surface = SurfaceId::table_cell(2, 0, 1); });
         d.selection().set_table_cell_focus(TableCellFocus{2, 0, 1, 4, {4, 4}, 0});
       },
       {{"abcd", {}}, {"new", {InlineMark::bold()}}}},
  };
  for (const auto& c : cases) {
    c.prepare(rt);
    const auto before = rt.resident(c.block)->payload;
    ASSERT_EQ(rt.paste_clipboard_selection(core::InlineSelection{{{"new", {InlineMark::bold()}}}}), true) << c.name;
    EXPECT_EQ(rt.resolve_text_target(c.surface)->spans, c.expected) << c.name;
    ASSERT_TRUE(rt.undo()) << c.name;
    EXPECT_EQ(rt.resident(c.block)->payload, before) << c.name;
    ASSERT_TRUE(rt.redo()) << c.name;
    EXPECT_EQ(rt.resolve_text_target(c.surface)->spans, c.expected) << c.name;
    ASSERT_TRUE(rt.undo()) << c.name;
    EXPECT_EQ(rt.resident(c.block)->payload, before) << c.name;
  }
}

TEST(PasteSurfaces, BlockPasteTracesItsEndWhenTheInputTraceIsOn) {
  for (const char* value : {"1", "on"}) {
    ::setenv("TOVREL_TRACE_INPUT", value, 1);
    platform::base::reset_trace_cache_for_tests();
    auto rt = every_surface();
    edit_block(1, 5)(rt);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(rt.paste_clipboard_selection(core::InlineSelection{{{" world", {}}}}), true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line =
        "[tovrel][input][runtime][replace_focused_range_with_rich_text_spans.end] block=1 caret_after=Some(11) "
        "content_version=2 text_len=11\n";
    if (std::string(value) == "1") EXPECT_THAT(err, ::testing::HasSubstr(line));
    else EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("[tovrel][input]"))) << "not an accepted spelling";
  }
  ::unsetenv("TOVREL_TRACE_INPUT");
  platform::base::reset_trace_cache_for_tests();
}

TEST(PasteSurfaces, TablePasteKeepsTheCellFocusAtItsStart) {
  auto rt = every_surface();
  edit_cell(0, 0, {2, 5})(rt);
  const auto before = rt.resident(5)->payload;
  edit_session(rt, [&](EditingSession& s) { s.selection_generation = 4; });
  core::TablePayload copied;
  copied.rows.resize(1);
  copied.rows[0].cells.resize(2);
  copied.rows[0].cells[0].spans = {{"p", {}}};
  copied.rows[0].cells[1].spans = {{"q", {}}};
  copied.normalize_grid();
  ASSERT_EQ(rt.paste_clipboard_selection(core::TableSelection{copied}), true);
  EXPECT_EQ(rt.table_cell_text(5, 0, 1), std::optional<std::string>("q"));
  EXPECT_EQ(rt.selection().editing_session()->surface, SurfaceId::table_cell(5, 0, 0));
  EXPECT_EQ(rt.selection().editing_session()->caret(), 0u);
  EXPECT_EQ(rt.selection().editing_session()->selection_generation, 5u) << "the collapsed range moved";
  EXPECT_EQ(rt.selection().table_cell_focus()->caret_offset, 0u);
  ASSERT_TRUE(rt.undo());
  EXPECT_EQ(rt.resident(5)->payload, before);
}

}  // namespace
}  // namespace tovrel::runtime
