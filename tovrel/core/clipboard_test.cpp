#include "tovrel/core/clipboard_envelope.h"

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

using Err = ClipboardEnvelopeError;

InlineSpan text(std::string t) { return {std::move(t), {}}; }
InlineSpan linked(std::string t, std::string href) { return {std::move(t), {InlineMark::link(std::move(href))}}; }

ClipboardBlock block(std::uint64_t id, std::optional<std::uint64_t> parent, std::uint16_t depth, RichBlockKind kind,
                     BlockPayload payload) {
  return {id, parent, depth, std::move(kind), std::move(payload)};
}

ClipboardBlockFragment fragment(std::uint64_t id, FragmentBoundary b, std::string t,
                                RichBlockKind kind = RichBlockKind::paragraph()) {
  return {id, std::nullopt, 0, std::move(kind), {text(std::move(t))}, b, true, true};
}

TablePayload grid(std::size_t rows, std::size_t cols) {
  TablePayload t;
  t.rows.resize(rows);
  for (auto& r : t.rows) r.cells.resize(cols);
  return t;
}

TEST(ClipboardPlainText, ByVariant) {
  EXPECT_EQ(ClipboardSelection(InlineSelection{{text("ab"), text("c")}}).plain_text(), "abc");
  EXPECT_EQ(ClipboardSelection(DocumentLinkSelection{"label", "tovrel://document/7"}).plain_text(), "tovrel://document/7");
  EXPECT_EQ(ClipboardSelection(TextFragmentsSelection{{fragment(1, FragmentBoundary::StartPartial, "x"),
                                                        {2, std::nullopt, 0, RichBlockKind::paragraph(), {}, FragmentBoundary::Full, true, true},
                                                        fragment(3, FragmentBoundary::EndPartial, "y")}})
                .plain_text(),
            "x\n\ny");
  auto t = grid(2, 2);
  t.rows[0].cells[0].spans = {text("a")};
  t.rows[0].cells[1].spans = {text("b")};
  t.rows[1].cells[0].spans = {text("c")};
  t.rows[1].cells[1].spans = {text("d")};
  EXPECT_EQ(ClipboardSelection(TableSelection{t}).plain_text(), "a\tb\nc\td");
}

TEST(ClipboardLinkSafety, Table) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"   ", true},
      {"https://example.com/a?b#c", true},
      {"http://x", true},
      {"mailto:a@b.c", true},
      {"tovrel://document/7/block/3", true},
      {"brelo://doc/n/c/block/1", true},
      {"  JaVaScRiPt:alert(1)", false},
      {"java\tscript:alert(1)", false},
      {"java\r\nscript:alert(1)", false},
      {"DATA:TEXT/HTML,<b>", false},
      {"https://x/a/../b", false},
      {"https://x/..\\x", false},
      {"https://x\0y", true},  // as a C string it ends at the NUL: "https://x"
      {"file:///etc/passwd", false},
      {"vbscript:x", false},
      {"./a", false},
      {"a/..b", false},
  };
  for (const auto& [target, safe] : cases) EXPECT_EQ(is_safe_link_target(target), safe) << target;
  EXPECT_FALSE(is_safe_link_target(std::string("https://x\0y", 11)));

  const std::pair<const char*, bool> media[] = {
      {"", true},          {"https://x/a.png", true}, {"asset://demo/image-1.png", true}, {"assets/ab.png", true},
      {"assets/../x", false}, {"file:///x.png", false}, {"/etc/passwd", false}, {"C:\\x.png", false},
      {"java\tscript:x", false}, {"mailto:a@b", false}, {"tovrel://document/1", false},
  };
  for (const auto& [source, safe] : media) EXPECT_EQ(is_safe_media_source(source), safe) << source;
  EXPECT_TRUE(is_safe_embed_url("tovrel://document/1"));
  EXPECT_FALSE(is_safe_embed_url("javascript:x"));
}

TEST(ClipboardTableLimits, RowsColumnsAndGrid) {
  ClipboardCounts counts;
  TablePayload rows_only;
  rows_only.rows.resize(100000);
  EXPECT_TRUE(table_within_clipboard_limits(rows_only, counts));
  rows_only.rows.resize(100001);
  counts = {};
  EXPECT_FALSE(table_within_clipboard_limits(rows_only, counts));
  counts = {};
  EXPECT_FALSE(table_within_clipboard_limits(grid(1, 100001), counts));
  // 10 rows of one cell and one row of 100000 cells: 100010 cells, but
  // normalising would make 1100011 — refused before any normalising.
  auto skewed = grid(11, 1);
  skewed.rows[0].cells.resize(100000);
  counts = {};
  EXPECT_FALSE(table_grid_within_cell_limit(skewed));
  EXPECT_FALSE(table_within_clipboard_limits(skewed, counts));
  EXPECT_TRUE(table_grid_within_cell_limit(grid(1000, 1000)));
  auto linked_cell = grid(1, 1);
  linked_cell.rows[0].cells[0].spans = {linked("x", "javascript:x")};
  counts = {};
  EXPECT_FALSE(table_within_clipboard_limits(linked_cell, counts));
}

