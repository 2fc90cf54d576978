#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using namespace test_fixtures;
using core::EditOperation;
using O = core::TransactionOrigin;
using K = core::TransactionKind;

DocumentRuntime fixture() {
  return build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::paragraph())},
               {payload(1, RichBlockKind::paragraph(), rich("hello")), payload(2, RichBlockKind::paragraph(), rich("b"))});
}

EditOperation del(std::uint64_t start, std::uint64_t end) { return core::edit_op::DeleteText{1, {start, end}}; }

// A keystroke inserting `text` at `offset` of block 1 whose inverse list is
// `inverse` (typing paths may describe one keystroke with several operations).
core::EditTransaction keystroke(std::uint64_t id, std::uint64_t offset, std::string text,
                                std::vector<EditOperation> inverse) {
  return transaction_from_operations(id, K::Typing, id, {core::edit_op::InsertText{1, offset, std::move(text)}},
                                     std::move(inverse));
}

std::string text_of(const DocumentRuntime& rt) { return rt.resident(1)->payload.plain_text(); }

TEST(TypingMerge, InverseListsNewestKeystrokeFirstInTheirOwnOrder) {
  // However the run ends, the entry's inverse list is the same.
  const std::vector<EditOperation> expected{del(7, 8), del(70, 80), del(6, 7), del(60, 70), del(5, 6), del(50, 60),
                                            del(0, 5)};
  enum class End { NextStep, Undo, Seal };
  for (End end : {End::NextStep, End::Undo, End::Seal}) {
    SCOPED_TRACE(static_cast<int>(end));
    DocumentRuntime rt = fixture();
    ASSERT_TRUE(record_structural_undo_step(rt, keystroke(10, 0, "hello", {del(0, 5)}), O::User));
    ASSERT_TRUE(record_structural_undo_step(rt, keystroke(11, 5, "a", {del(5, 6), del(50, 60)}), O::User));
    ASSERT_TRUE(record_structural_undo_step(rt, keystroke(12, 6, "b", {del(6, 7), del(60, 70)}), O::User));
    ASSERT_TRUE(record_structural_undo_step(rt, keystroke(13, 7, "c", {del(7, 8), del(70, 80)}), O::User));
    auto& h = undo_history_of(rt);
    ASSERT_EQ(h.undo_entries.size(), 1u);
    const core::EditTransaction* merged = nullptr;
    switch (end) {
      case End::NextStep:  // a step that does not merge ends the run
        ASSERT_TRUE(record_structural_undo_step(rt, keystroke(14, 0, "z", {del(0, 1)}), O::User));
        ASSERT_EQ(h.undo_entries.size(), 2u);
        merged = &*h.undo_entries.front().transaction;
        break;
      case End::Undo:  // undo takes the whole list (here it does not apply: the text was never typed)
        ASSERT_FALSE(rt.undo());
        ASSERT_EQ(h.undo_entries.size(), 1u);
        merged = &*h.undo_entries.back().transaction;
        break;
      case End::Seal:
        seal_typing_merge(h.undo_entries.back());
        seal_typing_merge(h.undo_entries.back());  // sealing twice changes nothing
        merged = &*h.undo_entries.back().transaction;
        break;
    }
    EXPECT_EQ(*merged->inverse_ops, expected);
    EXPECT_EQ(merged->ops->size(), 4u);
    EXPECT_EQ(merged->timestamp, 13u);
    EXPECT_TRUE(h.undo_entries.front().merged_inverse.empty());
  }
}

TEST(TypingMerge, LongRunUndoesAndRedoesWholeAndKeepsMergingAfterRedo) {
  DocumentRuntime rt = fixture();
  std::uint64_t id = 100;
  std::string typed = "hello";
  const auto type = [&](char c) {
    const std::uint64_t at = typed.size();
    auto t = keystroke(id, at, std::string(1, c), {del(at, at + 1)});
    ++id;
    auto ok = rt.apply_transaction(t, O::User);
    ASSERT_TRUE(ok) << display(ok.error());
    typed.push_back(c);
  };
  for (int i = 0; i < 300; ++i) type(static_cast<char>('a' + i % 26));
  ASSERT_EQ(rt.history().undo().undo_entries.size(), 1u);
  ASSERT_EQ(text_of(rt), typed);
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(text_of(rt), "hello");
  ASSERT_TRUE(rt.redo()->applied);
  EXPECT_EQ(text_of(rt), typed);
  // The redone entry shares its lists with the journal: merging copies them.
  const auto journal_ops = rt.history().journal_outbox().back().ops;
  const std::size_t journal_len = journal_ops->size();
  type('X');
  type('Y');
  ASSERT_EQ(rt.history().undo().undo_entries.size(), 1u);
  EXPECT_EQ(journal_ops->size(), journal_len);
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(text_of(rt), "hello");
  ASSERT_TRUE(rt.redo()->applied);
  EXPECT_EQ(text_of(rt), typed);
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(text_of(rt), "hello");
}

}  // namespace
}  // namespace tovrel::runtime
