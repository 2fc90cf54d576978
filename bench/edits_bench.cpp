// Pasting Markdown and moving a block range on a 100,000-block document.
//
// Run: build-*/bench/edits_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tovrel/import_export/markdown_blocks.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/structure_editor.h"

namespace {

using namespace tovrel::runtime;
using tovrel::core::BlockIndexRecord;
using tovrel::core::BlockPayloadRecord;
using tovrel::core::RichBlockKind;

constexpr std::uint64_t kBlocks = 100000;
constexpr BlockId kToggle = 10000;  // holds blocks 10001 … 10999 as children

// Paragraphs, except one toggle whose 999 followers are its children; the
// blocks the edits touch are resident.
DocumentRuntime document() {
  std::vector<BlockIndexRecord> records;
  std::vector<BlockPayloadRecord> window;
  for (BlockId id = 1; id <= kBlocks; ++id) {
    BlockIndexRecord r;
    r.id = id;
    const RichBlockKind kind = id == kToggle ? RichBlockKind(RichBlockKind::Variant::Toggle) : RichBlockKind::paragraph();
    r.kind_tag = tovrel::core::rich_block_kind_u16_tag(kind);
    if (id > kToggle && id < kToggle + 1000) {
      r.parent_id = kToggle;
      r.depth = 1;
    }
    r.layout_meta = {id, 24.0, std::nullopt, 0, 0, true};
    records.push_back(r);
    if (id == 50000 || id == kToggle)
      window.push_back({id, 1, kind, tovrel::core::BlockPayload::rich_text({{"Hello world", {}}})});
  }
  return std::move(*DocumentRuntime::from_index(1, std::move(records), std::move(window), 1, 720.0, 64,
                                                PagePolicy::stored_document()));
}

std::string markdown_5000() {
  std::string md;
  for (int i = 0; i < 1000; ++i) {
    md += "## Heading " + std::to_string(i) + "\n";
    md += "Some **bold** text and `code` " + std::to_string(i) + "\n";
    md += "- item\n  - nested item\n";
    md += "1. numbered\n\n";
  }
  return md;  // 5,000 blocks
}

MarkdownPasteDocument to_paste(const tovrel::import_export::MarkdownBlocks& blocks) {
  MarkdownPasteDocument doc{blocks.root_ids, {}};
  doc.blocks.reserve(blocks.blocks.size());
  for (const auto& b : blocks.blocks) {
    NewBlock n = new_block_record(b.id, b.kind, b.payload);
    n.parent = b.parent;
    n.depth = b.depth;
    doc.blocks.push_back(std::move(n));
  }
  return doc;
}

// Baseline: the Markdown parse alone, which the paste is measured beyond.
void BM_MarkdownParse5000(benchmark::State& state) {
  const std::string md = markdown_5000();
  for (auto _ : state) {
    tovrel::import_export::BlockCounter counter(kBlocks + 1);
    auto blocks = tovrel::import_export::convert_markdown_lines(md, 1, counter);
    benchmark::DoNotOptimize(blocks);
  }
}
BENCHMARK(BM_MarkdownParse5000)->Unit(benchmark::kMillisecond);

// The paste transaction of the parsed blocks at a caret in the middle of the
// document (undone outside the timing).
void BM_PasteMarkdown5000(benchmark::State& state) {
  DocumentRuntime rt = document();
  tovrel::import_export::BlockCounter counter(kBlocks + 1);
  const auto blocks = tovrel::import_export::convert_markdown_lines(markdown_5000(), 1, counter);
  if (blocks.blocks.size() != 5000) state.SkipWithError("markdown is not 5,000 blocks");
  const MarkdownPasteDocument doc = to_paste(blocks);
  for (auto _ : state) {
    state.PauseTiming();
    (void)rt.place_edit_caret(50000, 6);  // untimed setup; the benchmark checks the timed call
    state.ResumeTiming();
    auto pasted = rt.paste_markdown(doc, tovrel::core::TransactionKind::Paste, tovrel::core::TransactionOrigin::Import);
    state.PauseTiming();
    if (!pasted || !*pasted) state.SkipWithError("paste failed");
    (void)rt.undo();  // untimed reset; the benchmark checks the timed call
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteMarkdown5000)->Unit(benchmark::kMillisecond);

// Baseline: one copy of the structure's records, what any whole-structure
// pass costs.
void BM_StructureCopy(benchmark::State& state) {
  DocumentRuntime rt = document();
  for (auto _ : state) benchmark::DoNotOptimize(rt.index_records());
}
BENCHMARK(BM_StructureCopy)->Unit(benchmark::kMillisecond);

// Moving the toggle with its 999 children near the end of the document
// (moved back outside the timing).
void BM_MoveRange1000(benchmark::State& state) {
  DocumentRuntime rt = document();
  for (auto _ : state) {
    auto moved = rt.move_block_before(kToggle, 90000);
    state.PauseTiming();
    if (!moved || !*moved) state.SkipWithError("move failed");
    (void)rt.undo();  // untimed reset; the benchmark checks the timed call
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MoveRange1000)->Unit(benchmark::kMillisecond);

// The same move as one MoveBlockRange transaction (the caller's lookup of the
// toggle's children left out), moved back outside the timing.
void BM_MoveRange1000Transaction(benchmark::State& state) {
  DocumentRuntime rt = document();
  const std::uint64_t at = *rt.structure().index().position_of(kToggle);
  auto tx = [&](std::uint64_t from, std::uint64_t to) {
    const auto id = rt.take_transaction_id();
    return transaction_from_operations(id, tovrel::core::TransactionKind::DragDrop, id,
                                       {tovrel::core::edit_op::MoveBlockRange{{from, from + 1000}, to}}, {});
  };
  for (auto _ : state) {
    auto moved = rt.apply_transaction(tx(at, 90000), tovrel::core::TransactionOrigin::User);
    state.PauseTiming();
    if (!moved) state.SkipWithError("move failed");
    // Untimed move back; the benchmark checks the timed call.
    (void)rt.apply_transaction(tx(89000, at), tovrel::core::TransactionOrigin::User);
    RuntimeParts::history(rt).clear_journal();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MoveRange1000Transaction)->Unit(benchmark::kMillisecond);

// Its structure part alone: the in-place edit of the columns and the id map,
// without the derived indexes.
void BM_MoveRange1000StructureOnly(benchmark::State& state) {
  DocumentRuntime rt = document();
  const std::size_t at = *rt.structure().index().position_of(kToggle);
  for (auto _ : state) {
    StructureEditor e(RuntimeParts::structure(rt).edit_index(), StructureEditor::Mode::InPlace);
    e.move(at, 1000, 89000);
    e.sync_positions();
    e.release();
    state.PauseTiming();
    StructureEditor back(RuntimeParts::structure(rt).edit_index(), StructureEditor::Mode::InPlace);
    back.move(89000, 1000, at);
    back.sync_positions();
    back.release();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MoveRange1000StructureOnly)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
