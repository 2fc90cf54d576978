#include "tovrel/core/edit_transaction_json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tovrel/core/json_testing.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using testing::read_error;
using testing::rewrite;

constexpr const char* kMinimal = R"({"id":1,"ops":[],"inverse_ops":[],"affected_blocks":[],"timestamp":1,"kind":"Typing"})";
constexpr const char* kMinimalWritten =
    R"({"id":1,"origin":"user","preconditions":[],"ops":[],"inverse_ops":[],"affected_blocks":[],"before_selection":null,"after_selection":null,"before_selected_blocks":[],"after_selected_blocks":[],"before_anchor":null,"after_anchor":null,"timestamp":1,"kind":"Typing"})";

TEST(EditTransactionJson, SmallestObjectAndDefaults) {
  auto tx = edit_transaction_from_json(kMinimal);
  ASSERT_TRUE(tx) << tx.error().to_string();
  EXPECT_EQ(tx->origin, TransactionOrigin::User);
  EXPECT_TRUE(tx->preconditions.empty());
  EXPECT_FALSE(tx->before_selection);
  EXPECT_EQ(edit_transaction_to_json(*tx), kMinimalWritten);
  EXPECT_EQ(rewrite<EditTransaction>(
                R"([1,"user",[],[],[],[],null,null,[],[],null,null,1,"Typing"])"),
            kMinimalWritten);
  EXPECT_EQ(rewrite<EditTransaction>(
                R"({"kind":"Typing","timestamp":1,"x":{"y":[1,{}]},"affected_blocks":[],"inverse_ops":[],"ops":[],"id":1,"origin":{"ai":null}})"),
            std::string(kMinimalWritten).replace(std::string(kMinimalWritten).find("user"), 4, "ai"));
}

TEST(EditTransactionJson, Refusals) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":1,"ops":[],"inverse_ops":[],"affected_blocks":[],"timestamp":1})", "missing field `kind` at line 1 column 69"},
      {R"({"id":1,"inverse_ops":[],"affected_blocks":[],"timestamp":1})", "missing field `ops` at line 1 column 60"},
      {R"({"id":1,"id":1})", "duplicate field `id` at line 1 column 12"},
      {R"({"id":1,"origin":"User"})",
       "unknown variant `User`, expected one of `user`, `ime`, `undo`, `redo`, `remote`, `ai`, `plugin`, `host`, "
       "`import`, `migration` at line 1 column 23"},
      {R"({"id":1,"kind":"typing"})",
       "unknown variant `typing`, expected one of `Typing`, `CompositionCommit`, `Paste`, `AiApply`, `DragDrop`, "
       "`Format`, `ExplicitCommand`, `BlockStructureChange` at line 1 column 23"},
      {R"({"id":1,"origin":null})", "expected value at line 1 column 18"},
      {R"({"id":1,"preconditions":null})", "invalid type: null, expected a sequence at line 1 column 28"},
      {R"({"id":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 8"},
      {R"({"id":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 9"},
      {R"({"id":"5"})", "invalid type: string \"5\", expected u64 at line 1 column 9"},
      {R"([1,"user",[],[],[],[],null,null,[],[],null,null,1])",
       "invalid length 13, expected struct EditTransaction with 14 elements at line 1 column 50"},
      {R"([1,"user"])", "invalid length 3, expected struct EditTransaction with 14 elements at line 1 column 10"},
      {R"([1,"user",[],[],[],[]])", "invalid length 6, expected struct EditTransaction with 14 elements at line 1 column 22"},
      {R"(5)", "invalid type: integer `5`, expected struct EditTransaction at line 1 column 1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read_error<EditTransaction>(in), out) << in;
  EXPECT_TRUE(edit_transaction_from_json(std::string(kMinimal) + " \n"));
  EXPECT_EQ(edit_transaction_from_json(std::string(kMinimal) + " {}").error().to_string(),
            "trailing characters at line 1 column 87");
}

