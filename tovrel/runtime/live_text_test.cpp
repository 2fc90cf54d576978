// The typing path: single-byte insertion into live text, and the commits that
// journal typed characters and pre-applied edits without applying them.
#include "tovrel/runtime/live_text.h"

#include <gtest/gtest.h>

#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using core::InlineMark;
using core::InlineSpan;
using core::SurfaceId;

TEST(LiveTextInsertByte, ShiftsRangesByTheirPositionAgainstTheOffset) {
  struct Case {
    const char* name;
    std::uint64_t offset;
    LiveTextRange before, after;
  };
  const Case cases[] = {
      {"at offset 0 every range moves", 0, {0, 2, 9}, {1, 3, 9}},
      {"a range starting at the offset moves", 2, {2, 4, 9}, {3, 5, 9}},
      {"a range across the offset grows", 2, {1, 3, 9}, {1, 4, 9}},
      {"a range ending at the offset stays", 2, {0, 2, 9}, {0, 2, 9}},
      {"at the end nothing moves", 4, {1, 4, 9}, {1, 4, 9}},
  };
  for (const auto& c : cases) {
    TextModel m;
    m.text = "abcd";
    m.ranges = {c.before};
    auto r = live_text_insert_byte(m, c.offset, 'x');
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, (std::pair<std::uint64_t, std::uint64_t>{c.offset, c.offset + 1})) << c.name;
    EXPECT_EQ(m.text.size(), 5u) << c.name;
    EXPECT_EQ(m.text[c.offset], 'x') << c.name;
    EXPECT_EQ(m.ranges[0], c.after) << c.name;
  }
}

TEST(LiveTextInsertByte, RefusesBadOffsetsAndBytesWithoutChange) {
  TextModel m;
  m.text = "a\xC3\xA9";  // "aé"
  m.ranges = {{0, 3, 1}};
  const struct {
    std::uint64_t offset;
    char byte;
    LiveTextError error;
    const char* text;
  } cases[] = {
      {2, 'x', live_text_error::InvalidOffset{2}, "invalid text offset 2"},
      {4, 'x', live_text_error::InvalidOffset{4}, "invalid text offset 4"},
      {1, '\xC3', live_text_error::NotSingleByte{0xC3}, "byte 0xC3 is not a single-byte character"},
  };
  for (const auto& c : cases) {
    auto r = live_text_insert_byte(m, c.offset, c.byte);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(display(r.error()), c.text);
    EXPECT_EQ(m.text, "a\xC3\xA9");
    EXPECT_EQ(m.ranges[0], (LiveTextRange{0, 3, 1}));
  }
}

TEST(LiveText, RichModelGivesBackItsSpans) {
  const std::vector<InlineSpan> spans{{"ab", {InlineMark::bold()}},
                                      {"cd", {InlineMark::bold(), InlineMark::italic()}},
                                      {"ef", {}}};
  const TextModel m = rich_text_model(spans);
  EXPECT_EQ(m.text, "abcdef");
  EXPECT_EQ(m.ranges.size(), 2u);  // bold runs on across the first two spans
  EXPECT_EQ(live_text_spans_in_range(m, 0, 6), spans);
  EXPECT_EQ(live_text_spans_in_range(m, 1, 3),
            (std::vector<InlineSpan>{{"b", {InlineMark::bold()}}, {"c", {InlineMark::bold(), InlineMark::italic()}}}));
  EXPECT_TRUE(live_text_spans_in_range(m, 3, 3).empty());
}

struct TypingFixture {
  DocumentRuntime rt;
  TypingFixture()
      : rt(build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::paragraph())},
                 {payload(1, RichBlockKind::paragraph(),
                          core::BlockPayload::rich_text({{"ab", {}}, {"cd", {InlineMark::bold()}}})),
                  payload(2, RichBlockKind::paragraph(), rich("z"))})) {}
  core::EditTransaction prepared() {
    const auto id = rt.take_transaction_id();
    return transaction_from_operations(id, core::TransactionKind::Typing, id, {}, {});
  }
};

