// The document runtime on the 100,000-block demo document. Each index query
// has its naive form (a linear scan) beside it in the same binary.
//
// Run: build-*/bench/runtime_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tovrel/runtime/demo_document.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"

namespace {

using namespace tovrel::runtime;
using tovrel::core::BlockIndexRecord;
using tovrel::core::BlockPayloadRecord;

DocumentRuntime demo() { return std::move(*build_demo_runtime()); }

// ---- construction ---------------------------------------------------------

void BM_FromIndex(benchmark::State& state) {
  const auto records = demo_index_records(kDemoBlockCount);
  std::vector<BlockPayloadRecord> payloads;
  for (std::uint64_t p = 0; p < kDemoInitialPayloads; ++p) payloads.push_back(build_demo_block(p + 1, p));
  for (auto _ : state) {
    state.PauseTiming();
    auto r = records;
    auto w = payloads;
    state.ResumeTiming();
    auto rt = DocumentRuntime::from_index(kDemoDocumentId, std::move(r), std::move(w), 1, 720.0,
                                          kDemoInitialPayloads, demo_page_policy());
    benchmark::DoNotOptimize(rt);
  }
}
BENCHMARK(BM_FromIndex)->Unit(benchmark::kMillisecond);

// Baseline: one pass that copies the records into columns, no indexes.
void BM_FromIndex_Baseline_CopyColumns(benchmark::State& state) {
  const auto records = demo_index_records(kDemoBlockCount);
  for (auto _ : state) {
    std::vector<std::uint64_t> ids;
    std::vector<double> heights;
    ids.reserve(records.size());
    heights.reserve(records.size());
    for (const auto& r : records) {
      ids.push_back(r.id);
      heights.push_back(r.layout_meta.estimated_height);
    }
    benchmark::DoNotOptimize(ids.data());
    benchmark::DoNotOptimize(heights.data());
  }
}
BENCHMARK(BM_FromIndex_Baseline_CopyColumns)->Unit(benchmark::kMillisecond);

// ---- window projection ----------------------------------------------------

// A 150-block window around position 50,000 with 5 resident tables of 20 × 10.
DocumentRuntime projection_runtime() {
  DocumentRuntime rt = demo();
  const std::uint64_t start = 50000;
  for (std::uint64_t p = start; p < start + 150; ++p) {
    auto rec = build_demo_block(p + 1, p);
    if ((p - start) % 30 == 0) {
      tovrel::core::TablePayload t;
      for (int r = 0; r < 20; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 10; ++c) cells.push_back("cell " + std::to_string(r * 10 + c) + " 表格内容");
        t.rows.push_back(demo_table_row(cells));
      }
      rec.kind = tovrel::core::RichBlockKind(tovrel::core::RichBlockKind::Variant::Table);
      rec.payload = std::move(t);
    }
    rt.install_resident_record(std::move(rec));
  }
  RuntimeParts::payloads(rt).set_window(start, 150);
  return rt;
}