TEST(EditTransactionJson, PreconditionsSelectionsAnchors) {
  EditTransaction tx;
  tx.id = tx.timestamp = UINT64_MAX;
  tx.preconditions = {{TransactionPrecondition::Kind::DocumentRevision, 7, 0},
                      {TransactionPrecondition::Kind::BlockContentVersion, 12, 3},
                      {TransactionPrecondition::Kind::BlockAbsent, 12, 0}};
  tx.before_selection = DocumentSelection{{12, 5, TextAffinity::Downstream}, {12, 2, TextAffinity::Upstream}};
  tx.before_anchor = ScrollAnchor{3, 12.0, 0.5};
  tx.affected_blocks = {5, 5, 3};
  tx.kind = TransactionKind::Paste;
  const std::string text = edit_transaction_to_json(tx);
  EXPECT_EQ(text,
            R"({"id":18446744073709551615,"origin":"user","preconditions":[{"DocumentRevision":7},{"BlockContentVersion":{"block_id":12,"version":3}},{"BlockAbsent":12}],"ops":[],"inverse_ops":[],"affected_blocks":[5,5,3],)"
            R"("before_selection":{"anchor":{"block_id":12,"offset":5,"affinity":"Downstream"},"focus":{"block_id":12,"offset":2,"affinity":"Upstream"}},"after_selection":null,"before_selected_blocks":[],"after_selected_blocks":[],)"
            R"("before_anchor":{"block_id":3,"offset_in_block":12.0,"viewport_y":0.5},"after_anchor":null,"timestamp":18446744073709551615,"kind":"Paste"})");
  EXPECT_TRUE(testing::round_trips(tx));

  const std::string head = R"({"id":1,"ops":[],"inverse_ops":[],"affected_blocks":[],"timestamp":1,"kind":"Typing",)";
  auto with = [&](const char* member) { return head + member + "}"; };
  auto pre = edit_transaction_from_json(with(R"("preconditions":[{"BlockContentVersion":[12,3]}])"));
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->preconditions[0], (TransactionPrecondition{TransactionPrecondition::Kind::BlockContentVersion, 12, 3}));
  const std::pair<const char*, const char*> refused[] = {
      {R"("preconditions":["BlockExists"])", "invalid type: unit variant, expected newtype variant at line 1 column 116"},
      {R"("preconditions":[{"DocumentRevision":1,"StructureVersion":2}])", "expected value at line 1 column 123"},
      {R"("preconditions":[{}])", "expected value at line 1 column 104"},
      {R"("preconditions":[{"BlockExists":-1}])", "invalid value: integer `-1`, expected u64 at line 1 column 119"},
      {R"("preconditions":[{"BlockContentVersion":[12]}])",
       "invalid length 1, expected struct variant TransactionPrecondition::BlockContentVersion with 2 elements at line 1 column 129"},
      {R"("before_selection":{})", "missing field `anchor` at line 1 column 106"},
      {R"("before_selection":{"anchor":[1,2,"Upstream"],"focus":{"block_id":1,"offset":2}})",
       "missing field `affinity` at line 1 column 164"},
      {R"("before_selection":{"anchor":[1,2,"upstream"],"focus":[1,2,"Upstream"]})",
       "unknown variant `upstream`, expected `Upstream` or `Downstream` at line 1 column 129"},
  };
  for (const auto& [member, err] : refused) EXPECT_EQ(read_error<EditTransaction>(with(member)), err) << member;
  auto anchor = edit_transaction_from_json(with(R"("after_anchor":{"block_id":1,"offset_in_block":3,"viewport_y":12})"));
  ASSERT_TRUE(anchor);
  EXPECT_EQ(anchor->after_anchor, (ScrollAnchor{1, 3.0, 12.0}));
  EXPECT_NE(edit_transaction_to_json(*anchor).find(R"("viewport_y":12.0)"), std::string::npos);
}