TEST(ClipboardBlocks, TreeAndPairingRules) {
  const auto para = RichBlockKind::paragraph();
  EXPECT_TRUE(blocks_form_tree({block(1, std::nullopt, 0, para, {}), block(2, 1, 1, para, {}), block(3, std::nullopt, 7, para, {})}));
  EXPECT_FALSE(blocks_form_tree({block(1, 2, 1, para, {}), block(2, std::nullopt, 0, para, {})}));
  EXPECT_FALSE(blocks_form_tree({block(1, std::nullopt, 0, para, {}), block(1, std::nullopt, 0, para, {})}));
  EXPECT_FALSE(blocks_form_tree({block(1, std::nullopt, 0, para, {}), block(2, 1, 2, para, {})}));
  EXPECT_FALSE(blocks_form_tree({block(1, std::nullopt, 65535, para, {}), block(2, 1, 0, para, {})}));

  using V = RichBlockKind::Variant;
  EXPECT_TRUE(blocks_within_clipboard_limits({block(1, {}, 0, RichBlockKind(V::Image), BlockPayload::empty())}));
  EXPECT_FALSE(blocks_within_clipboard_limits({block(1, {}, 0, RichBlockKind(V::Divider), BlockPayload::rich_text({}))}));
  EXPECT_FALSE(blocks_within_clipboard_limits({block(1, {}, 0, RichBlockKind(V::ColumnsGroup), ColumnsGroupPayload{})}));
  EXPECT_TRUE(blocks_within_clipboard_limits({block(1, {}, 0, RichBlockKind(V::Divider), UnknownWire{"", "{}", ""})}));
  EXPECT_FALSE(blocks_within_clipboard_limits(
      {block(1, {}, 0, RichBlockKind(V::Divider), UnknownWire{"", std::string(kClipboardMaxTextBytes + 1, ' '), ""})}));
  EXPECT_FALSE(blocks_within_clipboard_limits(
      {block(1, {}, 0, RichBlockKind::custom("x"), OpaqueBody{VersionedEnvelope::wrap(EnvelopeDomain::Operation, {1, 0}, "{}"), ""})}));
  EXPECT_FALSE(blocks_within_clipboard_limits(
      {block(1, {}, 0, RichBlockKind(V::Image), ImagePayload{"file:///x.png", "", {}, std::nullopt})}));
  EXPECT_TRUE(blocks_within_clipboard_limits(
      {block(1, {}, 0, RichBlockKind(V::Image), ImagePayload{"assets/x.png", "", {}, std::nullopt})}));
  auto big = grid(1000, 600);
  EXPECT_FALSE(blocks_within_clipboard_limits({block(1, {}, 0, RichBlockKind(V::Table), big),
                                               block(2, {}, 0, RichBlockKind(V::Table), big)}));
  EXPECT_TRUE(fragments_within_clipboard_limits({fragment(1, FragmentBoundary::Full, "x", RichBlockKind(V::Math))}));
  EXPECT_FALSE(fragments_within_clipboard_limits({fragment(1, FragmentBoundary::Full, "x", RichBlockKind::code({}))}));
}

TEST(ClipboardEnvelope, AcceptsWhatWasWritten) {
  const ClipboardSelection sel = BlocksSelection{{block(1, std::nullopt, 0, RichBlockKind::paragraph(),
                                                         BlockPayload::rich_text({text("a"), linked("b", "https://x")})),
                                                   block(2, 1, 1, RichBlockKind::unknown({"K", R"({"K" : 1})", ""}),
                                                         UnknownWire{"S", R"({"S":[1, 2]})", ""})}};
  const auto built = build_clipboard_envelope(sel, 7);
  EXPECT_EQ(built.text, "ab\n");
  EXPECT_TRUE(built.metadata_json.starts_with(R"({"schema":"application/x-tovrel-clipboard","version":2,"source_document":7,"selection":{"Blocks")"));
  EXPECT_NE(built.metadata_json.find(R"("payload":{"S":[1, 2]})"), std::string::npos);
  auto back = read_clipboard_envelope(built.metadata_json, built.text);
  ASSERT_TRUE(back) << display(back.error());
  EXPECT_EQ(*back, sel);
  EXPECT_EQ(sel.checksum(built.text), sel.checksum(built.text));
  EXPECT_NE(sel.checksum(built.text), sel.checksum("ab!"));
}

