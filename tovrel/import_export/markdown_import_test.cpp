#include <gtest/gtest.h>

#include "tovrel/import_export/import_plan.h"
#include "tovrel/import_export/markdown_blocks.h"

namespace tovrel::import_export {
namespace {

using V = core::RichBlockKind::Variant;

std::string text_of(const BlockRecord& b) { return b.payload.plain_text(); }

TEST(MarkdownLines, HeadingsListsTablesAndCode) {
  BlockCounter counter(10);
  auto md = convert_markdown_lines(
      "# Title\n- a\n  - b\n    - c\n- d\n\n| x | y |\n|---|--:|\n| 1 | 2 |\n```rust\nfn x\n  y\n```\n---\n#nope\n", 7,
      counter);
  ASSERT_EQ(md.blocks.size(), 9u);
  EXPECT_TRUE(md.blocks[0].kind.is(V::Heading));
  EXPECT_EQ(md.blocks[0].kind.level(), 1);
  EXPECT_EQ(text_of(md.blocks[0]), "Title");
  EXPECT_EQ(md.blocks[2].parent, std::optional<std::uint64_t>(11));
  EXPECT_EQ(md.blocks[3].depth, 2);
  EXPECT_EQ(md.blocks[1].children, std::vector<std::uint64_t>{12});
  EXPECT_FALSE(md.blocks[4].parent);
  const auto* table = md.blocks[5].payload.get_if<core::TablePayload>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows.size(), 2u);
  EXPECT_EQ(table->rows[1].cells[1].align, core::TableCellAlign::Right);
  const auto* code = md.blocks[6].payload.get_if<core::CodeBody>();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->language, std::optional<std::string>("rust"));
  EXPECT_EQ(code->text, "fn x\n  y");
  EXPECT_TRUE(md.blocks[7].kind.is(V::Separator));
  EXPECT_TRUE(md.blocks[8].kind.is(V::Paragraph));
  EXPECT_EQ(md.root_ids, (std::vector<std::uint64_t>{10, 11, 14, 15, 16, 17, 18}));
  EXPECT_EQ(md.blocks[0].document_id, 7u);
}

TEST(MarkdownLines, ListItemLines) {
  struct Case {
    const char* line;
    std::optional<V> kind;
    std::string text;
  } cases[] = {{"- [x] done", V::Todo, "done"}, {"3. third", V::NumberedList, "third"}, {"3) no", std::nullopt, ""},
               {"- [ ]x", V::BulletedList, "[ ]x"}, {"\t* star", V::BulletedList, "star"}, {"12a. no", std::nullopt, ""}};
  for (const auto& c : cases) {
    auto item = parse_list_item_line(c.line);
    ASSERT_EQ(item.has_value(), c.kind.has_value()) << c.line;
    if (!item) continue;
    EXPECT_TRUE(item->kind.is(*c.kind)) << c.line;
    EXPECT_EQ(item->payload.plain_text(), c.text);
  }
  EXPECT_EQ(parse_list_item_line("\t* star")->indent, 4u);
  EXPECT_TRUE(parse_list_item_line("- [X] a")->kind.checked());
}

TEST(MarkdownLines, EmptyTextGivesOneEmptyParagraph) {
  BlockCounter counter(1);
  auto md = convert_markdown_lines("\n  \n", 1, counter);
  ASSERT_EQ(md.blocks.size(), 1u);
  EXPECT_EQ(text_of(md.blocks[0]), "");
}

TEST(MarkdownFence, UnwrapsOnlyWholeMarkdownFences) {
  EXPECT_EQ(unwrap_markdown_fence("```markdown\n# a\nb\n```\n"), "# a\nb");
  EXPECT_EQ(unwrap_markdown_fence("\u00b7\u00b7\u00b7MD\nx\n\u00b7\u00b7\u00b7"), "x");
  EXPECT_EQ(unwrap_markdown_fence("```md\n# a\nb"), "```md\n# a\nb");
  EXPECT_EQ(unwrap_markdown_fence("```rust\nx\n```"), "```rust\nx\n```");
}

TEST(MarkdownDocument, KeepsUnrepresentableBlocksVerbatim) {
  auto md = parse_markdown_document("Title\n===\n\ntext with ![img](a.png)\n\n~~~\ncode\n~~~\n\n[a](b) link\n", 1, 1);
  ASSERT_EQ(md.blocks.size(), 4u);
  EXPECT_TRUE(md.blocks[0].kind.is(V::RawMarkdown));
  EXPECT_EQ(md.blocks[0].markdown_source, std::optional<std::string>("Title\n==="));
  EXPECT_TRUE(md.blocks[1].kind.is(V::RawMarkdown));
  EXPECT_TRUE(md.blocks[2].kind.is(V::RawMarkdown));
  EXPECT_TRUE(md.blocks[3].kind.is(V::Paragraph));
  EXPECT_EQ(text_of(md.blocks[3]), "a link");
}

TEST(MarkdownDocument, QuotesAlertsListsAndFrontMatter) {
  auto md = parse_markdown_document("---\ntitle: x\n---\n\n> [!NOTE]\n> careful\n\n> [!note]\n> b\n\n- a\n  - b\n", 1, 1);
  ASSERT_EQ(md.blocks.size(), 5u);
  EXPECT_TRUE(md.blocks[0].kind.is(V::RawMarkdown));
  EXPECT_TRUE(md.blocks[1].kind.is(V::Callout));
  EXPECT_EQ(text_of(md.blocks[1]), "careful");
  EXPECT_TRUE(md.blocks[2].kind.is(V::Quote));
  EXPECT_EQ(text_of(md.blocks[2]), "[!note]\nb");
  EXPECT_EQ(md.blocks[4].parent, std::optional<std::uint64_t>(md.blocks[3].id));
  EXPECT_EQ(md.root_ids.size(), 4u);
}

TEST(ImportPlan, LimitsAndUnsafeResources) {
  PasteContext ctx{true, 3, 9, 4};
  auto plan = import_markdown_with_limits(
      ctx, "[a](javascript:x) [b](JAVASCRIPT:y) [c](a/../b) [d](a..b/c)\n", ImportSource::MarkdownImport, 1, {});
  EXPECT_EQ(plan.report.unsafe_resources, 3u);
  ASSERT_EQ(plan.report.diagnostics.size(), 1u);
  EXPECT_EQ(plan.report.diagnostics[0].message, "import contains an unsafe external resource");

  ImportLimits small;
  small.max_input_bytes = 3;
  small.max_blocks = 1;
  auto over = import_markdown_with_limits(ctx, "a\n\nb\n", ImportSource::Clipboard, 1, small);
  ASSERT_EQ(over.report.diagnostics.size(), 2u);
  EXPECT_EQ(over.report.diagnostics[0].code, "input_bytes_exceeded");
  EXPECT_EQ(over.report.diagnostics[1].message, "block limit exceeded");
  EXPECT_EQ(over.blocks.blocks.size(), 2u);

  auto empty = import_markdown_with_limits(ctx, "", ImportSource::Clipboard, 1, {});
  EXPECT_EQ(empty.report.blocks, 1u);
  EXPECT_EQ(empty.report.spans, 1u);
  EXPECT_TRUE(empty.report.diagnostics.empty());
}

}  // namespace
}  // namespace tovrel::import_export