// A scroll anchor with a non-finite offset has no JSON form: it is refused
// where it is made, written as an absent anchor, and a stored anchor whose
// offsets are null reads as absent instead of failing the transaction.
TEST(EditTransactionJson, NonFiniteAnchorsNeverMakeAnEntryUnreadable) {
  EXPECT_FALSE(ScrollAnchor::make(1, std::nan(""), 0));
  EXPECT_FALSE(ScrollAnchor::make(1, 0, std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(ScrollAnchor::make(1, 0, 0));
  EditTransaction tx;
  tx.before_anchor = ScrollAnchor{1, 0.0, std::nan("")};
  const std::string text = edit_transaction_to_json(tx);
  EXPECT_NE(text.find(R"("before_anchor":null)"), std::string::npos);
  EXPECT_TRUE(edit_transaction_from_json(text));
  const std::string head = R"({"id":1,"ops":[],"inverse_ops":[],"affected_blocks":[],"timestamp":1,"kind":"Typing",)";
  auto old = edit_transaction_from_json(head + R"("before_anchor":{"block_id":1,"offset_in_block":4.0,"viewport_y":null}})");
  ASSERT_TRUE(old) << old.error().to_string();
  EXPECT_FALSE(old->before_anchor);
  EXPECT_EQ(read_error<EditTransaction>(head + R"("before_anchor":{"block_id":1,"offset_in_block":4.0}})"),
            "missing field `viewport_y` at line 1 column 137");
}

TEST(StoredTransaction, DecodesByEnvelopeVersion) {
  EditTransaction tx;
  tx.id = 9;
  tx.ops = make_shared_operations({EditOperation::InsertText{1, 0, "a"}});
  tx.inverse_ops = make_shared_operations({EditOperation::DeleteText{1, {0, 1}}});
  const auto env = edit_transaction_to_envelope(tx);
  EXPECT_EQ(env.domain, EnvelopeDomain::Operation);
  EXPECT_EQ(env.version, (SchemaVersion{1, 1}));
  auto back = decode_stored_transaction(env);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, tx);

  auto minor = env;
  minor.version = {1, 999};
  EXPECT_TRUE(decode_stored_transaction(minor));
  auto newer = env;
  newer.version = {2, 0};
  EXPECT_EQ(debug_string(decode_stored_transaction(newer).error()),
            "NewerMajor { version: SchemaVersion { major: 2, minor: 0 } }");
  auto old = env;
  old.version = {0, 3};
  EXPECT_EQ(decode_stored_transaction(old).error(),
            TransactionDecodeError(transaction_decode_error::NeedsMigration{{0, 3}}));
  auto wrong = env;
  wrong.domain = EnvelopeDomain::BlockPayload;
  EXPECT_EQ(display(decode_stored_transaction(wrong).error()), "domain mismatch: expected Operation, got BlockPayload");

  auto unknown_op = VersionedEnvelope::wrap(
      EnvelopeDomain::Operation, {1, 4},
      R"({"id":1,"ops":[{"Teleport":{}}],"inverse_ops":[],"affected_blocks":[],"timestamp":1,"kind":"Typing"})");
  EXPECT_EQ(display(decode_stored_transaction(unknown_op).error()),
            "transaction from schema 1.4 contains unknown operation, rejecting whole transaction: unknown variant "
            "`Teleport`, expected one of `InsertText`, `DeleteText`, `SplitBlock`, `MergeBlocks`, `InsertBlock`, "
            "`DeleteBlock`, `MoveBlock`, `MoveBlockToParent`, `SetBlockKind`, `InsertBlocks`, `DeleteBlockRange`, "
            "`MoveBlockRange`, `Text`, `Block`, `Table`, `Collection`, `Comment`, `Asset` at line 1 column 26");
}

TEST(StoredTransaction, DecodeErrorTexts) {
  namespace tde = transaction_decode_error;
  const std::pair<TransactionDecodeError, std::string_view> cases[] = {
      {tde::DomainMismatch{envelope_error::DomainMismatch{EnvelopeDomain::Operation, EnvelopeDomain::Clipboard}},
       "domain mismatch: expected Operation, got Clipboard"},
      {tde::UnknownOperation{{1, 2}, "unknown variant `X` at line 1 column 3"},
       "transaction from schema 1.2 contains unknown operation, rejecting whole transaction: unknown variant `X` at "
       "line 1 column 3"},
      {tde::NeedsMigration{{0, 3}}, "NeedsMigration { version: SchemaVersion { major: 0, minor: 3 } }"},
      {tde::NewerMajor{{2, 0}}, "NewerMajor { version: SchemaVersion { major: 2, minor: 0 } }"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

TEST(StoredTransaction, UnknownPayloadSurvivesRewrite) {
  const std::string body =
      R"({"id":1,"ops":[{"Block":{"ReplacePayload":{"block_id":1,"before_kind":"Paragraph","before_payload":{"Slides" : {"n": 1.50, "a":[]}},"after_kind":"Paragraph","after_payload":"Empty"}}}],"inverse_ops":[],"affected_blocks":[1],"timestamp":1,"kind":"Format"})";
  auto tx = edit_transaction_from_json(body);
  ASSERT_TRUE(tx) << tx.error().to_string();
  const std::string again = edit_transaction_to_json(*tx);
  EXPECT_NE(again.find(R"("before_payload":{"Slides" : {"n": 1.50, "a":[]}})"), std::string::npos) << again;
}

// A payload kept as its raw text must still be JSON text: invalid UTF-8 or a
// lone surrogate escape in it is refused as in any string, instead of being
// kept and written into a transaction that could not be read back.
TEST(StoredTransaction, UnknownPayloadWithInvalidTextIsRefused) {
  const std::string head =
      R"({"id":1,"ops":[{"Block":{"ReplacePayload":{"block_id":1,"before_kind":"Paragraph","before_payload":{"Slides":{"t":")";
  const std::string tail =
      R"("}},"after_kind":"Paragraph","after_payload":"Empty"}}}],"inverse_ops":[],"affected_blocks":[1],"timestamp":1,"kind":"Format"})";
  const std::pair<std::string, const char*> cases[] = {
      {"\xFF\xFE", "invalid unicode code point at line 1 column 118"},
      {"ok \xC0\x80", "invalid unicode code point at line 1 column 121"},
      {"\xED\xA0\x80", "invalid unicode code point at line 1 column 119"},
      {"a\\n\xE2\x82", "invalid unicode code point at line 1 column 121"},
      {R"(\ud800)", "unexpected end of hex escape at line 1 column 122"},
      {R"(\ud800\u0041)", "lone leading surrogate in hex escape at line 1 column 127"},
      {R"(\udc00)", "lone leading surrogate in hex escape at line 1 column 121"},
  };
  for (const auto& [text, want] : cases) {
    // The same text as an ordinary string, with its opening quote at column
    // 115 instead of 1, gives the same refusal.
    const auto alone = pj::from_json<std::string>(std::string(114, ' ') + "\"" + text + "\"");
    EXPECT_EQ(alone.error().to_string(), want) << text;
    auto tx = edit_transaction_from_json(head + text + tail);
    ASSERT_FALSE(tx) << text;
    EXPECT_EQ(tx.error().to_string(), want) << text;
  }
  // Valid text, escapes and a surrogate pair are kept as they were written.
  const std::string fine = R"(\u00e9\ud83d\ude00 )" "\u4e2d";
  auto tx = edit_transaction_from_json(head + fine + tail);
  ASSERT_TRUE(tx) << tx.error().to_string();
  EXPECT_NE(edit_transaction_to_json(*tx).find(fine), std::string::npos);
}

TEST(EditTransaction, CopiesShareOperationLists) {
  EditTransaction a;
  a.ops = make_shared_operations({EditOperation::DeleteBlock{1}});
  EditTransaction b = a;
  EXPECT_EQ(a.ops.get(), b.ops.get());
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tovrel::core