// Typing "x" inside the bold run: journaled, not applied; applying the journal
// record to an untouched copy gives the live text.
TEST(CommitTypedCharacter, JournalsOneReplaceSpansAndMarksTheLayoutStale) {
  TypingFixture f;
  DocumentRuntime copy = f.rt;
  const auto revision = f.rt.data().revision();
  const auto layout = f.rt.structure().index().layout_metas[0].layout_version;
  TextModel& model = *f.rt.live_text_model(1);
  ASSERT_TRUE(live_text_insert_byte(model, 4, 'x'));  // the bold range ends at 4: "x" stays plain
  ASSERT_TRUE(live_text_insert_byte(model, 3, 'y'));  // inside the run: bold
  EXPECT_EQ(live_text_spans_in_range(model, 0, 6),
            (std::vector<InlineSpan>{{"ab", {}}, {"cyd", {InlineMark::bold()}}, {"x", {}}}));
  auto t = f.prepared();
  f.rt.commit_typed_character(t, SurfaceId::block(1), 3);

  ASSERT_EQ(f.rt.history().journal_outbox().size(), 1u);
  const auto& j = f.rt.history().journal_outbox().back();
  EXPECT_EQ(f.rt.data().last_transaction_id(), t.id);
  const core::text_op::ReplaceSpans fwd{SurfaceId::block(1), {3, 3}, {}, {{"y", {InlineMark::bold()}}}};
  const core::text_op::ReplaceSpans inv{SurfaceId::block(1), {3, 4}, {{"y", {InlineMark::bold()}}}, {}};
  ASSERT_EQ(j.ops->size(), 1u);
  ASSERT_EQ(j.inverse_ops->size(), 1u);
  EXPECT_EQ(std::get<core::TextEditOperation>((*j.ops)[0].value), core::TextEditOperation{fwd});
  EXPECT_EQ(std::get<core::TextEditOperation>((*j.inverse_ops)[0].value), core::TextEditOperation{inv});
  EXPECT_EQ(f.rt.data().revision(), revision);
  EXPECT_TRUE(f.rt.history().undo().undo_entries.empty());
  EXPECT_EQ(f.rt.structure().index().layout_metas[0].layout_version, layout + 1);
  EXPECT_TRUE(f.rt.structure().index().layout_metas[0].dirty);
  EXPECT_TRUE(f.rt.data().index_dirty());

  ASSERT_TRUE(copy.apply_transaction(j, core::TransactionOrigin::Remote));
  EXPECT_EQ(copy.resident(1)->payload,
            core::BlockPayload::rich_text({{"ab", {}}, {"cyd", {InlineMark::bold()}}}));
}

TEST(CommitTypedCharacter, PlainModelTakesTheByteUnmarked) {
  TypingFixture f;
  data_of(f.rt).set_text_model(2, TextModel{});
  TextModel& model = *f.rt.live_text_model(2);
  model.text = "z";
  ASSERT_TRUE(live_text_insert_byte(model, 1, 'q'));
  f.rt.commit_typed_character(f.prepared(), SurfaceId::block(2), 1);
  const auto& op = std::get<core::TextEditOperation>((*f.rt.history().journal_outbox().back().ops)[0].value);
  EXPECT_EQ(std::get<0>(op.value).new_spans, (std::vector<InlineSpan>{{"q", {}}}));
}

TEST(CommitTypedCharacterDeathTest, BrokenInvariantsStopTheProgram) {
  TypingFixture f;
  EXPECT_DEATH(f.rt.commit_typed_character(f.prepared(), SurfaceId::ephemeral(1, 1), 0),
               "pre-applied document text cannot target an ephemeral surface");
  EXPECT_DEATH(f.rt.commit_typed_character(f.prepared(), SurfaceId::block(9), 0), "missing typed text surface for block 9");
}

PreAppliedTextEdit typed_x() {
  PreAppliedTextEdit e;
  e.surface = SurfaceId::block(1);
  e.before_text = {{"abc", {}}};
  e.after_text = std::vector<InlineSpan>{{"abcx", {}}};
  e.before_kind = e.after_kind = RichBlockKind::paragraph();
  e.before_payload = rich("abc");
  e.after_payload = rich("abcx");
  e.before_content_version = 1;
  e.inserted_text = "x";
  e.range_start = e.range_end = 3;
  e.transaction_id = 40;
  return e;
}

