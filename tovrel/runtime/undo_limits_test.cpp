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
using EventKind = UndoEvent::Kind;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Blocks 1..12, paragraphs with the texts "0".."11" after their id.
DocumentRuntime fixture() {
  std::vector<core::BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> window;
  for (BlockId id = 1; id <= 12; ++id) {
    records.push_back(rec(id, RichBlockKind::paragraph()));
    window.push_back(payload(id, RichBlockKind::paragraph(), rich("text" + std::to_string(id))));
  }
  return build(std::move(records), std::move(window));
}

core::EditTransaction step(std::uint64_t id, std::vector<EditOperation> ops = {core::edit_op::InsertText{1, 0, "x"}},
                           K kind = K::ExplicitCommand) {
  return transaction_from_operations(id, kind, id, std::move(ops), {core::edit_op::DeleteText{1, {0, 1}}});
}
void record(DocumentRuntime& rt, const core::EditTransaction& t) {
  ASSERT_TRUE(record_structural_undo_step(rt, t, O::User));
}

std::size_t count(const std::vector<UndoEvent>& events, EventKind kind, std::optional<BlockId> block = {}) {
  std::size_t n = 0;
  for (const auto& e : events) n += e.kind == kind && (!block || e.block_id == *block);
  return n;
}
std::size_t snapshots(const std::unordered_map<BlockId, std::vector<TextUndoSnapshot>>& map) {
  std::size_t n = 0;
  for (const auto& [id, list] : map) n += list.size();
  return n;
}

// A redo side with an inline step, a text step and two records of one stored
// blob: the next recorded step must drop it all and queue the blob once.
void fill_redo_side(DocumentRuntime& rt) {
  UndoHistory& h = undo_history_of(rt);
  h.redo_entries.push_back(UndoEntry{UndoEntry::Kind::Inline, step(9000), 0, 0, {}, false, {}});
  for (int i = 0; i < 2; ++i) {
    h.redo_entries.push_back(UndoEntry{UndoEntry::Kind::Stored, std::nullopt, 77, 2000, UndoBlobRef{"blob-77", "m"}, false, {}});
    h.redo_events.push_back(UndoEvent{EventKind::Structural, 0});
  }
  h.redo_events.push_back(UndoEvent{EventKind::Structural, 0});
  h.text_redo[3].push_back(TextUndoSnapshot{});
  h.redo_events.push_back(UndoEvent{EventKind::Text, 3});
}
void expect_redo_side_cleared(const DocumentRuntime& rt) {
  const UndoHistory& h = rt.history().undo();
  EXPECT_TRUE(h.redo_entries.empty());
  EXPECT_TRUE(h.redo_events.empty());
  EXPECT_TRUE(h.text_redo.empty());
  ASSERT_EQ(h.retired_blobs.size(), 1u);
  EXPECT_EQ(h.retired_blobs[0].snapshot_id, 77u);
  EXPECT_EQ(h.retired_blobs[0].block_count, 2000u);
  EXPECT_EQ(h.retired_blobs[0].ref, (UndoBlobRef{"blob-77", "m"}));
}

TEST(UndoLimits, StructuralEntriesKeepTheNewestHundred) {
  for (std::uint64_t n : {1u, 99u, 100u, 101u, 250u}) {
    SCOPED_TRACE(n);
    DocumentRuntime rt = fixture();
    ASSERT_TRUE(rt.record_text_undo_snapshot(4));  // a text step before them all stays
    for (std::uint64_t id = 1; id < n; ++id) record(rt, step(id));
    fill_redo_side(rt);
    record(rt, step(n));
    const UndoHistory& h = rt.history().undo();
    const std::uint64_t kept = std::min<std::uint64_t>(n, 100);
    ASSERT_EQ(h.undo_entries.size(), kept);
    EXPECT_EQ(h.undo_entries.front().transaction->id, n - kept + 1);
    EXPECT_EQ(h.undo_entries.back().transaction->id, n);
    EXPECT_EQ(count(h.undo_events, EventKind::Structural), kept);
    ASSERT_EQ(h.undo_events.size(), kept + 1);
    EXPECT_EQ(h.undo_events.front(), (UndoEvent{EventKind::Text, 4}));
    expect_redo_side_cleared(rt);
  }
}