void BM_ProjectWindow150With5Tables(benchmark::State& state) {
  const DocumentRuntime rt = projection_runtime();
  for (auto _ : state) {
    ProjectionWindow w = rt.build_window_projection(50000, 50150, 50000, 50150);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_ProjectWindow150With5Tables)->Unit(benchmark::kMicrosecond);

// Baseline: the heights above the window by a linear scan, the query the
// projection answers with one height-index prefix.
void BM_ProjectWindow_Baseline_LinearHeightAbove(benchmark::State& state) {
  const DocumentRuntime rt = projection_runtime();
  for (auto _ : state) {
    double above = 0.0;
    for (std::uint64_t i = 0; i < 50000; ++i) above += rt.layout().heights().heights()[i];
    benchmark::DoNotOptimize(above);
  }
}
BENCHMARK(BM_ProjectWindow_Baseline_LinearHeightAbove)->Unit(benchmark::kMicrosecond);

// ---- measured heights -----------------------------------------------------

void BM_FlushMeasuredHeights300(benchmark::State& state) {
  DocumentRuntime rt = demo();
  double bump = 1.0;
  for (auto _ : state) {
    state.PauseTiming();
    bump = bump > 50 ? 1.0 : bump + 3.0;
    for (std::uint64_t p = 0; p < 300; ++p) {
      const auto* r = rt.resident(p + 1);
      const double h = effective_height(rt.structure().index().layout_metas[p]) + bump;
      (void)rt.queue_measured_height(p + 1, r->content_version, h, true);  // finite heights: never refused
    }
    state.ResumeTiming();
    auto changed = rt.apply_height_flush(HeightFlushPriority::Normal);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_FlushMeasuredHeights300)->Unit(benchmark::kMicrosecond);

// Baseline: the naive way to apply 300 heights, a full prefix-sum rebuild.
void BM_FlushMeasuredHeights_Baseline_PrefixRebuild(benchmark::State& state) {
  const DocumentRuntime rt = demo();
  std::vector<double> heights = rt.layout().heights().heights();
  std::vector<double> prefix(heights.size() + 1);
  for (auto _ : state) {
    for (std::uint64_t p = 0; p < 300; ++p) heights[p] += 1.0;
    for (std::size_t i = 0; i < heights.size(); ++i) prefix[i + 1] = prefix[i] + heights[i];
    benchmark::DoNotOptimize(prefix.data());
  }
}
BENCHMARK(BM_FlushMeasuredHeights_Baseline_PrefixRebuild)->Unit(benchmark::kMicrosecond);

// ---- locate in a 1,000,000-block index -------------------------------------

struct Million {
  HeightIndex index;
  std::vector<double> ys;
  Million() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> h(13.0, 400.0);
    std::vector<double> hs(1'000'000);
    for (double& v : hs) v = h(rng);
    index = *HeightIndex::from_heights(hs, std::vector<std::uint8_t>(hs.size(), kHeightEstimated));
    std::uniform_real_distribution<double> y(0.0, index.total());
    ys.resize(1024);
    for (double& v : ys) v = y(rng);
  }
};
const Million& million() {
  static const Million m;
  return m;
}

void BM_LocateMillion(benchmark::State& state) {
  const Million& m = million();
  std::size_t i = 0;
  for (auto _ : state) {
    auto l = m.index.locate(m.ys[i++ & 1023]);
    benchmark::DoNotOptimize(l);
  }
}
BENCHMARK(BM_LocateMillion)->Unit(benchmark::kNanosecond);

void BM_LocateMillion_Baseline_LinearScan(benchmark::State& state) {
  const Million& m = million();
  const auto& hs = m.index.heights();
  std::size_t i = 0;
  for (auto _ : state) {
    const double y = m.ys[i++ & 1023];
    double top = 0.0;
    std::size_t k = 0;
    while (k + 1 < hs.size() && top + hs[k] <= y) top += hs[k++];
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(BM_LocateMillion_Baseline_LinearScan)->Unit(benchmark::kNanosecond);

// ---- structural rebuilds ----------------------------------------------------

void BM_RebuildAfterFold(benchmark::State& state) {
  DocumentRuntime rt = demo();
  bool folded = false;
  for (auto _ : state) {
    folded = !folded;
    auto ok = rt.set_block_folded(36 * 100 + 1, folded);  // a chapter heading
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_RebuildAfterFold)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterInsert(benchmark::State& state) {
  DocumentRuntime rt = demo();
  for (auto _ : state) {
    state.PauseTiming();
    // One row inserted in the middle of the structure, as an insertion stages it.
    auto& s = RuntimeParts::structure(rt).edit_index();
    const std::size_t at = 50000;
    const BlockId id = rt.allocate_block_id();
    s.ids.insert(s.ids.begin() + at, id);
    s.parents.insert(s.parents.begin() + at, std::nullopt);
    s.depths.insert(s.depths.begin() + at, 0);
    s.kind_tags.insert(s.kind_tags.begin() + at, 1);
    s.flags.insert(s.flags.begin() + at, 0);
    s.layout_metas.insert(s.layout_metas.begin() + at, tovrel::core::BlockLayoutMeta{id, 40.0, {}, 0, 0, true});
    for (std::size_t i = at; i < s.ids.size(); ++i) s.positions[s.ids[i]] = i;
    state.ResumeTiming();
    auto ok = rt.rebuild_derived_indexes();
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_RebuildAfterInsert)->Unit(benchmark::kMillisecond);

// Baseline: walking the structure once and copying its ids, the least any
// rebuild of the visible list must do.
void BM_Rebuild_Baseline_CopyIds(benchmark::State& state) {
  const DocumentRuntime rt = demo();
  for (auto _ : state) {
    std::vector<BlockId> ids = rt.structure().index().ids;
    benchmark::DoNotOptimize(ids.data());
  }
}
BENCHMARK(BM_Rebuild_Baseline_CopyIds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