TEST(ClipboardEnvelope, Rejections) {
  const ClipboardSelection sel = InlineSelection{{text("hello")}};
  const auto built = build_clipboard_envelope(sel, std::nullopt);
  EXPECT_EQ(read_clipboard_envelope(built.metadata_json, "hellO").error(), Err::InvalidSelection);
  ClipboardSelection marked = InlineSelection{{{"hello", {InlineMark::bold()}}}};
  std::string tampered = platform::json::to_json(
      TovrelClipboardEnvelope{std::string(kClipboardSchema), 2, std::nullopt, marked, sel.checksum("hello")});
  EXPECT_EQ(read_clipboard_envelope(tampered, "hello").error(), Err::ChecksumMismatch);
  auto with = [&](std::uint16_t version, std::string schema) {
    return platform::json::to_json(TovrelClipboardEnvelope{std::move(schema), version, std::nullopt, sel, sel.checksum("hello")});
  };
  EXPECT_EQ(read_clipboard_envelope(with(1, std::string(kClipboardSchema)), "hello").error(), Err::UnsupportedVersion);
  EXPECT_EQ(read_clipboard_envelope(with(3, std::string(kClipboardSchema)), "hello").error(), Err::UnsupportedVersion);
  EXPECT_EQ(read_clipboard_envelope(with(2, "Application/x-tovrel-clipboard"), "hello").error(), Err::UnknownSchema);
  EXPECT_EQ(read_clipboard_envelope(built.metadata_json + "x", "hello").error(), Err::Malformed);
  EXPECT_EQ(read_clipboard_envelope(R"({"schema":"application/x-tovrel-clipboard","version":2,"selection":{"Inline":{"spans":[]}}})", "").error(),
            Err::Malformed);
  EXPECT_TRUE(read_clipboard_envelope(
      R"({"schema":"application/x-tovrel-clipboard","version":2,"selection":{"Inline":{"spans":[]}},"checksum":)" +
          std::to_string(ClipboardSelection(InlineSelection{}).checksum("")) + R"(,"extra":1})",
      ""));
  std::string padded = built.metadata_json;
  padded.resize(kClipboardMaxMetadataBytes, ' ');
  EXPECT_TRUE(read_clipboard_envelope(padded, "hello"));
  padded += ' ';
  EXPECT_EQ(read_clipboard_envelope(padded, "hello").error(), Err::TooLarge);

  const ClipboardSelection one_fragment = TextFragmentsSelection{{fragment(1, FragmentBoundary::StartPartial, "x")}};
  auto b1 = build_clipboard_envelope(one_fragment, {});
  EXPECT_EQ(read_clipboard_envelope(b1.metadata_json, b1.text).error(), Err::InvalidSelection);
  const ClipboardSelection bad_link = InlineSelection{{linked("x", "java\nscript:alert(1)")}};
  auto b2 = build_clipboard_envelope(bad_link, {});
  EXPECT_EQ(read_clipboard_envelope(b2.metadata_json, b2.text).error(), Err::InvalidSelection);
}

TEST(ClipboardEnvelope, ErrorTexts) {
  const std::pair<Err, std::string_view> cases[] = {
      {Err::TooLarge, "TooLarge"},
      {Err::Malformed, "Malformed"},
      {Err::UnknownSchema, "UnknownSchema"},
      {Err::UnsupportedVersion, "UnsupportedVersion"},
      {Err::ChecksumMismatch, "ChecksumMismatch"},
      {Err::InvalidSelection, "InvalidSelection"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

TEST(ClipboardEnvelope, PastedHtmlIsNotTrustedAsSanitised) {
  const ClipboardSelection sel =
      BlocksSelection{{block(1, std::nullopt, 0, RichBlockKind(RichBlockKind::Variant::Html), HtmlBody{"<img onerror=x>", true})}};
  const auto built = build_clipboard_envelope(sel, {});
  auto back = read_clipboard_envelope(built.metadata_json, built.text);
  ASSERT_TRUE(back);
  const auto& html = *std::get<BlocksSelection>(*back).blocks[0].payload.get_if<HtmlBody>();
  EXPECT_EQ(html.html, "<img onerror=x>");
  EXPECT_FALSE(html.sanitized);
}

}  // namespace
}  // namespace tovrel::core
