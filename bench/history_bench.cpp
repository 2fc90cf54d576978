// The undo history under a long typing run: 2,000 keystrokes merged into one
// undo entry and then undone, beside the same keystrokes applied without
// recording history; and the recording alone for runs of 2,000 and 8,000
// keystrokes (a merge must cost the same at any length), beside copying the
// same keystroke transactions. Linked with mimalloc, the application's
// allocator.
//
// Run: build-*/bench/history_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"
#include "tovrel/runtime/local_transactions.h"

namespace {

using namespace tovrel::runtime;
using tovrel::core::BlockIndexRecord;
using tovrel::core::BlockPayloadRecord;
using tovrel::core::EditTransaction;
using tovrel::core::RichBlockKind;
using O = tovrel::core::TransactionOrigin;

// 1,000 paragraphs; the first 64 resident, block 1 holding "start".
DocumentRuntime document() {
  std::vector<BlockIndexRecord> records;
  for (BlockId id = 1; id <= 1000; ++id) {
    BlockIndexRecord r;
    r.id = id;
    r.kind_tag = tovrel::core::rich_block_kind_u16_tag(RichBlockKind::paragraph());
    r.layout_meta = {id, 24.0, std::nullopt, 0, 0, true};
    records.push_back(r);
  }
  std::vector<BlockPayloadRecord> window;
  for (BlockId id = 1; id <= 64; ++id) {
    window.push_back({id, 1, RichBlockKind::paragraph(), tovrel::core::BlockPayload::rich_text({{id == 1 ? "start" : "text", {}}})});
  }
  return std::move(*DocumentRuntime::from_index(1, std::move(records), std::move(window), 1, 720.0, 64,
                                                PagePolicy::stored_document()));
}

// Keystroke k types one character at the end of block 1; ids (and so
// timestamps) follow each other, so each one may merge into the previous.
std::vector<EditTransaction> burst(std::uint64_t keystrokes) {
  std::vector<EditTransaction> out;
  out.reserve(keystrokes);
  for (std::uint64_t k = 0; k < keystrokes; ++k) {
    const std::uint64_t at = 5 + k;
    const std::uint64_t id = 10 + k;
    out.push_back(transaction_from_operations(id, tovrel::core::TransactionKind::Typing, id,
                                              {tovrel::core::edit_op::InsertText{1, at, std::string(1, 'a' + k % 26)}},
                                              {tovrel::core::edit_op::DeleteText{1, {at, at + 1}}}));
  }
  return out;
}

void type_burst(benchmark::State& state, O origin, bool undo) {
  const std::vector<EditTransaction> keys = burst(2000);
  const DocumentRuntime fresh = document();
  for (auto _ : state) {
    state.PauseTiming();
    DocumentRuntime rt = fresh;
    state.ResumeTiming();
    for (const auto& t : keys) {
      auto ok = rt.apply_transaction(t, origin);
      if (!ok) state.SkipWithError("keystroke refused");
    }
    if (undo) {
      auto undone = rt.undo();
      if (!undone || !undone->applied) state.SkipWithError("undo failed");
    }
    benchmark::DoNotOptimize(rt.data().revision());
    state.PauseTiming();
    { DocumentRuntime gone = std::move(rt); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}

// 2,000 merged keystrokes recorded as one undo entry, then one undo.
void BM_TypingBurstWithHistoryThenUndo(benchmark::State& state) { type_burst(state, O::User, true); }
BENCHMARK(BM_TypingBurstWithHistoryThenUndo)->Unit(benchmark::kMillisecond);

// Baseline: the same keystrokes applied under an origin that records nothing.
void BM_TypingBurstWithoutHistory(benchmark::State& state) { type_burst(state, O::Remote, false); }
BENCHMARK(BM_TypingBurstWithoutHistory)->Unit(benchmark::kMillisecond);

// The recording alone: each keystroke built and merged into the history.
void BM_RecordTypingBurst(benchmark::State& state) {
  const DocumentRuntime fresh = document();
  const std::vector<EditTransaction> keys = burst(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    DocumentRuntime rt = fresh;
    state.ResumeTiming();
    for (const auto& t : keys) {
      EditTransaction copy = t;
      benchmark::DoNotOptimize(record_structural_undo_step(rt, copy, O::User));
    }
    seal_typing_merge(RuntimeParts::history(rt).edit_undo().undo_entries.back());
    benchmark::DoNotOptimize(rt.history().undo().undo_entries.back().transaction->inverse_ops->size());
    state.PauseTiming();
    { DocumentRuntime gone = std::move(rt); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_RecordTypingBurst)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// Baseline: copying the same keystroke transactions, without any history.
void BM_CopyTypingBurst(benchmark::State& state) {
  const std::vector<EditTransaction> keys = burst(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& t : keys) {
      EditTransaction copy = t;
      benchmark::DoNotOptimize(copy);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_CopyTypingBurst)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
