// The derived indexes after a structural edit of a 100,000-block document:
// update_derived_indexes from the edit's splices against the baseline
// rebuild_derived_indexes of the same state, for one inserted or removed
// block, a 1,000-block stretch moved (two splices) and 5,000 pasted blocks.
// Argument 0: no folded block; 1: one block in 100 folded.
//
// Run: build-*/bench/derived_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <vector>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"

namespace {

using namespace tovrel::runtime;
using tovrel::core::BlockIndexRecord;
using tovrel::core::RichBlockKind;

constexpr std::size_t kBlocks = 100000;

BlockIndexRecord record(BlockId id, const RichBlockKind& kind, std::uint16_t depth, double height) {
  BlockIndexRecord r;
  r.id = id;
  r.depth = depth;
  r.kind_tag = tovrel::core::rich_block_kind_u16_tag(kind);
  r.layout_meta = {id, height, std::nullopt, 0, 0, true};
  return r;
}

// Chapters of twenty blocks: headings, paragraphs, nested bulleted and
// numbered lists, to-dos and a toggle with two children; some heights
// measured. Parents are left out: nothing derived reads them.
// Heights vary irregularly, as text of varying length makes them.
std::vector<BlockIndexRecord> document_records(std::size_t count, bool folds, BlockId first_id) {
  using V = RichBlockKind::Variant;
  const struct {
    RichBlockKind kind;
    std::uint16_t depth;
  } cycle[] = {
      {RichBlockKind::heading(1), 0}, {RichBlockKind::paragraph(), 0}, {RichBlockKind(V::BulletedList), 0},
      {RichBlockKind(V::BulletedList), 1}, {RichBlockKind(V::BulletedList), 1}, {RichBlockKind(V::NumberedList), 0},
      {RichBlockKind(V::NumberedList), 0}, {RichBlockKind(V::NumberedList), 1}, {RichBlockKind(V::NumberedList), 1},
      {RichBlockKind(V::NumberedList), 0}, {RichBlockKind::todo(false), 0}, {RichBlockKind::todo(false), 0},
      {RichBlockKind::heading(2), 0}, {RichBlockKind::paragraph(), 0}, {RichBlockKind(V::Toggle), 0},
      {RichBlockKind::paragraph(), 1}, {RichBlockKind::paragraph(), 1}, {RichBlockKind::paragraph(), 0},
      {RichBlockKind(V::Quote), 0}, {RichBlockKind::paragraph(), 0},
  };
  std::vector<BlockIndexRecord> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& c = cycle[i % std::size(cycle)];
    const std::uint64_t mix = (first_id + i) * 0x9E3779B97F4A7C15ull;
    auto r = record(first_id + i, c.kind, c.depth, 24.0 + static_cast<double>((mix >> 40) % 7) * 24.0);
    if ((mix >> 20) % 3 == 0) r.layout_meta.measured_height = 30.0 + static_cast<double>((mix >> 50) % 40);
    // One toggle in five folded: one block in a hundred.
    if (folds && i % std::size(cycle) == 14 && (i / std::size(cycle)) % 5 == 0) {
      r.flags |= tovrel::core::kBlockFlagFolded;
    }
    out.push_back(r);
  }
  return out;
}

DocumentRuntime document(bool folds) {
  auto rt = DocumentRuntime::from_index(1, document_records(kBlocks, folds, 1), {}, 1, 720.0, 512,
                                        PagePolicy::stored_document());
  (void)rt->rebuild_derived_indexes();  // a generated document: the build above already checked it
  return std::move(*rt);
}

// Edits the structure index in place as a structural transaction does.
StructureSplice splice_structure(StructureIndex& s, std::size_t at, std::size_t removed,
                                 const std::vector<BlockIndexRecord>& inserted) {
  for (std::size_t i = at; i < at + removed; ++i) s.positions.erase(s.ids[i]);
  auto cut = [&](auto& column) {
    column.erase(column.begin() + static_cast<std::ptrdiff_t>(at),
                 column.begin() + static_cast<std::ptrdiff_t>(at + removed));
  };
  cut(s.ids), cut(s.parents), cut(s.depths), cut(s.kind_tags), cut(s.flags), cut(s.layout_metas);
  auto put = [&](auto& column, auto field) {
    std::vector<std::decay_t<decltype(field(inserted[0]))>> values;
    for (const auto& r : inserted) values.push_back(field(r));
    column.insert(column.begin() + static_cast<std::ptrdiff_t>(at), values.begin(), values.end());
  };
  if (!inserted.empty()) {
    put(s.ids, [](const BlockIndexRecord& r) { return r.id; });
    put(s.parents, [](const BlockIndexRecord& r) { return r.parent_id; });
    put(s.depths, [](const BlockIndexRecord& r) { return r.depth; });
    put(s.kind_tags, [](const BlockIndexRecord& r) { return r.kind_tag; });
    put(s.flags, [](const BlockIndexRecord& r) { return r.flags; });
    put(s.layout_metas, [](const BlockIndexRecord& r) { return r.layout_meta; });
  }
  for (std::size_t i = at; i < s.len(); ++i) s.positions[s.ids[i]] = i;
  ++s.structure_version;
  return {at, removed, inserted.size()};
}

