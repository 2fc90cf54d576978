// Property tests: every written value reads back equal and writes the same
// bytes again, measured exactly; unknown content keeps its bytes.
#include <gtest/gtest.h>

#include "tovrel/core/clipboard_envelope.h"
#include "tovrel/core/edit_transaction_json.h"
#include "tovrel/core/json_testing.h"
#include "tovrel/core/model_generator_testing.h"
#include "tovrel/core/repository_records.h"

namespace tovrel::core {
namespace {

using testing::ModelGenerator;
using testing::round_trips;

// Unmarked rich-text content is written as one string and reads back as one
// span; values built with such content are normalised before comparing.
void join_plain(std::vector<InlineSpan>& spans) {
  if (rich_text_has_marks(spans)) return;
  spans = {InlineSpan{rich_text_plain_text(spans), {}}};
}
void normalise(BlockPayload& p) {
  if (auto* i = p.get_if<ImagePayload>()) join_plain(i->caption);
  if (auto* v = p.get_if<VideoPayload>()) join_plain(v->caption);
  if (auto* c = p.get_if<CollectionPayload>()) join_plain(c->title);
}

TEST(RoundTrip, PayloadsKindsAndRecords) {
  ModelGenerator gen(42);
  for (int i = 0; i < 500; ++i) {
    BlockPayload p = gen.payload();
    normalise(p);
    ASSERT_TRUE(round_trips(p)) << i;
    ASSERT_TRUE(round_trips(gen.kind())) << i;
    ASSERT_TRUE(round_trips(gen.attrs())) << i;
    ASSERT_TRUE(round_trips(gen.index_record())) << i;
    ASSERT_TRUE(round_trips(gen.table())) << i;
  }
}

TEST(RoundTrip, WrittenTextIsStableUnderRewrite) {
  // Whatever the generator makes (unmarked content included), writing, reading
  // and writing again gives the same bytes, and the measure agrees.
  ModelGenerator gen(7);
  for (int i = 0; i < 300; ++i) {
    const EditTransaction tx = gen.transaction();
    const std::string text = edit_transaction_to_json(tx);
    auto back = edit_transaction_from_json(text);
    ASSERT_TRUE(back) << text << "\n" << back.error().to_string();
    ASSERT_EQ(edit_transaction_to_json(*back), text);
    ASSERT_EQ(platform::json::json_size(tx), text.size());
    auto env = decode_stored_transaction(edit_transaction_to_envelope(tx));
    ASSERT_TRUE(env);
  }
}

TEST(RoundTrip, UnknownContentKeepsItsBytesInsideTransactions) {
  const char* kinds[] = {R"({ "Kanban" :{"w":[1 ,2]}})", R"("Gallery")", "[1,\n2]", R"({"Heading":{"level":300}})"};
  const char* payloads[] = {R"({"Slides":{"deck" : [ {"n":1.50e2} ]}})", "\"RichText\"", "{}", "null"};
  for (const char* k : kinds) {
    for (const char* p : payloads) {
      const std::string body =
          std::string(R"({"id":1,"ops":[{"InsertBlocks":{"index":0,"blocks":[],"payloads":[{"block_id":1,"content_version":1,"kind":)") +
          k + R"(,"payload":)" + p + R"(}]}}],"inverse_ops":[],"affected_blocks":[],"timestamp":1,"kind":"Paste"})";
      auto tx = edit_transaction_from_json(body);
      ASSERT_TRUE(tx) << body;
      const std::string out = edit_transaction_to_json(*tx);
      EXPECT_NE(out.find(std::string("\"kind\":") + k + ",\"payload\":" + p + "}"), std::string::npos) << out;
      EXPECT_TRUE(round_trips(*tx));
    }
  }
}

TEST(RoundTrip, ClipboardAndRepositoryRecords) {
  ModelGenerator gen(99);
  for (int i = 0; i < 100; ++i) {
    BlockPayloadRecord rec = gen.payload_record();
    normalise(rec.payload);
    ASSERT_TRUE(round_trips(rec));
    ClipboardBlock b{gen.u64(), std::nullopt, static_cast<std::uint16_t>(gen.below(10)), gen.kind(), rec.payload};
    ASSERT_TRUE(round_trips(ClipboardSelection(BlocksSelection{{b}})));
    RepositoryDocumentMetadata m{gen.u64(), gen.text(), gen.text(), std::nullopt, gen.u64(), gen.u64(), gen.u64(), gen.u64()};
    ASSERT_TRUE(round_trips(m));
  }
}

}  // namespace
}  // namespace tovrel::core