TEST(PreAppliedTextOperations, ChoosesRangeWholeTextOrPayload) {
  using core::text_op::ReplaceSpans;
  const auto s = SurfaceId::block(1);
  auto spans_of = [](const core::EditOperation& op) {
    return std::get<0>(std::get<core::TextEditOperation>(op.value).value);
  };
  {  // the live text matches the splice: only the range
    auto [f, i] = pre_applied_text_operations(typed_x());
    EXPECT_EQ(spans_of(f), (ReplaceSpans{s, {3, 3}, {}, {{"x", {}}}}));
    EXPECT_EQ(spans_of(i), (ReplaceSpans{s, {3, 4}, {{"x", {}}}, {}}));
  }
  {  // an input method changed text outside the range: the whole text
    auto e = typed_x();
    e.after_text = std::vector<InlineSpan>{{"Abcx", {}}};
    auto [f, i] = pre_applied_text_operations(e);
    EXPECT_EQ(spans_of(f), (ReplaceSpans{s, {0, 3}, {{"abc", {}}}, {{"Abcx", {}}}}));
    EXPECT_EQ(spans_of(i), (ReplaceSpans{s, {0, 4}, {{"Abcx", {}}}, {{"abc", {}}}}));
  }
  const auto heading = [] {
    auto e = typed_x();
    e.before_kind = RichBlockKind::heading(1);
    return e;
  }();
  const auto html = [] {
    auto e = typed_x();
    e.before_payload = core::HtmlBody{"<b>"};
    e.after_payload = core::HtmlBody{"<b>x"};
    return e;
  }();
  const auto no_after = [] {
    auto e = typed_x();
    e.after_text.reset();
    return e;
  }();
  for (const auto& e : {heading, html, no_after}) {
    auto [f, i] = pre_applied_text_operations(e);
    EXPECT_EQ(std::get<core::BlockEditOperation>(f.value),
              (core::BlockEditOperation{core::block_op::ReplacePayload{1, e.before_kind, e.before_payload, e.after_kind,
                                                                       e.after_payload}}));
    EXPECT_EQ(std::get<core::BlockEditOperation>(i.value),
              (core::BlockEditOperation{core::block_op::ReplacePayload{1, e.after_kind, e.after_payload, e.before_kind,
                                                                       e.before_payload}}));
  }
}

TEST(CommitPreAppliedText, JournalsWithContentPreconditionAndBumpsOnlyAMatchingLayoutVersion) {
  for (const bool matching : {true, false}) {
    TypingFixture f;
    const auto layout = f.rt.structure().index().layout_metas[0].layout_version;
    auto e = typed_x();
    e.base_layout_version = matching ? layout : layout + 5;
    e.origin = core::TransactionOrigin::Ime;
    f.rt.commit_pre_applied_text(e);
    ASSERT_EQ(f.rt.history().journal_outbox().size(), 1u);
    const auto& j = f.rt.history().journal_outbox()[0];
    EXPECT_EQ(j.id, 40u);
    EXPECT_EQ(j.timestamp, 40u);
    EXPECT_EQ(j.origin, core::TransactionOrigin::Ime);
    EXPECT_EQ(j.affected_blocks, std::vector<BlockId>{1});
    EXPECT_EQ(j.preconditions, (std::vector<core::TransactionPrecondition>{
                                   {core::TransactionPrecondition::Kind::BlockContentVersion, 1, 1}}));
    EXPECT_EQ(f.rt.data().last_transaction_id(), 40u);
    EXPECT_EQ(f.rt.structure().index().layout_metas[0].layout_version, matching ? layout + 1 : layout);
    EXPECT_TRUE(f.rt.structure().index().layout_metas[0].dirty);
    EXPECT_TRUE(f.rt.data().index_dirty());
    EXPECT_TRUE(f.rt.history().undo().undo_entries.empty());
  }
}

}  // namespace
}  // namespace tovrel::runtime