TEST(UndoLimits, StepsThatAreNotRecordedLeaveTheHistoryAlone) {
  struct Case {
    O origin;
    bool with_inverse;
    bool recorded;
  } cases[] = {
      {O::User, true, true},     {O::Ime, true, true},     {O::Ai, true, true},
      {O::Plugin, true, true},   {O::Host, true, true},    {O::Import, true, true},
      {O::Remote, true, false},  {O::Undo, true, false},   {O::Redo, true, false},
      {O::Migration, true, false}, {O::User, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.origin) << " inverse " << c.with_inverse);
    DocumentRuntime rt = fixture();
    record(rt, step(1));
    fill_redo_side(rt);
    auto t = step(2);
    if (!c.with_inverse) t.inverse_ops = core::make_shared_operations({});
    EXPECT_EQ(record_structural_undo_step(rt, t, c.origin), c.recorded);
    const UndoHistory& h = rt.history().undo();
    EXPECT_EQ(h.undo_entries.size(), c.recorded ? 2u : 1u);
    EXPECT_EQ(h.undo_events.size(), c.recorded ? 2u : 1u);
    if (c.recorded) {
      expect_redo_side_cleared(rt);
    } else {
      EXPECT_EQ(h.redo_entries.size(), 3u);
      EXPECT_EQ(h.redo_events.size(), 4u);
      EXPECT_EQ(h.text_redo.size(), 1u);
      EXPECT_TRUE(h.retired_blobs.empty());
    }
  }
}

TEST(UndoLimits, OutOfLineEntriesCountAndOnlyStoredOnesLeaveABlob) {
  DocumentRuntime rt = fixture();
  std::vector<core::BlockIndexRecord> many(1025);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = rec(1000 + i, RichBlockKind::paragraph());
  const auto big = [&](std::uint64_t id) { return step(id, {core::edit_op::InsertBlocks{0, many, {}}}); };
  record(rt, big(1));  // snapshot 1: written out below
  record(rt, big(2));  // snapshot 2: still pending
  auto handed = rt.take_pending_undo_snapshot();
  ASSERT_TRUE(handed && handed->snapshot_id == 1);
  rt.mark_undo_snapshot_stored(1, 1025, {"blob-1", "m"});
  for (std::uint64_t id = 3; id <= 100; ++id) record(rt, step(id));
  ASSERT_EQ(rt.history().undo().undo_entries.size(), 100u);
  EXPECT_TRUE(rt.history().undo().retired_blobs.empty());
  record(rt, step(101));  // pushes the stored entry out
  ASSERT_EQ(rt.history().undo().retired_blobs.size(), 1u);
  EXPECT_EQ(rt.history().undo().retired_blobs[0].snapshot_id, 1u);
  EXPECT_EQ(rt.history().undo().retired_blobs[0].ref.storage_key, "blob-1");
  EXPECT_EQ(rt.history().undo().undo_entries.front().kind, UndoEntry::Kind::PendingSnapshot);
  record(rt, step(102));  // pushes the pending one out: it leaves nothing behind
  EXPECT_EQ(rt.history().undo().retired_blobs.size(), 1u);
  EXPECT_EQ(rt.history().undo().undo_entries.front().transaction->id, 3u);
  EXPECT_EQ(count(rt.history().undo().undo_events, EventKind::Structural), 100u);
  // A blob written after its entry was retired is queued for deletion once.
  rt.mark_undo_snapshot_stored(1, 1025, {"blob-1", "m"});
  EXPECT_EQ(rt.history().undo().retired_blobs.size(), 1u);
}