std::vector<BlockIndexRecord> records_at(const StructureIndex& s, std::size_t at, std::size_t count) {
  std::vector<BlockIndexRecord> out;
  for (std::size_t i = at; i < at + count; ++i) {
    out.push_back({s.ids[i], s.parents[i], s.depths[i], s.kind_tags[i], s.flags[i], s.layout_metas[i]});
  }
  return out;
}

std::expected<void, RuntimeError> bring_up_to_date(DocumentRuntime& rt, const std::vector<StructureSplice>& splices,
                                                  bool full) {
  return full ? rt.rebuild_derived_indexes() : rt.update_derived_indexes(splices);
}

// One block inserted at 50,000, then removed again: every iteration is one
// single-block splice.
void insert_one(benchmark::State& state, bool full) {
  DocumentRuntime rt = document(state.range(0) != 0);
  bool inserted = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<StructureSplice> splices;
    if (inserted) {
      splices.push_back(splice_structure(RuntimeParts::structure(rt).edit_index(), 50000, 1, {}));
    } else {
      splices.push_back(splice_structure(RuntimeParts::structure(rt).edit_index(), 50000, 0,
                                         {record(rt.allocate_block_id(), RichBlockKind::paragraph(), 0, 40.0)}));
    }
    inserted = !inserted;
    state.ResumeTiming();
    auto ok = bring_up_to_date(rt, splices, full);
    benchmark::DoNotOptimize(ok);
  }
}
void BM_InsertOneBlock_Update(benchmark::State& state) { insert_one(state, false); }
void BM_InsertOneBlock_Baseline_FullRebuild(benchmark::State& state) { insert_one(state, true); }
BENCHMARK(BM_InsertOneBlock_Update)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertOneBlock_Baseline_FullRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The 1,000 blocks from 20,000 moved to 70,000 and back: a removal and an
// insertion each time.
void move_range(benchmark::State& state, bool full) {
  DocumentRuntime rt = document(state.range(0) != 0);
  bool forward = true;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t from = forward ? 20000 : 70000, to = forward ? 70000 : 20000;
    auto moved = records_at(rt.structure().index(), from, 1000);
    std::vector<StructureSplice> splices;
    splices.push_back(splice_structure(RuntimeParts::structure(rt).edit_index(), from, 1000, {}));
    splices.push_back(splice_structure(RuntimeParts::structure(rt).edit_index(), to, 0, moved));
    --RuntimeParts::structure(rt).edit_index().structure_version;  // one transaction
    forward = !forward;
    state.ResumeTiming();
    auto ok = bring_up_to_date(rt, splices, full);
    benchmark::DoNotOptimize(ok);
  }
}
void BM_MoveThousandBlocks_Update(benchmark::State& state) { move_range(state, false); }
void BM_MoveThousandBlocks_Baseline_FullRebuild(benchmark::State& state) { move_range(state, true); }
BENCHMARK(BM_MoveThousandBlocks_Update)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveThousandBlocks_Baseline_FullRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 5,000 blocks pasted at 50,000 (removed again untimed).
void paste_many(benchmark::State& state, bool full) {
  DocumentRuntime rt = document(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    const BlockId first = rt.data().next_block_id();
    RuntimeParts::data(rt).seed_ids(0, rt.data().next_block_id() + 4999);
    auto pasted = document_records(5000, state.range(0) != 0, first);
    std::vector<StructureSplice> splices{splice_structure(RuntimeParts::structure(rt).edit_index(), 50000, 0, pasted)};
    state.ResumeTiming();
    auto ok = bring_up_to_date(rt, splices, full);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    std::vector<StructureSplice> undo{splice_structure(RuntimeParts::structure(rt).edit_index(), 50000, 5000, {})};
    (void)rt.update_derived_indexes(undo);  // untimed reset; the benchmark checks the timed call
    state.ResumeTiming();
  }
}
void BM_PasteFiveThousandBlocks_Update(benchmark::State& state) { paste_many(state, false); }
void BM_PasteFiveThousandBlocks_Baseline_FullRebuild(benchmark::State& state) { paste_many(state, true); }
BENCHMARK(BM_PasteFiveThousandBlocks_Update)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteFiveThousandBlocks_Baseline_FullRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
