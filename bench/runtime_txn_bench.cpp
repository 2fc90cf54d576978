// Applying transactions and undoing them on flat documents of paragraphs.
//
// Run: build-*/bench/runtime_txn_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/structure_editor.h"

namespace {

using namespace tovrel::runtime;
using tovrel::core::BlockIndexRecord;
using tovrel::core::BlockPayloadRecord;
using tovrel::core::EditOperation;
using tovrel::core::RichBlockKind;
using O = tovrel::core::TransactionOrigin;

BlockIndexRecord record(BlockId id) {
  BlockIndexRecord r;
  r.id = id;
  r.kind_tag = tovrel::core::rich_block_kind_u16_tag(RichBlockKind::paragraph());
  r.layout_meta = {id, 24.0, std::nullopt, 0, 0, true};
  return r;
}

// `n` paragraphs; block 1 holds a 2 KB text and is resident with a few others.
DocumentRuntime document(std::uint64_t n) {
  std::vector<BlockIndexRecord> records;
  for (BlockId id = 1; id <= n; ++id) records.push_back(record(id));
  std::vector<BlockPayloadRecord> window;
  window.push_back({1, 1, RichBlockKind::paragraph(), tovrel::core::BlockPayload::rich_text({{std::string(2048, 'a'), {}}})});
  for (BlockId id = 2; id <= 64; ++id) {
    window.push_back({id, 1, RichBlockKind::paragraph(), tovrel::core::BlockPayload::rich_text({{"text", {}}})});
  }
  return std::move(*DocumentRuntime::from_index(1, std::move(records), std::move(window), 1, 720.0, 64,
                                                PagePolicy::stored_document()));
}

tovrel::core::EditTransaction tx(DocumentRuntime& rt, std::vector<EditOperation> f, std::vector<EditOperation> inv,
                                 tovrel::core::TransactionKind kind = tovrel::core::TransactionKind::ExplicitCommand) {
  const auto id = rt.take_transaction_id();
  return transaction_from_operations(id, kind, id, std::move(f), std::move(inv));
}

// A typed character in the 2 KB paragraph the way the editor types it: one
// byte into the live text, then the commit that journals it (no transaction
// is applied, nothing is rebuilt). The paragraph is reset to 2 KB every 4096
// characters, outside the timing.
void BM_TypedCharacter(benchmark::State& state) {
  DocumentRuntime rt = document(static_cast<std::uint64_t>(state.range(0)));
  const auto surface = tovrel::core::SurfaceId::block(1);
  const TextModel fresh = rt.data().text_models().at(1);
  std::uint64_t offset = 1024;
  for (auto _ : state) {
    TextModel& model = *rt.live_text_model(1);
    auto inserted = live_text_insert_byte(model, offset, 'x');
    benchmark::DoNotOptimize(inserted);
    const auto id = rt.take_transaction_id();
    tovrel::core::EditTransaction t;
    t.id = id;
    t.timestamp = id;
    t.affected_blocks = {1};
    rt.commit_typed_character(std::move(t), surface, offset);
    ++offset;
    if (rt.history().journal_outbox().size() >= 4096) {
      state.PauseTiming();
      RuntimeParts::history(rt).clear_journal();
      RuntimeParts::data(rt).set_text_model(1, fresh);
      offset = 1024;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_TypedCharacter)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same character as a general transaction through apply_transaction
// (staging, validation, content commit, undo merge, journal): what typing
// would cost without its own path.
void BM_TypedCharacterAsTransaction(benchmark::State& state) {
  DocumentRuntime rt = document(static_cast<std::uint64_t>(state.range(0)));
  std::uint64_t offset = 1024;
  for (auto _ : state) {
    auto t = tx(rt, {tovrel::core::edit_op::InsertText{1, offset, "x"}},
                {tovrel::core::edit_op::DeleteText{1, {offset, offset + 1}}}, tovrel::core::TransactionKind::Typing);
    benchmark::DoNotOptimize(rt.apply_transaction(t, O::User));
    ++offset;
    if (rt.history().journal_outbox().size() > 4096) RuntimeParts::history(rt).clear_journal();
  }
}
BENCHMARK(BM_TypedCharacterAsTransaction)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A content-only edit of a short paragraph.
void BM_ContentOnlyTransaction(benchmark::State& state) {
  DocumentRuntime rt = document(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    auto t = tx(rt, {tovrel::core::edit_op::InsertText{2, 0, "x"}}, {tovrel::core::edit_op::DeleteText{2, {0, 1}}});
    benchmark::DoNotOptimize(rt.apply_transaction(t, O::Remote));
    if (rt.history().journal_outbox().size() > 4096) RuntimeParts::history(rt).clear_journal();
  }
}
BENCHMARK(BM_ContentOnlyTransaction)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Insert a paragraph at block n/2, then undo it (two transactions per loop).
void BM_InsertAtMiddleAndUndo(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  DocumentRuntime rt = document(n);
  for (auto _ : state) {
    const BlockId id = rt.allocate_block_id();
    auto ok = rt.commit_local_structure_transaction(
        tovrel::core::TransactionKind::BlockStructureChange, O::User, {tovrel::core::edit_op::InsertBlock{n / 2, record(id)}},
        {tovrel::core::edit_op::DeleteBlock{id}}, {}, {}, {}, {}, {});
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(rt.undo());
    RuntimeParts::history(rt).clear_journal();
  }
  state.SetLabel("2 transactions per iteration");
}
BENCHMARK(BM_InsertAtMiddleAndUndo)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Move a block from the start to the middle, then undo (two transactions).
void BM_MoveBlockAndUndo(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  DocumentRuntime rt = document(n);
  for (auto _ : state) {
    auto ok = rt.commit_local_structure_transaction(
        tovrel::core::TransactionKind::DragDrop, O::User, {tovrel::core::edit_op::MoveBlock{5, n / 2}},
        {tovrel::core::edit_op::MoveBlock{5, 4}}, {}, {}, {}, {}, {});
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(rt.undo());
    RuntimeParts::history(rt).clear_journal();
  }
  state.SetLabel("2 transactions per iteration");
}
BENCHMARK(BM_MoveBlockAndUndo)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The structure part of BM_InsertAtMiddleAndUndo alone: the in-place edit
// of the structure index and its id map (insert at the middle, then remove
// it again), without the derived indexes (visible index, numbering, heights,
// pages) that a transaction brings along afterwards.
void BM_StructureEditInsertAndRemove(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0));
  DocumentRuntime rt = document(n);
  const BlockIndexRecord r = record(n + 1);
  for (auto _ : state) {
    {
      StructureEditor e(RuntimeParts::structure(rt).edit_index(), StructureEditor::Mode::InPlace);
      e.insert(n / 2, std::span<const BlockIndexRecord>(&r, 1));
      e.sync_positions();
      e.release();
    }
    StructureEditor e(RuntimeParts::structure(rt).edit_index(), StructureEditor::Mode::InPlace);
    e.erase(n / 2, 1);
    e.sync_positions();
    e.release();
  }
  state.SetLabel("2 edits per iteration");
}
BENCHMARK(BM_StructureEditInsertAndRemove)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: copy the whole structure as records and rebuild the structure
// index from them once: the floor of any structural transaction.
void BM_Baseline_CopyRecordsAndBuildIndex(benchmark::State& state) {
  DocumentRuntime rt = document(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    auto idx = build_structure_index(1, rt.index_records(), 2);
    benchmark::DoNotOptimize(idx);
  }
}
BENCHMARK(BM_Baseline_CopyRecordsAndBuildIndex)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
