// Writes the fuzz seed corpora when TOVREL_WRITE_FUZZ_SEEDS names the module
// folder; otherwise skipped. The committed seeds are checked by the
// <target>_replay tests (cmake/BreloModule.cmake), which feed each one to its
// fuzz target with every test build.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tovrel/core/clipboard_envelope.h"
#include "tovrel/core/edit_transaction_json.h"
#include "tovrel/core/model_generator_testing.h"

namespace tovrel::core {
namespace {

namespace fs = std::filesystem;

void write_seed(const fs::path& dir, int n, const std::string& text) {
  fs::create_directories(dir);
  std::ofstream(dir / ("seed-" + std::to_string(n))) << text;
}

TEST(FuzzSeeds, WriteWhenAsked) {
  const char* root = std::getenv("TOVREL_WRITE_FUZZ_SEEDS");
  if (root == nullptr) GTEST_SKIP() << "set TOVREL_WRITE_FUZZ_SEEDS to the module folder to regenerate seeds";
  const fs::path corpus = fs::path(root) / "fuzz_corpus";
  testing::ModelGenerator gen(2024);
  for (int i = 0; i < 12; ++i) {
    write_seed(corpus / "transaction_fuzz", i, edit_transaction_to_json(gen.transaction(3)));
    write_seed(corpus / "operation_fuzz", i, edit_operation_to_json(gen.operation()));
    write_seed(corpus / "payload_fuzz", i, block_payload_to_json(gen.payload()));
    ClipboardBlock b{static_cast<std::uint64_t>(i), std::nullopt, 0, RichBlockKind::paragraph(), BlockPayload::rich_text(gen.spans(2))};
    const auto built = build_clipboard_envelope(BlocksSelection{{b}}, 7);
    if (built.text.find('\n') == std::string::npos) write_seed(corpus / "clipboard_envelope_fuzz", i, built.text + "\n" + built.metadata_json);
  }
}

}  // namespace
}  // namespace tovrel::core
