// The editor model: transaction JSON, span splicing and grapheme snapping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/unicode.h"
#include "tovrel/core/edit_transaction_json.h"

namespace {

using namespace tovrel::core;

// One typed character: a ReplaceSpans insertion and its mirror, with the
// caret before and after and the scroll anchor, as the runtime commits it.
EditTransaction typing_transaction() {
  EditTransaction tx;
  tx.id = tx.timestamp = 1234567;
  tx.origin = TransactionOrigin::User;
  tx.kind = TransactionKind::Typing;
  const auto surface = SurfaceId::block(4242);
  tx.ops = make_shared_operations(
      {TextEditOperation{TextEditOperation::ReplaceSpans{surface, {120, 120}, {}, {{"a", {}}}}}});
  tx.inverse_ops = make_shared_operations(
      {TextEditOperation{TextEditOperation::ReplaceSpans{surface, {120, 121}, {{"a", {}}}, {}}}});
  tx.affected_blocks = {4242};
  tx.preconditions = {{TransactionPrecondition::Kind::BlockContentVersion, 4242, 17}};
  tx.before_selection = DocumentSelection{{4242, 120, TextAffinity::Downstream}, {4242, 120, TextAffinity::Downstream}};
  tx.after_selection = DocumentSelection{{4242, 121, TextAffinity::Downstream}, {4242, 121, TextAffinity::Downstream}};
  tx.before_anchor = ScrollAnchor{4000, 12.5, 0.0};
  tx.after_anchor = ScrollAnchor{4000, 12.5, 0.0};
  return tx;
}

// 10,000 blocks inserted with their payloads (about 5 MB of JSON).
EditTransaction bulk_transaction() {
  EditOperation::InsertBlocks insert;
  insert.index = 0;
  for (std::uint64_t id = 1; id <= 10000; ++id) {
    BlockIndexRecord r;
    r.id = id;
    r.kind_tag = 1;
    r.layout_meta = {id, 24.0, std::nullopt, 3, 1, true};
    insert.blocks.push_back(r);
    std::vector<InlineSpan> spans;
    for (int s = 0; s < 3; ++s)
      spans.push_back({"Block " + std::to_string(id) + " 富文本 — some text with \"quotes\" and more words " +
                           std::to_string(s),
                       s % 2 ? std::vector<InlineMark>{InlineMark::bold(), InlineMark::link("https://example.com/a")}
                             : std::vector<InlineMark>{}});
    insert.payloads.push_back({id, 1, RichBlockKind::paragraph(), BlockPayload::rich_text(std::move(spans))});
  }
  EditTransaction tx;
  tx.id = tx.timestamp = 9;
  tx.kind = TransactionKind::Paste;
  tx.ops = make_shared_operations({std::move(insert)});
  tx.inverse_ops = make_shared_operations({EditOperation::DeleteBlockRange{{0, 10000}}});
  return tx;
}

void BM_TypingTransactionWrite(benchmark::State& state) {
  const EditTransaction tx = typing_transaction();
  std::string out;
  out.reserve(1024);
  for (auto _ : state) {
    out.clear();
    platform::json::Writer w(out);
    edit_transaction_serialize(w, tx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_TypingTransactionWrite);

void BM_TypingTransactionRead(benchmark::State& state) {
  const std::string text = edit_transaction_to_json(typing_transaction());
  for (auto _ : state) {
    auto tx = edit_transaction_from_json(text);
    benchmark::DoNotOptimize(tx);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TypingTransactionRead);

void BM_Baseline_NlohmannTypingParse(benchmark::State& state) {
  const std::string text = edit_transaction_to_json(typing_transaction());
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Baseline_NlohmannTypingParse);

void BM_Baseline_NlohmannTypingDump(benchmark::State& state) {
  const auto doc = nlohmann::json::parse(edit_transaction_to_json(typing_transaction()));
  for (auto _ : state) benchmark::DoNotOptimize(doc.dump());
}
BENCHMARK(BM_Baseline_NlohmannTypingDump);

void BM_BulkTransactionWrite(benchmark::State& state) {
  const EditTransaction tx = bulk_transaction();
  std::string out;
  out.reserve(8 << 20);
  for (auto _ : state) {
    out.clear();
    platform::json::Writer w(out);
    edit_transaction_serialize(w, tx);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_BulkTransactionWrite)->Unit(benchmark::kMillisecond);

void BM_BulkTransactionRead(benchmark::State& state) {
  const std::string text = edit_transaction_to_json(bulk_transaction());
  for (auto _ : state) {
    auto tx = edit_transaction_from_json(text);
    benchmark::DoNotOptimize(tx);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BulkTransactionRead)->Unit(benchmark::kMillisecond);

void BM_Baseline_NlohmannBulkParse(benchmark::State& state) {
  const std::string text = edit_transaction_to_json(bulk_transaction());
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Baseline_NlohmannBulkParse)->Unit(benchmark::kMillisecond);

void BM_Baseline_NlohmannBulkDump(benchmark::State& state) {
  const auto doc = nlohmann::json::parse(edit_transaction_to_json(bulk_transaction()));
  std::size_t size = 0;
  for (auto _ : state) {
    std::string s = doc.dump();
    size = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Baseline_NlohmannBulkDump)->Unit(benchmark::kMillisecond);

// A 64 KB paragraph of 2,000 spans of 32 bytes, every other one marked.
std::vector<InlineSpan> long_paragraph() {
  std::vector<InlineSpan> spans;
  for (int i = 0; i < 2000; ++i)
    spans.push_back({std::string(31, static_cast<char>('a' + i % 26)) + " ",
                     i % 2 ? std::vector<InlineMark>{InlineMark::bold()} : std::vector<InlineMark>{}});
  return spans;
}

// Inserting one byte in the middle of the paragraph (the runtime hands the
// list over; the kept spans are not copied). The paragraph is restored
// outside the timed region.
void BM_RichTextSpliceOneByte(benchmark::State& state) {
  std::vector<InlineSpan> spans = long_paragraph();
  const std::uint64_t mid = 32 * 1000 + 7;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    spans = RichText::splice(std::move(spans), mid, mid, {{"x", {}}});
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(spans.data());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // Undo: remove the inserted span and join the two halves again.
    spans[1000].text += spans[1002].text;
    spans.erase(spans.begin() + 1001, spans.begin() + 1003);
  }
}
BENCHMARK(BM_RichTextSpliceOneByte)->UseManualTime();

void BM_Baseline_CopyParagraphSpans(benchmark::State& state) {
  const std::vector<InlineSpan> spans = long_paragraph();
  for (auto _ : state) {
    std::vector<InlineSpan> copy = spans;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_Baseline_CopyParagraphSpans);

// A 1 MB paragraph of mixed scripts, emoji and combining marks.
std::string megabyte_paragraph() {
  std::string text;
  const std::string piece = "Hello wörld 中文字符 e\xcc\x81 👩‍👩‍👧 ";
  while (text.size() < (1 << 20)) text += piece;
  return text;
}

void BM_GraphemeSnapNearOffset(benchmark::State& state) {
  const std::string text = megabyte_paragraph();
  std::uint64_t offset = 517 * 1021;
  for (auto _ : state) {
    auto r = grapheme_snap_range(text, offset, offset + 3);
    benchmark::DoNotOptimize(r);
    offset = (offset + 7919) % text.size();
  }
}
BENCHMARK(BM_GraphemeSnapNearOffset);

void BM_Baseline_SegmentWholeParagraph(benchmark::State& state) {
  const std::string text = megabyte_paragraph();
  for (auto _ : state) benchmark::DoNotOptimize(platform::base::grapheme_count(text));
}
BENCHMARK(BM_Baseline_SegmentWholeParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
