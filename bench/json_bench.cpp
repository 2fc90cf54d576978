// JSON read and write of a 5 MB document: our codec (free-form tree and
// typed records) against nlohmann-json's DOM parse and dump of the same bytes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/json.h"

namespace bench {
using platform::json::Tag;

struct Span {
  std::string text;
  std::vector<std::string> marks;
  std::optional<std::string> link;
};
constexpr auto json_schema(Tag<Span>) {
  using namespace platform::json;
  return record("Span", field("text", &Span::text), field("marks", &Span::marks).or_default(),
                field("link", &Span::link));
}

struct Paragraph {
  std::vector<Span> spans;
};
struct Code {
  std::string language;
  std::string text;
};
struct Image {
  std::string source;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double ratio = 0;
};
using Payload = std::variant<Paragraph, Code, Image>;
constexpr auto json_schema(Tag<Payload>) {
  using namespace platform::json;
  return tagged_enum<Payload>("Payload", struct_variant<Paragraph>("RichText", field("spans", &Paragraph::spans)),
                              struct_variant<Code>("Code", field("language", &Code::language), field("text", &Code::text)),
                              struct_variant<Image>("Image", field("source", &Image::source),
                                                    field("width", &Image::width), field("height", &Image::height),
                                                    field("ratio", &Image::ratio)));
}

struct Block {
  std::uint64_t id = 0;
  std::optional<std::uint64_t> parent_id;
  std::uint16_t depth = 0;
  bool folded = false;
  double estimated_height = 0;
  Payload payload;
};
constexpr auto json_schema(Tag<Block>) {
  using namespace platform::json;
  return record("Block", field("id", &Block::id), field("parent_id", &Block::parent_id), field("depth", &Block::depth),
                field("folded", &Block::folded), field("estimated_height", &Block::estimated_height),
                field("payload", &Block::payload));
}

struct Document {
  std::string title;
  std::uint64_t version = 0;
  std::vector<Block> blocks;
};
constexpr auto json_schema(Tag<Document>) {
  using namespace platform::json;
  return record("Document", field("title", &Document::title), field("version", &Document::version),
                field("blocks", &Document::blocks));
}

// A deterministic document of about 5 MB: mixed text (with escapes and
// non-ASCII), integers up to 64 bits, doubles, nesting.
const std::string& document() {
  static const std::string text = [] {
    std::mt19937_64 rng(42);
    static const char* words[] = {"note", "the", "quick", "block", "résumé", "数据", "line\nbreak",
                                  "quote\"d", "tab\there", "path/to", "emoji😀", "sync"};
    auto sentence = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += std::string(i ? " " : "") + words[rng() % 12];
      return s;
    };
    Document doc{"Benchmark document", 0xFFFFFFFFFFFFull, {}};
    std::uint64_t id = 1;
    std::uint64_t size = 0;
    while (size < 5u * 1024 * 1024) {
      Block b;
      b.id = id++ * 0x9E3779B97F4A7C15ull >> 1;
      if (id % 3) b.parent_id = b.id / 7;
      b.depth = static_cast<std::uint16_t>(rng() % 8);
      b.folded = rng() % 5 == 0;
      b.estimated_height = static_cast<double>(rng() % 100000) / 37.0;
      switch (rng() % 4) {
        case 0:
        case 1: {
          Paragraph p;
          for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
            Span s{sentence(3 + static_cast<int>(rng() % 10)), {}, {}};
            if (rng() % 3 == 0) s.marks = {"Bold", "Italic"};
            if (rng() % 7 == 0) s.link = "https://example.org/" + std::to_string(rng() % 1000);
            p.spans.push_back(std::move(s));
          }
          b.payload = std::move(p);
          break;
        }
        case 2: b.payload = Code{"rust", sentence(20)}; break;
        default:
          b.payload = Image{"asset://" + std::to_string(rng()), static_cast<std::uint32_t>(rng() % 4000),
                            static_cast<std::uint32_t>(rng() % 4000), static_cast<double>(rng() % 1000) / 999.0};
      }
      size += platform::json::json_size(b) + 1;
      doc.blocks.push_back(std::move(b));
    }
    return platform::json::to_json(doc);
  }();
  return text;
}

void BM_OursReadValue(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = platform::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OursReadValue)->Unit(benchmark::kMillisecond);

void BM_OursReadRecords(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = platform::json::from_json<Document>(text);
    if (!v) state.SkipWithError(v.error().to_string().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OursReadRecords)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_OursWriteValue(benchmark::State& state) {
  const auto value = *platform::json::parse(document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = value.to_json();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_OursWriteValue)->Unit(benchmark::kMillisecond);

void BM_OursWriteRecords(benchmark::State& state) {
  const auto doc = *platform::json::from_json<Document>(document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = platform::json::to_json(doc);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_OursWriteRecords)->Unit(benchmark::kMillisecond);

// The same into an output buffer that is reused (as a stream or file buffer
// would be): no fresh pages and no regrowth per document.
void BM_OursWriteRecordsReusedBuffer(benchmark::State& state) {
  const auto doc = *platform::json::from_json<Document>(document());
  std::string out;
  for (auto _ : state) {
    out.clear();
    platform::json::write_json(out, doc);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_OursWriteRecordsReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  const auto value = nlohmann::json::parse(document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = value.dump();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace bench

BENCHMARK_MAIN();