TEST(UndoLimits, BlockSpanDecidesWhatGoesOutOfLine) {
  const auto records = [](std::size_t n) {
    std::vector<core::BlockIndexRecord> r(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = rec(5000 + i, RichBlockKind::paragraph());
    return r;
  };
  struct Case {
    const char* name;
    std::vector<EditOperation> ops;
    std::uint64_t span;  // 0: inline
  } cases[] = {
      {"insert 1024", {core::edit_op::InsertBlocks{0, records(1024), {}}}, 0},
      {"insert 1025", {core::edit_op::InsertBlocks{0, records(1025), {}}}, 1025},
      {"delete 1024", {core::edit_op::DeleteBlockRange{{10, 1034}}}, 0},
      {"delete 1025", {core::edit_op::DeleteBlockRange{{10, 1035}}}, 1025},
      {"delete end below start", {core::edit_op::DeleteBlockRange{{5000, 2}}}, 0},
      {"move 1025", {core::edit_op::MoveBlockRange{{0, 1025}, 2000}}, 1025},
      {"largest of several", {core::edit_op::DeleteBlockRange{{0, 3}}, core::edit_op::MoveBlockRange{{0, 2000}, 3000}}, 2000},
      {"text only", {core::edit_op::InsertText{1, 0, std::string(5000, 'x')}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRuntime rt = fixture();
    record(rt, step(1, c.ops));
    record(rt, step(2, c.ops));
    const auto& h = rt.history().undo();
    ASSERT_EQ(h.undo_entries.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      const UndoEntry& e = h.undo_entries[k];
      if (c.span == 0) {
        EXPECT_EQ(e.kind, UndoEntry::Kind::Inline);
      } else {
        EXPECT_EQ(e.kind, UndoEntry::Kind::PendingSnapshot);
        EXPECT_EQ(e.snapshot_id, k + 1);
        EXPECT_EQ(e.block_count, c.span);
        ASSERT_TRUE(e.transaction);
      }
    }
    EXPECT_EQ(h.next_snapshot_id, c.span == 0 ? 1u : 3u);
  }
}

TEST(UndoLimits, SnapshotsPerBlockKeepTheNewestHundred) {
  for (std::size_t n : {99u, 100u, 101u, 130u}) {
    SCOPED_TRACE(n);
    DocumentRuntime rt = fixture();
    // Block 2's steps around block 1's are never touched by block 1's limit.
    edit_scroll(rt, [&](ScrollState& s) { s.global_y = 0.5; });
    ASSERT_TRUE(rt.record_text_undo_snapshot(2));
    for (std::size_t i = 0; i < n; ++i) {
      edit_scroll(rt, [&](ScrollState& s) { s.global_y = static_cast<double>(i); });  // each capture differs
      ASSERT_TRUE(rt.record_text_undo_snapshot(1));
    }
    fill_redo_side(rt);
    ASSERT_TRUE(rt.record_text_undo_snapshot(2));
    expect_redo_side_cleared(rt);
    const UndoHistory& h = rt.history().undo();
    const std::size_t kept = std::min<std::size_t>(n, 100);
    ASSERT_EQ(h.text_undo.at(1).size(), kept);
    EXPECT_EQ(h.text_undo.at(1).front().scroll_y, static_cast<double>(n - kept));
    EXPECT_EQ(h.text_undo.at(1).back().scroll_y, static_cast<double>(n - 1));
    EXPECT_EQ(count(h.undo_events, EventKind::Text, 1), kept);
    EXPECT_EQ(h.text_undo.at(2).size(), 2u);
    EXPECT_EQ(h.undo_events.front(), (UndoEvent{EventKind::Text, 2}));
  }
}

TEST(UndoLimits, TextEventsKeepTheNewestThousandOfAnyBlock) {
  for (std::size_t n : {999u, 1000u, 1001u, 1012u}) {
    SCOPED_TRACE(n);
    DocumentRuntime rt = fixture();
    record(rt, step(1));  // a structural step among them is never trimmed by this limit
    // Round robin over eleven blocks keeps every block below its own limit.
    for (std::size_t i = 0; i < n; ++i) {
      edit_scroll(rt, [&](ScrollState& s) { s.global_y = static_cast<double>(i); });
      ASSERT_TRUE(rt.record_text_undo_snapshot(1 + i % 11));
    }
    const UndoHistory& h = rt.history().undo();
    const std::size_t kept = std::min<std::size_t>(n, 1000);
    EXPECT_EQ(count(h.undo_events, EventKind::Text), kept);
    EXPECT_EQ(snapshots(h.text_undo), kept);
    EXPECT_EQ(count(h.undo_events, EventKind::Structural), 1u);
    EXPECT_EQ(h.undo_entries.size(), 1u);
    // The oldest kept event is capture n - kept, and its block's oldest
    // snapshot is that very capture.
    const std::size_t first = n - kept;
    const UndoEvent oldest_text = h.undo_events[h.undo_events.front().kind == EventKind::Structural ? 1 : 0];
    EXPECT_EQ(oldest_text.block_id, 1 + first % 11);
    EXPECT_EQ(h.text_undo.at(oldest_text.block_id).front().scroll_y, static_cast<double>(first));
  }
}

// Snapshot memory: exactly 16 MiB is allowed; above it the oldest undo
// snapshots go first, then the oldest redo snapshots, and at least one stays.
TEST(UndoLimits, SnapshotMemoryIsTrimmedOldestUndoFirst) {
  struct Snap {
    bool redo;
    BlockId block;
    std::uint64_t bytes;  // counted bytes, the fixed overhead included
  };
  struct Case {
    const char* name;
    std::vector<Snap> snaps;  // oldest first on each side
    std::vector<std::size_t> kept;
  } cases[] = {
      {"exactly the budget", {{false, 1, 8 * kMiB}, {false, 2, 8 * kMiB}}, {0, 1}},
      {"one byte below", {{false, 1, 8 * kMiB}, {false, 2, 8 * kMiB - 1}}, {0, 1}},
      {"one byte above", {{false, 1, 8 * kMiB}, {false, 2, 8 * kMiB + 1}}, {1}},
      {"one byte above, same block", {{false, 1, 8 * kMiB}, {false, 1, 8 * kMiB + 1}}, {1}},
      {"undo side before an older redo snapshot",
       {{false, 1, 6 * kMiB}, {true, 3, 6 * kMiB}, {false, 2, 6 * kMiB}, {true, 4, 6 * kMiB}},
       {1, 3}},
      {"then the oldest redo", {{false, 1, 10 * kMiB}, {true, 3, 10 * kMiB}, {true, 4, 10 * kMiB}}, {2}},
      {"one snapshot stays however large", {{false, 1, 40 * kMiB}, {false, 2, 40 * kMiB}}, {1}},
      {"a lone redo snapshot stays", {{true, 3, 40 * kMiB}}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRuntime rt = fixture();
    UndoHistory& h = undo_history_of(rt);
    for (std::size_t i = 0; i < c.snaps.size(); ++i) {
      const Snap& s = c.snaps[i];
      TextUndoSnapshot snap;
      snap.block_id = s.block;
      snap.scroll_y = static_cast<double>(i);  // names the snapshot
      snap.estimated_bytes = s.bytes - 424;
      (s.redo ? h.text_redo : h.text_undo)[s.block].push_back(snap);
      (s.redo ? h.redo_events : h.undo_events).push_back(UndoEvent{EventKind::Text, s.block});
    }
    rt.trim_undo_history();
    std::vector<std::size_t> kept;
    std::uint64_t bytes = 0;
    for (const auto* map : {&h.text_undo, &h.text_redo}) {
      for (const auto& [id, list] : *map) {
        for (const auto& s : list) {
          kept.push_back(static_cast<std::size_t>(s.scroll_y));
          bytes += s.estimated_bytes + 424;
        }
      }
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(rt.text_history_bytes(), bytes);
    EXPECT_EQ(count(h.undo_events, EventKind::Text) + count(h.redo_events, EventKind::Text), kept.size());
  }
}

TEST(UndoLimits, RecordedSnapshotsAreCountedByTheirPayloadEstimate) {
  DocumentRuntime rt = fixture();
  const auto install = [&](char fill, std::uint64_t version) {
    rt.install_resident_record(payload(5, RichBlockKind::paragraph(), rich(std::string(7 * kMiB, fill)), version));
  };
  install('a', 2);
  ASSERT_TRUE(rt.record_text_undo_snapshot(5));
  const std::uint64_t one = rt.text_history_bytes();
  EXPECT_EQ(one, estimated_payload_bytes(rt.resident(5)->payload) + 424);
  EXPECT_GE(one, 7 * kMiB);
  install('b', 3);
  ASSERT_TRUE(rt.record_text_undo_snapshot(5));
  EXPECT_EQ(rt.text_history_bytes(), 2 * one);
  install('c', 4);
  ASSERT_TRUE(rt.record_text_undo_snapshot(5));  // three would pass 16 MiB: the oldest goes
  ASSERT_EQ(rt.history().undo().text_undo.at(5).size(), 2u);
  EXPECT_EQ(rt.history().undo().text_undo.at(5).front().content_version, 3u);
  EXPECT_EQ(count(rt.history().undo().undo_events, EventKind::Text), 2u);
  EXPECT_EQ(rt.text_history_bytes(), 2 * one);
}

TEST(UndoLimits, AMergeKeepsTheEntryCountAndDropsTheOldestStructuralEvent) {
  DocumentRuntime rt = fixture();
  for (std::uint64_t id = 1; id <= 99; ++id) record(rt, step(id));
  const auto typing = [](std::uint64_t id, std::uint64_t offset) {
    return transaction_from_operations(id, K::Typing, id, {core::edit_op::InsertText{1, offset, "k"}},
                                       {core::edit_op::DeleteText{1, {offset, offset + 1}}});
  };
  record(rt, typing(100, 0));
  ASSERT_TRUE(rt.record_text_undo_snapshot(2));
  record(rt, typing(101, 1));  // merges into entry 100
  const UndoHistory& h = rt.history().undo();
  ASSERT_EQ(h.undo_entries.size(), 100u);
  EXPECT_EQ(h.undo_entries.front().transaction->id, 1u);
  EXPECT_EQ(h.undo_entries.back().transaction->ops->size(), 2u);
  EXPECT_EQ(count(h.undo_events, EventKind::Structural), 100u);
  // The text event now sits before the newest structural event.
  ASSERT_EQ(h.undo_events.size(), 101u);
  EXPECT_EQ(h.undo_events[99], (UndoEvent{EventKind::Text, 2}));
  EXPECT_EQ(h.undo_events[100].kind, EventKind::Structural);
}

}  // namespace
}  // namespace tovrel::runtime
