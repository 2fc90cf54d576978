#include <gtest/gtest.h>

#include "tovrel/import_export/clipboard_plan.h"

namespace tovrel::import_export {
namespace {

std::string cell(const core::TablePayload& t, std::size_t r, std::size_t c) {
  return core::rich_text_plain_text(t.rows[r].cells[c].spans);
}

TEST(ClipboardPlan, TabAndCommaTables) {
  auto tabs = import_clipboard_envelope("a\tb", std::nullopt, {}, 1, {});
  ASSERT_TRUE(tabs.clipboard.table);
  EXPECT_EQ(tabs.clipboard.table->rows[0].cells.size(), 2u);
  EXPECT_FALSE(tabs.clipboard.markdown);

  auto csv = import_clipboard_envelope("a,b\r\nc,d\r\n", std::nullopt, {}, 1, {});
  ASSERT_TRUE(csv.clipboard.table);
  EXPECT_EQ(csv.clipboard.table->rows.size(), 2u);
  EXPECT_EQ(cell(*csv.clipboard.table, 1, 1), "d");
  EXPECT_TRUE(csv.clipboard.markdown);
  EXPECT_EQ(csv.clipboard.text, "a,b\nc,d\n");

  auto quoted = import_clipboard_envelope("\"x, \"\"y\"\"\nz\",w\nq", std::nullopt, {}, 1, {});
  EXPECT_EQ(cell(*quoted.clipboard.table, 0, 0), "x, \"y\"\nz");
  EXPECT_EQ(cell(*quoted.clipboard.table, 1, 1), "");  // padded to the widest row
}

TEST(ClipboardPlan, SingleLinesThatLookLikeMarkdown) {
  for (const char* yes : {"# Title", "12. item", "- [x] done", "| a |", "---", "some **bold** text"})
    EXPECT_TRUE(import_clipboard_envelope(yes, std::nullopt, {}, 1, {}).clipboard.markdown) << yes;
  for (const char* no : {"plain words", "12a. not a list"})
    EXPECT_FALSE(import_clipboard_envelope(no, std::nullopt, {}, 1, {}).clipboard.markdown) << no;
  auto empty = import_clipboard_envelope("", std::nullopt, {}, 1, {});
  EXPECT_FALSE(empty.clipboard.table);
  EXPECT_FALSE(empty.clipboard.markdown);
}

TEST(ClipboardPlan, RejectedMetadataAndByteLimit) {
  auto bad = import_clipboard_envelope("hi", std::string_view("{}"), {}, 1, {});
  ASSERT_EQ(bad.report.diagnostics.size(), 1u);
  EXPECT_EQ(bad.report.diagnostics[0].severity, 1);
  EXPECT_TRUE(bad.report.diagnostics[0].message.starts_with("clipboard metadata was ignored: "));
  ImportLimits small;
  small.max_input_bytes = 4;
  auto big = import_clipboard_envelope("abc", std::string_view("{}"), {}, 1, small);
  EXPECT_EQ(big.report.diagnostics[0].message, "clipboard input exceeds byte limit");
  EXPECT_TRUE(big.report.has_errors());
}

}  // namespace
}  // namespace tovrel::import_export
