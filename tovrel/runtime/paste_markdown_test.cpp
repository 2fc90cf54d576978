// The Markdown paste trace: its two lines with the switch on, silence with it
// off, and the switch's accepted spellings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/base/trace.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using V = core::RichBlockKind::Variant;

NewBlock pasted(BlockId id, core::RichBlockKind kind, core::BlockPayload payload, std::optional<BlockId> parent = {}) {
  NewBlock b = new_block_record(id, std::move(kind), std::move(payload));
  b.parent = parent;
  b.depth = parent ? 1 : 0;
  return b;
}
// Parsed Markdown as the paste receives it: roots are the blocks without a parent.
MarkdownPasteDocument parsed(std::vector<NewBlock> blocks) {
  MarkdownPasteDocument doc;
  for (const auto& b : blocks)
    if (!b.parent) doc.root_ids.push_back(b.id);
  doc.blocks = std::move(blocks);
  return doc;
}
MarkdownPasteDocument title_and_body() {
  return parsed({pasted(100, RichBlockKind::heading(1), rich("Title")), pasted(101, RichBlockKind::paragraph(), rich("Body"))});
}

DocumentRuntime abcd_with_caret_at(std::uint64_t offset) {
  auto rt = build({rec(1, RichBlockKind::paragraph())}, {payload(1, RichBlockKind::paragraph(), rich("abcd"))});
  EXPECT_TRUE(rt.place_edit_caret(1, offset));
  return rt;
}

// Sets the switch (nullptr: unset) for the next trace and forgets the cached answer.
void set_switch(const char* value) {
  if (value) ::setenv("TOVREL_TRACE_MARKDOWN", value, 1);
  else ::unsetenv("TOVREL_TRACE_MARKDOWN");
  platform::base::reset_trace_cache_for_tests();
}

struct Captured {
  PasteOutcome outcome;
  std::string err;
};
Captured paste_capturing(DocumentRuntime& rt, const MarkdownPasteDocument& doc) {
  ::testing::internal::CaptureStderr();
  PasteOutcome outcome = rt.paste_markdown(doc, core::TransactionKind::Paste, core::TransactionOrigin::Import);
  return {std::move(outcome), ::testing::internal::GetCapturedStderr()};
}

// The Markdown trace lines of a capture (the diagnostics file's one-time
// set-up notice may share standard error with them).
std::vector<std::string> markdown_lines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("[tovrel][markdown]")) out.push_back(line);
  return out;
}

class MarkdownPasteTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    log_path_ = std::filesystem::temp_directory_path() / ("brelo-md-trace-" + std::to_string(::getpid()) + ".log");
    // Takes effect only when this process has not opened its diagnostics file yet.
    ::setenv("TOVREL_LOG_FILE", log_path_.c_str(), 1);
  }
  void TearDown() override {
    set_switch(nullptr);
    ::unsetenv("TOVREL_LOG_FILE");
    std::error_code ignored;
    std::filesystem::remove(log_path_, ignored);
  }
  std::filesystem::path log_path_;
};

TEST_F(MarkdownPasteTrace, WritesParseAndApplyLinesWhenOn) {
  set_switch("1");
  auto rt = abcd_with_caret_at(2);
  auto got = paste_capturing(rt, title_and_body());
  ASSERT_EQ(got.outcome, true);
  const std::vector<std::string> expected{
      "[tovrel][markdown][parse.result] block=1 blocks=2 roots=2 kinds=[Heading { level: 1 }, Paragraph]",
      "[tovrel][markdown][apply.done] current_block=1 total_blocks=2 focus=Some(101)"};
  EXPECT_EQ(markdown_lines(got.err), expected);
  EXPECT_THAT(got.err, ::testing::Not(::testing::HasSubstr("[runtime]")));
  std::ifstream file(log_path_);
  if (file) {  // this process's diagnostics file was opened here: the lines are copied into it
    std::stringstream content;
    content << file.rdbuf();
    for (const auto& line : expected) EXPECT_THAT(content.str(), ::testing::HasSubstr("] " + line + "\n"));
  }
}

TEST_F(MarkdownPasteTrace, KindsCarryTheirFieldsAndEmptyPastesTraceOnlyTheParse) {
  set_switch("YES");
  auto rt = abcd_with_caret_at(4);
  auto got = paste_capturing(rt, parsed({pasted(100, RichBlockKind::todo(true), rich("done")),
                                         pasted(101, RichBlockKind(V::BulletedList), rich("sub"), 100),
                                         pasted(102, RichBlockKind::code("cpp"), core::CodeBody{"cpp", "int x;"})}));
  ASSERT_EQ(got.outcome, true);
  EXPECT_EQ(markdown_lines(got.err),
            (std::vector<std::string>{"[tovrel][markdown][parse.result] block=1 blocks=3 roots=2 kinds=[Todo { checked: "
                                      "true }, BulletedList, Code { language: Some(\"cpp\") }]",
                                      "[tovrel][markdown][apply.done] current_block=1 total_blocks=3 focus=Some(102)"}));

  auto empty = paste_capturing(rt, MarkdownPasteDocument{});
  ASSERT_EQ(empty.outcome, false);
  EXPECT_EQ(markdown_lines(empty.err),
            std::vector<std::string>{"[tovrel][markdown][parse.result] block=102 blocks=0 roots=0 kinds=[]"});
}

TEST_F(MarkdownPasteTrace, ARefusedTargetTracesNothing) {
  set_switch("1");
  auto rt = build({rec(1, RichBlockKind(V::Image))}, {payload(1, RichBlockKind(V::Image), core::ImagePayload{})});
  ASSERT_TRUE(rt.place_edit_caret(1, 0));
  auto got = paste_capturing(rt, parsed({pasted(100, RichBlockKind::paragraph(), rich("a"))}));
  ASSERT_EQ(got.outcome, false);
  EXPECT_EQ(got.err, "");
}

TEST_F(MarkdownPasteTrace, OnlyExactTruthySpellingsSwitchItOn) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true},    {"true", true},  {"TRUE", true}, {"yes", true}, {"YES", true}, {"True", false},
               {"on", false},  {"Yes", false},  {"0", false},   {"", false},   {" 1", false}, {nullptr, false}};
  for (const auto& c : cases) {
    set_switch(c.value);
    auto rt = abcd_with_caret_at(2);
    auto got = paste_capturing(rt, parsed({pasted(100, RichBlockKind::paragraph(), rich("x"))}));
    ASSERT_EQ(got.outcome, true);
    const std::string label = c.value ? c.value : "(unset)";
    if (c.on) {
      EXPECT_EQ(markdown_lines(got.err).size(), 2u) << label;
    } else {
      EXPECT_EQ(got.err, "") << label;  // nothing at all reaches standard error
    }
    EXPECT_EQ(rt.resident(1)->payload.plain_text(), "abxcd") << label;
  }
}

}  // namespace
}  // namespace tovrel::runtime
