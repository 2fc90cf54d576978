#include <gtest/gtest.h>

#include <random>

#include "platform/base/format.h"
#include "tovrel/core/edit_transaction_json.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/runtime_testing.h"
#include "tovrel/runtime/table_moves.h"
#include "tovrel/runtime/transaction_envelope.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {
namespace {

using core::EditOperation;
using core::RichBlockKind;
using O = core::TransactionOrigin;
using V = RichBlockKind::Variant;

core::BlockIndexRecord rec(BlockId id, RichBlockKind kind = RichBlockKind::paragraph(), std::uint16_t depth = 0,
                           std::optional<BlockId> parent = std::nullopt, double h = 40.0) {
  core::BlockIndexRecord r;
  r.id = id;
  r.depth = depth;
  r.parent_id = parent;
  r.kind_tag = core::rich_block_kind_u16_tag(kind);
  r.layout_meta = {id, h, std::nullopt, 0, 0, true};
  return r;
}
core::BlockPayload rich(std::string t, std::vector<core::InlineMark> marks = {}) {
  return core::BlockPayload::rich_text({{std::move(t), std::move(marks)}});
}
core::BlockPayloadRecord pay(BlockId id, core::BlockPayload p, RichBlockKind kind = RichBlockKind::paragraph()) {
  return {id, 1, std::move(kind), std::move(p)};
}

// Blocks 1..3 at the top level, 4 a child of 3; all resident with texts "aaaa".."dddd".
DocumentRuntime fixture() {
  auto rt = DocumentRuntime::from_index(
      7, {rec(1), rec(2), rec(3, RichBlockKind(V::Toggle)), rec(4, RichBlockKind::paragraph(), 1, 3)},
      {pay(1, rich("aaaa")), pay(2, rich("bbbb")), pay(3, rich("cccc"), RichBlockKind(V::Toggle)), pay(4, rich("dddd"))},
      5, 720.0, 100, PagePolicy::stored_document());
  EXPECT_TRUE(rt) << display(rt.error());
  return std::move(*rt);
}

core::EditTransaction tx(std::vector<EditOperation> ops, std::vector<EditOperation> inverse = {},
                         std::uint64_t id = 100) {
  return transaction_from_operations(id, core::TransactionKind::ExplicitCommand, id, std::move(ops), std::move(inverse));
}

std::string refusal(DocumentRuntime& rt, std::vector<EditOperation> ops) {
  auto r = rt.apply_transaction(tx(std::move(ops)), O::User);
  return r ? std::string("applied") : display(r.error());
}

// The refusal's own message, without the text that says which kind it is.
std::string message_of(const TransactionError& e) {
  return std::visit(
      [](const auto& alternative) -> std::string {
        if constexpr (requires { alternative.message; }) {
          return alternative.message;
        } else {
          return "missing permission";
        }
      },
      e);
}

std::string text_of(const DocumentRuntime& rt, BlockId id) { return rt.resident(id)->payload.plain_text(); }

TEST(TransactionApply, PreconditionsAreCheckedInOrderWithTheirTexts) {
  DocumentRuntime rt = fixture();
  test_fixtures::residency_of(rt).remove_resident(2);
  using P = core::TransactionPrecondition;
  const std::uint64_t sv = rt.structure().index().structure_version;
  struct Case {
    std::vector<P> pre;
    std::string text;
  } cases[] = {
      {{{P::Kind::DocumentRevision, rt.data().revision() + 1, 0}},
       fmt::format("transaction precondition #0 failed: document revision is {}, expected {}", rt.data().revision(),
                   rt.data().revision() + 1)},
      {{{P::Kind::BlockExists, 1, 0}, {P::Kind::StructureVersion, sv + 9, 0}, {P::Kind::BlockExists, 99, 0}},
       fmt::format("transaction precondition #1 failed: structure version is {}, expected {}", sv, sv + 9)},
      {{{P::Kind::BlockContentVersion, 2, 3}},
       "transaction precondition #0 failed: block 2 content version is None, expected 3"},
      {{{P::Kind::BlockContentVersion, 1, 3}},
       "transaction precondition #0 failed: block 1 content version is Some(1), expected 3"},
      {{{P::Kind::BlockExists, 42, 0}}, "transaction precondition #0 failed: block 42 does not exist"},
      // Existence looks at the structure only: block 2 is not resident but exists.
      {{{P::Kind::BlockAbsent, 2, 0}}, "transaction precondition #0 failed: block 2 already exists"},
  };
  for (const auto& c : cases) {
    auto t = tx({core::edit_op::InsertText{1, 0, "x"}});
    t.preconditions = c.pre;
    auto r = rt.apply_transaction(t, O::User);
    ASSERT_FALSE(r);
    EXPECT_EQ(display(r.error()), c.text);
  }
  EXPECT_EQ(text_of(rt, 1), "aaaa");
  EXPECT_TRUE(rt.history().journal_outbox().empty());
}

TEST(TransactionApply, ErrorTexts) {
  namespace te = transaction_error;
  const std::pair<TransactionError, std::string_view> cases[] = {
      {te::MissingPermission{TransactionPermission::ManageAssets}, "transaction requires ManageAssets permission"},
      {te::PreconditionFailed{0, "document revision is 12, expected 11"},
       "transaction precondition #0 failed: document revision is 12, expected 11"},
      {te::OperationPreconditionFailed{2, "block 9 does not exist"},
       "transaction op #2 precondition failed: block 9 does not exist"},
      {te::InvalidStructure{"block 4 is its own ancestor"},
       "transaction produces invalid structure: block 4 is its own ancestor"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

TEST(TransactionApply, ARefusedOperationLeavesEverythingAsItWas) {
  DocumentRuntime rt = fixture();
  const auto records = rt.index_records();
  const auto revision = rt.data().revision();
  auto r = rt.apply_transaction(tx({core::edit_op::InsertText{1, 0, "x"}, core::edit_op::DeleteBlock{2},
                                    core::edit_op::DeleteBlock{9}},
                                   {core::edit_op::DeleteText{1, {0, 1}}}),
                                O::User);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()), "transaction op #2 precondition failed: block 9 does not exist");
  EXPECT_EQ(rt.index_records(), records);
  EXPECT_EQ(text_of(rt, 1), "aaaa");
  EXPECT_EQ(rt.data().revision(), revision);
  EXPECT_TRUE(rt.history().undo().undo_entries.empty());
  EXPECT_TRUE(rt.history().journal_outbox().empty());
  EXPECT_FALSE(rt.data().last_transaction_id());
}

TEST(TransactionApply, StructureOperationRefusals) {
  struct Case {
    std::vector<EditOperation> ops;
    std::string message;
  } cases[] = {
      {{core::edit_op::InsertBlock{5, rec(9)}}, "insert index 5 out of bounds (4 records)"},
      {{core::edit_op::InsertBlock{0, rec(2)}}, "block id 2 already exists"},
      {{core::edit_op::InsertBlocks{0, {}, {pay(8, rich("")), pay(9, rich(""))}}}, "insert carries 0 blocks but 2 payloads"},
      {{core::edit_op::InsertBlocks{0, {rec(8), rec(9)}, {pay(8, rich("")), pay(8, rich(""))}}},
       "insert carries duplicate payload for block 8"},
      {{core::edit_op::InsertBlocks{0, {rec(8)}, {pay(8, rich(""), RichBlockKind(V::Quote))}}},
       "insert block 8 kind tag does not match its payload kind"},
      {{core::edit_op::DeleteBlock{3}}, "block 3 has children; use DeleteBlockRange for subtrees"},
      {{core::edit_op::DeleteBlockRange{{1, 3}}}, "range 1..3 splits a subtree: block 4 keeps a deleted/moved parent 3"},
      {{core::edit_op::DeleteBlockRange{{2, 9}}}, "range 2..9 out of bounds (4 records)"},
      {{core::edit_op::MoveBlockRange{{3, 1}, 0}}, "range 3..1 out of bounds"},
      {{core::edit_op::MoveBlock{3, 0}}, "block 3 has children; use MoveBlockToParent"},
      {{core::edit_op::MoveBlockToParent{3, 4, 0}}, "target parent 4 does not exist or is inside the moved subtree"},
      {{core::edit_op::SplitBlock{1, 2, 2}}, "new block id 2 already exists"},
      {{core::edit_op::SplitBlock{1, 5, 9}}, "offset 5 beyond text length 4"},
      {{core::edit_op::MergeBlocks{2, 3}}, "block 3 has children and cannot be merged"},
      {{core::edit_op::DeleteBlock{2}, core::edit_op::InsertText{2, 0, "x"}},
       "block 2 was deleted earlier in this transaction"},
      {{core::edit_op::DeleteBlock{2}, core::edit_op::SetBlockKind{2, 1}}, "block 2 does not exist"},
      // Parent/depth problems surface in the validation walk.
      {{core::edit_op::InsertBlock{4, rec(9, RichBlockKind::paragraph(), 2, 3)}},
       "block 9 parent/depth mismatch: parent 3, nearest ancestor 4 at depth 1"},
  };
  for (const auto& c : cases) {
    DocumentRuntime rt = fixture();
    auto r = rt.apply_transaction(tx(c.ops), O::User);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(message_of(r.error()), c.message);
  }
}

TEST(TransactionApply, ValidationWalkCases) {
  auto r = [](BlockId id, std::uint16_t depth, std::optional<BlockId> parent) {
    return rec(id, RichBlockKind::paragraph(), depth, parent);
  };
  struct Case {
    std::vector<core::BlockIndexRecord> records;
    std::string message;  // empty: valid
  } cases[] = {
      {{r(1, 0, {}), r(2, 1, 1), r(3, 1, 1)}, ""},
      {{r(1, 0, {}), r(2, 2, 1)}, "block 2 parent/depth mismatch: parent 1, nearest ancestor 1 at depth 0"},
      {{r(5, 1, {})}, "root block 5 must have depth 0, got 1"},
      {{r(5, 1, 3)}, "block 5 has parent 3 but no ancestor"},
      {{r(1, 0, {}), r(2, 0, 1)}, "block 2 has parent 1 but no ancestor"},
      {{r(1, 0, {}), r(2, 1, 1), r(3, 2, {})}, "root block 3 must have depth 0, got 2"},
      {{r(1, 0, {}), r(1, 3, {})}, "duplicate block id 1"},
  };
  for (const auto& c : cases) {
    auto v = validate_structure(c.records);
    EXPECT_EQ(v ? std::string() : v.error(), c.message);
  }
}

TEST(TransactionApply, TextAndPayloadOperations) {
  DocumentRuntime rt = fixture();
  rt.install_resident_record(pay(2, rich("ab", {core::InlineMark::bold()})));
  ASSERT_TRUE(rt.apply_transaction(tx({core::edit_op::InsertText{2, 0, "x"}}), O::User));
  const auto* b = rt.resident(2)->payload.get_if<core::RichTextBody>();
  ASSERT_EQ(b->spans.size(), 2u);
  EXPECT_EQ(b->spans[0], (core::InlineSpan{"x", {}}));
  EXPECT_EQ(b->spans[1].text, "ab");
  struct Case {
    std::vector<EditOperation> ops;
    std::string message;
  } cases[] = {
      {{core::edit_op::DeleteText{1, {5, 3}}}, "inverted range 5..3"},
      {{core::edit_op::InsertText{1, 9, "x"}}, "offset 9 beyond text length 4"},
      {{core::TextEditOperation{core::text_op::ReplaceSpans{core::SurfaceId::ephemeral(1, 2), {0, 0}, {}, {}}}},
       "ephemeral text surfaces cannot be persisted"},
      {{core::TextEditOperation{core::text_op::ReplaceSpans{core::SurfaceId::block(1), {0, 9}, {}, {}}}},
       "text range 0..9 is invalid for 4 bytes"},
      {{core::TextEditOperation{core::text_op::ReplaceSpans{core::SurfaceId::block(1), {0, 2}, {{"a", {}}, {"a", {}}}, {}}}},
       "text replacement before spans no longer matches before state"},
      {{core::TextEditOperation{core::text_op::ReplaceSpans{core::SurfaceId::table_cell(1, 0, 0), {0, 0}, {}, {}}}},
       "block 1 is not a table"},
      {{core::BlockEditOperation{core::block_op::ReplacePayload{1, RichBlockKind::paragraph(), rich("zz"),
                                                                RichBlockKind::paragraph(), rich("q")}}},
       "block 1 payload no longer matches before state"},
      {{core::BlockEditOperation{core::block_op::SetAttrs{1, core::BlockAttrs{.folded = true}, {}}}},
       "block 1 attrs no longer match before state"},
  };
  for (const auto& c : cases) {
    auto r = rt.apply_transaction(tx(c.ops), O::User);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(message_of(r.error()), c.message);
  }
  // A code block takes text edits; an HTML block refuses InsertText.
  rt.install_resident_record(pay(1, core::HtmlBody{"<b>", true}, RichBlockKind(V::Html)));
  EXPECT_EQ(refusal(rt, {core::edit_op::InsertText{1, 0, "x"}}),
            "transaction op #0 precondition failed: block 1 payload Discriminant(10) does not accept text edits");
  ASSERT_TRUE(rt.apply_transaction(
      tx({core::TextEditOperation{core::text_op::ReplaceSpans{core::SurfaceId::block(1), {0, 0}, {}, {{"x", {}}}}}}),
      O::User));
  EXPECT_EQ(*rt.resident(1)->payload.get_if<core::HtmlBody>(), (core::HtmlBody{"x<b>", false}));
}

TEST(TransactionApply, ContentOnlyTransactionKeepsTheStructureAndBumpsLayoutOnce) {
  DocumentRuntime rt = fixture();
  const auto sv = rt.structure().index().structure_version;
  const auto lv = rt.structure().index().layout_metas[0].layout_version;
  auto r = rt.apply_transaction(tx({core::edit_op::InsertText{1, 0, "x"}, core::edit_op::InsertText{1, 0, "y"},
                                    core::edit_op::InsertText{2, 4, "z"}},
                                   {core::edit_op::DeleteText{1, {0, 2}}}),
                                O::User);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->structure_changed);
  EXPECT_EQ(rt.structure().index().structure_version, sv);
  EXPECT_EQ(rt.structure().index().layout_metas[0].layout_version, lv + 1);
  EXPECT_EQ(rt.resident(1)->content_version, 2u);
  EXPECT_EQ(text_of(rt, 1), "yxaaaa");
  EXPECT_EQ(r->changed_blocks, (std::vector<BlockId>{1, 2}));
  EXPECT_EQ(r->changed_range, (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  EXPECT_TRUE(r->history_recorded);
  ASSERT_EQ(rt.history().journal_outbox().size(), 1u);
}

TEST(TransactionApply, DeletingTheOnlyChangedBlockAndIdBookkeeping) {
  DocumentRuntime rt = fixture();
  rt.seed_ids_from_store(24, 0);
  auto r = rt.apply_transaction(tx({core::edit_op::DeleteBlock{2}}, {}, 10), O::Migration);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->changed_range);
  EXPECT_TRUE(r->content_versions.empty());
  EXPECT_EQ(r->changed_blocks, (std::vector<BlockId>{2}));
  EXPECT_EQ(rt.data().next_transaction_id(), 25u);
  EXPECT_TRUE(rt.history().journal_outbox().empty());  // migration is not journaled
  EXPECT_FALSE(rt.resident(2));
  ASSERT_TRUE(rt.apply_transaction(tx({}, {}, 30), O::User));
  EXPECT_EQ(rt.data().next_transaction_id(), 31u);
  EXPECT_EQ(rt.data().last_transaction_id(), 30u);
}

TEST(TransactionApply, FailedPageLayoutRebuildLeavesTheDocumentAsBefore) {
  DocumentRuntime rt = fixture();
  const auto records = rt.index_records();
  const auto sv = rt.structure().index().structure_version;
  const auto visible = rt.structure().visible().ids;
  const double total = rt.layout().heights().total();
  auto bad = rec(9, RichBlockKind::paragraph(), 0, std::nullopt, -2.0);
  auto r = rt.apply_transaction(tx({core::edit_op::InsertBlock{0, bad}}, {core::edit_op::DeleteBlock{9}}), O::User);
  ASSERT_FALSE(r);
  EXPECT_TRUE(std::holds_alternative<transaction_error::InvalidStructure>(r.error()));
  EXPECT_EQ(rt.index_records(), records);
  EXPECT_EQ(rt.structure().index().structure_version, sv);
  EXPECT_EQ(rt.structure().visible().ids, visible);
  EXPECT_EQ(rt.layout().heights().total(), total);
  EXPECT_FALSE(rt.structure().index().position_of(9));
  EXPECT_TRUE(rt.history().undo().undo_entries.empty());
  EXPECT_TRUE(rt.history().journal_outbox().empty());
}

TEST(TransactionApply, SetBlockKindKeepsParametersItsTagCannotCarry) {
  DocumentRuntime rt = fixture();
  rt.install_resident_record(pay(2, rich("b"), RichBlockKind::callout(core::CalloutVariant::Warning)));
  const auto tag = core::rich_block_kind_u16_tag(RichBlockKind::callout(core::CalloutVariant::Warning));
  ASSERT_TRUE(rt.apply_transaction(tx({core::edit_op::SetBlockKind{2, tag}}), O::User));
  EXPECT_EQ(rt.resident(2)->kind, RichBlockKind::callout(core::CalloutVariant::Warning));
  // A change to a parameterised kind is planned as a payload replacement, so
  // its undo restores the variant.
  auto plan = plan_block_kind_change(rt, 2, RichBlockKind::paragraph());
  ASSERT_TRUE(plan);
  EXPECT_TRUE(std::holds_alternative<core::BlockEditOperation>(plan->forward[0].value));
  ASSERT_TRUE(*rt.commit_local_structure_transaction(core::TransactionKind::BlockStructureChange, O::User,
                                                     plan->forward, plan->inverse, {}, {}, {}, {}, {}));
  EXPECT_EQ(rt.resident(2)->kind, RichBlockKind::paragraph());
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(rt.resident(2)->kind, RichBlockKind::callout(core::CalloutVariant::Warning));
  auto simple = plan_block_kind_change(rt, 1, RichBlockKind(V::Quote));
  EXPECT_TRUE(std::holds_alternative<core::edit_op::SetBlockKind>(simple->forward[0].value));
}

TEST(TransactionApply, TableOperations) {
  DocumentRuntime rt = fixture();
  core::TablePayload t;
  core::append_empty_table_rows(t.rows, 3, 2);
  t.columns.resize(2);
  t.header_rows = 1;
  t.rows[1].cells[0].spans = {{"r1", {}}};
  rt.install_resident_record(pay(2, t, RichBlockKind(V::Table)));
  const auto live = *rt.data().table_runtimes().at(2)->payload;
  auto stale = live;  // built before the cell text "r1" was typed
  stale.rows[1].cells[0].spans.clear();
  using T = core::TableEditOperation;
  auto table = [](auto op) { return EditOperation(T{op}); };
  struct Case {
    EditOperation op;
    std::string message;
  } cases[] = {
      {table(core::table_op::SetCellText{2, 5, 0, {}, {}}), "cell (5,0) out of bounds"},
      {table(core::table_op::SetCellText{2, 1, 0, {}, {}}), "cell (1,0) content changed since the transaction was built"},
      {table(core::table_op::InsertRows{2, 9, {}}), "row index 9 out of bounds"},
      {table(core::table_op::DeleteRows{2, 2, {live.rows[2], live.rows[2]}}), "row range 2+2 out of bounds"},
      {table(core::table_op::DeleteRows{2, 0, {live.rows[1]}}), "deleted rows changed since the transaction was built"},
      {table(core::table_op::InsertColumns{2, 0, {{}}, {{}, {}}}), "cells_by_row has 2 rows, table has 3"},
      {table(core::table_op::ResizeRow{2, 7, {}, {}}), "row 7 out of bounds"},
      {table(core::table_op::MoveRows{2, 0, 1, 2}), "multi-row move requires a range permutation operation"},
      {table(core::table_op::MoveRows{2, 0, 3, 1}), "table row move out of bounds rows=3 from=0 to=3"},
      {table(core::table_op::MergeCells{2, {}, stale, live}), "table changed since the merge/split transaction was built"},
      {table(core::table_op::SetCellAlign{2, {0, 0, 1, 1}, {{core::TableCellAlign::Left, core::TableCellAlign::Left}, {core::TableCellAlign::Left}}, core::TableCellAlign::Center}),
       "old align matrix does not match target range"},
      {EditOperation(T{core::table_op::InsertRows{1, 0, {}}}), "block 1 is not a table"},
  };
  for (const auto& c : cases) {
    auto r = rt.apply_transaction(tx({c.op}), O::User);
    ASSERT_FALSE(r) << c.message;
    if (!r) continue;
    EXPECT_EQ(message_of(r.error()), c.message);
  }
  ASSERT_TRUE(rt.apply_transaction(tx({table(core::table_op::InsertRows{2, 0, {live.rows[0]}})}), O::User));
  EXPECT_EQ(rt.data().table_runtimes().at(2)->payload->header_rows, 2u);
  EXPECT_EQ(rt.data().table_runtimes().at(2)->payload->rows.size(), 4u);
}

TEST(TransactionApply, CollectionCommentAndAssetOperations) {
  DocumentRuntime rt = fixture();
  core::CollectionPayload c;
  c.collection_id = 70;
  c.properties = {{1, "Name", core::CollectionPropertyKind::Title, false}, {2, "Link", core::CollectionPropertyKind::Url, false}};
  c.views = {{5, "All", core::CollectionViewLayout::Table}};
  c.active_view_id = 5;
  rt.install_resident_record(pay(2, c, RichBlockKind(V::Database)));
  using C = core::CollectionEditOperation;
  auto col = [](auto op) { return EditOperation(C{op}); };
  core::CollectionRecordSnapshot rec1{1, 70, std::nullopt, {{1, core::RichTextValue{{{"x", {}}}}}}};
  auto twice = rec1;
  twice.values.push_back(twice.values[0]);
  struct Case {
    EditOperation op;
    std::string message;
  } cases[] = {
      {col(core::collection_op::SetActiveView{2, 70, 9, 5}), "active view is Some(5), expected 9"},
      {col(core::collection_op::DeleteView{2, 70, 0, c.views[0]}), "active view must be changed before it can be deleted"},
      {col(core::collection_op::InsertRecord{2, 0, twice}), "record repeats property 1"},
      {col(core::collection_op::SetRecordValue{2, 70, 1, 2, {}, core::RichTextValue{}}), "property value is incompatible with Url"},
      {col(core::collection_op::UpdateProperty{99, 70, c.properties[0], c.properties[1]}),
       "property update cannot change stable property id"},
      {col(core::collection_op::SetTitle{2, 71, {}, {}}), "collection id is 70, expected 71"},
      {EditOperation(core::AssetEditOperation{core::asset_op::Detach{1, {5}}}), "asset 5 does not exist"},
      {EditOperation(core::CommentEditOperation{core::comment_op::CreateThread{{1, {core::SurfaceId::block(1), {0, 2}, "ab"}}}}),
       "comment quoted text no longer matches its anchor"},
      {EditOperation(core::CommentEditOperation{core::comment_op::UpdateMessage{9, {1, 1}, {1, 2}}}),
       "comment update cannot change stable identity fields"},
  };
  for (const auto& k : cases) {
    auto r = rt.apply_transaction(tx({k.op}), O::User);
    ASSERT_FALSE(r) << k.message;
    EXPECT_EQ(message_of(r.error()), k.message);
  }
  ASSERT_TRUE(rt.apply_transaction(tx({col(core::collection_op::InsertRecord{2, 0, rec1}),
                                       col(core::collection_op::SetRecordValue{2, 70, 1, 1, rec1.values[0].second, {}}),
                                       EditOperation(core::AssetEditOperation{core::asset_op::Attach{1, {5, "a.png"}}}),
                                       EditOperation(core::CommentEditOperation{core::comment_op::CreateThread{
                                           {3, {core::SurfaceId::block(1), {0, 2}, "aa"}}}})}),
                                   O::User));
  EXPECT_TRUE(rt.data().collection_records().at(70)[0].values.empty());
  EXPECT_EQ(rt.data().block_assets().at(1), (std::set<std::uint64_t>{5}));
  EXPECT_TRUE(rt.data().comment_threads().contains(3));
  EXPECT_EQ(rt.resident(1)->content_version, 2u);  // anchor and asset owner marked once
  EXPECT_EQ(refusal(rt, {EditOperation(core::AssetEditOperation{core::asset_op::Attach{2, {5, "b.png"}}})}),
            "transaction op #0 precondition failed: asset 5 has conflicting metadata");
}

TEST(UndoRedo, StructuralStepRoundTripAndRefusedUndoStaysPut) {
  DocumentRuntime rt = fixture();
  ASSERT_TRUE(*rt.commit_local_structure_transaction(
      core::TransactionKind::BlockStructureChange, O::User, {core::edit_op::InsertBlock{2, rec(9)}},
      {core::edit_op::DeleteBlock{9}}, {{core::TransactionPrecondition::Kind::BlockAbsent, 9, 0}}, {}, {}, {}, {}));
  EXPECT_EQ(rt.history().journal_outbox().back().affected_blocks, (std::vector<BlockId>{9}));
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_FALSE(rt.structure().index().position_of(9));
  EXPECT_EQ(rt.history().journal_outbox().back().origin, O::Undo);
  ASSERT_TRUE(rt.redo()->applied);
  EXPECT_EQ(rt.structure().index().position_of(9), 2u);
  EXPECT_EQ(rt.history().journal_outbox().back().origin, O::Redo);
  // The three journal records carry distinct ids.
  EXPECT_NE(rt.history().journal_outbox()[0].id, rt.history().journal_outbox()[1].id);
  EXPECT_NE(rt.history().journal_outbox()[1].id, rt.history().journal_outbox()[2].id);
  // A step whose inverse no longer applies stays on the undo side.
  ASSERT_TRUE(rt.apply_transaction(tx({core::edit_op::InsertText{9, 0, "x"}}), O::Remote));
  auto& e = test_fixtures::undo_history_of(rt).undo_entries.back();
  e.transaction->inverse_ops = core::make_shared_operations({core::edit_op::DeleteBlock{77}});
  auto failed = rt.undo();
  ASSERT_FALSE(failed);
  EXPECT_EQ(display(failed.error()), "transaction op #0 precondition failed: block 77 does not exist");
  EXPECT_EQ(rt.history().undo().undo_entries.size(), 1u);
  EXPECT_EQ(rt.history().undo().undo_events.size(), 1u);
  // Out-of-line entries need hydration first.
  e.kind = UndoEntry::Kind::Stored;
  e.transaction.reset();
  EXPECT_EQ(display(rt.undo().error()), "external undo transaction requires hydration");
  EXPECT_EQ(rt.history().undo().undo_events.size(), 1u);
}

TEST(UndoRedo, TypingMergeAndOutOfLineSteps) {
  DocumentRuntime rt = fixture();
  auto typing = [&](std::uint64_t id, std::uint64_t offset, std::string text) {
    auto t = transaction_from_operations(id, core::TransactionKind::Typing, id,
                                         {core::edit_op::InsertText{1, offset, text}},
                                         {core::edit_op::DeleteText{1, {offset, offset + text.size()}}});
    EXPECT_TRUE(rt.apply_transaction(t, O::User));
  };
  typing(1000, 0, "ab");
  typing(2000, 2, "c");     // 1000 apart, adjacent: merges
  typing(3001, 3, "d");     // 1001 apart: a new entry
  EXPECT_EQ(rt.history().undo().undo_entries.size(), 2u);
  EXPECT_EQ(rt.history().undo().undo_events.size(), 2u);
  const auto& merged = *rt.history().undo().undo_entries.front().transaction;
  EXPECT_EQ(merged.ops->size(), 2u);
  EXPECT_EQ((*merged.inverse_ops)[0], EditOperation(core::edit_op::DeleteText{1, {2, 3}}));
  ASSERT_TRUE(rt.undo()->applied);
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(text_of(rt, 1), "aaaa");
  // 1025 inserted blocks go out of line.
  std::vector<core::BlockIndexRecord> many;
  for (BlockId id = 1000; id < 2025; ++id) many.push_back(rec(id));
  ASSERT_TRUE(rt.apply_transaction(tx({core::edit_op::InsertBlocks{0, many, {}}}, {core::edit_op::DeleteBlockRange{{0, 1025}}}), O::User));
  EXPECT_EQ(rt.history().undo().undo_entries.back().kind, UndoEntry::Kind::PendingSnapshot);
  EXPECT_EQ(rt.history().undo().undo_entries.back().snapshot_id, 1u);
  EXPECT_TRUE(rt.history().undo().redo_entries.empty());
  auto handed = rt.take_pending_undo_snapshot();
  ASSERT_TRUE(handed);
  rt.mark_undo_snapshot_stored(1, 1025, {"k", "m"});
  EXPECT_EQ(display(rt.undo().error()), "external undo transaction requires hydration");
  ASSERT_TRUE(rt.install_loaded_undo_blob(1, *handed->transaction));
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(rt.structure().index().len(), 4u);
}

TEST(UndoRedo, TextSnapshotsAndAFailedTextUndoKeepsItsStep) {
  DocumentRuntime rt = fixture();
  ASSERT_TRUE(rt.record_text_undo_snapshot(1));
  ASSERT_TRUE(rt.record_text_undo_snapshot(1));  // unchanged: nothing added
  EXPECT_EQ(rt.history().undo().undo_events.size(), 1u);
  EXPECT_EQ(display(rt.record_text_undo_snapshot(42).error()), "missing payload for block 42");
  rt.install_resident_record(pay(1, rich("typed"), RichBlockKind::paragraph()));
  // Block 1 leaves memory: the undo cannot capture it and must not lose the step.
  auto saved = *rt.resident(1);
  test_fixtures::residency_of(rt).remove_resident(1);
  EXPECT_EQ(display(rt.undo().error()), "missing payload for block 1");
  EXPECT_EQ(rt.history().undo().undo_events.size(), 1u);
  EXPECT_EQ(rt.history().undo().text_undo.at(1).size(), 1u);
  rt.install_resident_record(saved);
  ASSERT_TRUE(rt.undo()->applied);
  EXPECT_EQ(text_of(rt, 1), "aaaa");
  ASSERT_TRUE(rt.redo()->applied);
  EXPECT_EQ(text_of(rt, 1), "typed");
}

TEST(TransactionEnvelope, DecodesByDomainAndVersion) {
  auto t = tx({core::edit_op::InsertText{1, 0, "x"}});
  auto env = core::edit_transaction_to_envelope(t);
  env.version = {1, 7};
  auto ok = decode_transaction_envelope(env);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, TransactionEnvelopeOutcome::Kind::Decoded);
  EXPECT_EQ(ok->transaction, t);
  env.version = {2, 0};
  EXPECT_EQ(decode_transaction_envelope(env)->kind, TransactionEnvelopeOutcome::Kind::VersionTooNew);
  env.version = {0, 9};
  EXPECT_EQ(decode_transaction_envelope(env)->kind, TransactionEnvelopeOutcome::Kind::VersionTooOld);
  env.version = {1, 0};
  env.body.resize(env.body.size() / 2);
  auto body = decode_transaction_envelope(env);
  EXPECT_EQ(body->kind, TransactionEnvelopeOutcome::Kind::BodyError);
  EXPECT_NE(body->message.find("line"), std::string::npos);
  env.domain = core::EnvelopeDomain::Clipboard;
  EXPECT_EQ(decode_transaction_envelope(env).error().found, core::EnvelopeDomain::Clipboard);
}

TEST(TransactionEnvelope, StripVolatileAttrs) {
  core::BlockAttrs a;
  a.folded = true;
  a.custom = {{"fold", "1"}, {"updated", "1700000000000"}, {"owner", "x"}, {"Fold", "2"}};
  auto s = strip_volatile_custom_attrs(a);
  EXPECT_FALSE(s.folded);
  EXPECT_EQ(s.custom, (std::map<std::string, std::string>{{"owner", "x"}, {"Fold", "2"}}));
}

TEST(TableMoves, KeepMergedRegionsWhole) {
  core::TablePayload t;
  core::append_empty_table_rows(t.rows, 1, 3);
  t.rows[0].cells[0].merge = core::TableCellMerge::origin(1, 2);
  t.rows[0].cells[1].merge = core::TableCellMerge::covered(0, 0);
  auto copy = t;
  EXPECT_EQ(display(move_table_column(copy, 0, 2).error()), "cannot move Column 0 to 2; merged cell at 0:0 would be split");
  EXPECT_FALSE(move_table_column(copy, 1, 0));
  EXPECT_EQ(*move_table_column(copy, 1, 1), false);
  ASSERT_TRUE(*move_table_column(copy, 2, 0));
  EXPECT_EQ(copy.rows[0].cells[2].merge, core::TableCellMerge::covered(0, 1));
  EXPECT_EQ(display(move_table_row(t, 0, 3).error()), "table row move out of bounds rows=1 from=0 to=3");
}

// Random operation sequences, each with its inverse, applied through local
// commits, then undone all the way and redone all the way: structure, payloads,
// attributes and domain maps come back exactly.
struct DocState {
  std::vector<std::tuple<BlockId, std::optional<BlockId>, std::uint16_t, std::uint16_t, std::uint32_t>> structure;
  std::map<BlockId, std::pair<RichBlockKind, core::BlockPayload>> payloads;
  std::map<BlockId, core::BlockAttrs> attrs;
  std::map<std::uint64_t, std::vector<core::CollectionRecordSnapshot>> records;
  std::map<BlockId, std::set<std::uint64_t>> block_assets;
  std::map<std::uint64_t, core::CommentThreadSnapshot> threads;
  friend bool operator==(const DocState&, const DocState&) = default;
};
DocState state_of(const DocumentRuntime& rt) {
  DocState s;
  for (const auto& r : rt.index_records()) s.structure.emplace_back(r.id, r.parent_id, r.depth, r.kind_tag, r.flags);
  for (const auto& [id, p] : rt.payloads().residency().resident) s.payloads.emplace(id, std::pair{p->kind, p->payload});
  for (const auto& [id, a] : rt.data().block_attrs()) s.attrs.emplace(id, a.to_block_attrs());
  for (const auto& [id, r] : rt.data().collection_records()) {
    if (!r.empty()) s.records.emplace(id, r);
  }
  for (const auto& [id, a] : rt.data().block_assets()) {
    if (!a.empty()) s.block_assets.emplace(id, a);
  }
  for (const auto& [id, t] : rt.data().comment_threads()) s.threads.emplace(id, *t);
  return s;
}

TEST(UndoRedo, RandomSequencesUndoAndRedoExactly) {
  std::mt19937_64 rng(20240611);
  for (int round = 0; round < 30; ++round) {
    DocumentRuntime rt = fixture();
    std::vector<DocState> states{state_of(rt)};
    BlockId next_id = 100;
    for (int step = 0; step < 12; ++step) {
      const auto recs = rt.index_records();
      const auto pick = [&] { return recs[rng() % recs.size()]; };
      std::vector<EditOperation> f, inv;
      const auto r = pick();
      const std::string text = text_of(rt, r.id);
      switch (rng() % 7) {
        case 0: {  // typed text
          const std::uint64_t at = rng() % (text.size() + 1);
          f = {core::edit_op::InsertText{r.id, at, "xy"}};
          inv = {core::edit_op::DeleteText{r.id, {at, at + 2}}};
          break;
        }
        case 1: {  // a new block at the top level
          const BlockId id = next_id++;
          std::uint64_t at = 0;
          for (std::size_t k = 0; k < recs.size(); ++k) {
            if (recs[k].depth == 0 && rng() % 2) at = k;
          }
          f = {core::edit_op::InsertBlocks{at, {rec(id)}, {pay(id, rich("n" + std::to_string(id)))}}};
          inv = {core::edit_op::DeleteBlock{id}};
          break;
        }
        case 2: {  // split and its merge
          if (!r.layout_meta.block_id || text.empty()) continue;
          const BlockId id = next_id++;
          f = {core::edit_op::SplitBlock{r.id, rng() % (text.size() + 1), id}};
          inv = {core::edit_op::MergeBlocks{r.id, id}};
          break;
        }
        case 3: {  // attributes
          auto before = current_block_attrs(rt, TransactionStaging(test_fixtures::structure_index_of(rt)), r.id);
          auto after = before;
          after.color = before.color ? std::nullopt : std::optional<std::string>("red");
          after.locked = !before.locked;
          f = {core::BlockEditOperation{core::block_op::SetAttrs{r.id, before, after}}};
          inv = {core::BlockEditOperation{core::block_op::SetAttrs{r.id, after, before}}};
          break;
        }
        case 4: {  // payload replacement with a parameterised kind
          const auto* p = rt.resident(r.id);
          auto kind = p->kind.is(V::Callout) ? RichBlockKind::paragraph() : RichBlockKind::callout(core::CalloutVariant::Tip);
          if (r.id == 3) continue;  // keep the toggle a container
          f = {core::BlockEditOperation{core::block_op::ReplacePayload{r.id, p->kind, p->payload, kind, rich("R")}}};
          inv = {core::BlockEditOperation{core::block_op::ReplacePayload{r.id, kind, rich("R"), p->kind, p->payload}}};
          break;
        }
        case 5: {  // move a root block without children to another root position
          if (r.depth != 0 || r.id == 3) continue;
          const auto from = *rt.structure().index().position_of(r.id);
          const auto roots = std::count_if(recs.begin(), recs.end(), [](const auto& x) { return x.depth == 0; });
          std::uint64_t sibling = 0;
          for (std::size_t k = 0; k < from; ++k) sibling += recs[k].depth == 0;
          f = {core::edit_op::MoveBlockToParent{r.id, std::nullopt, rng() % roots}};
          inv = {core::edit_op::MoveBlockToParent{r.id, std::nullopt, sibling}};
          break;
        }
        default: {  // an asset attached
          const std::uint64_t asset = next_id++;
          f = {core::AssetEditOperation{core::asset_op::Attach{r.id, {asset, "f"}}}};
          inv = {core::AssetEditOperation{core::asset_op::Detach{r.id, {asset, "f"}}}};
          break;
        }
      }
      auto ok = rt.commit_local_structure_transaction(core::TransactionKind::ExplicitCommand, O::User, f, inv, {}, {},
                                                      {}, {}, {});
      ASSERT_TRUE(ok) << display(ok.error());
      states.push_back(state_of(rt));
    }
    for (std::size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_TRUE(rt.undo()->applied);
      ASSERT_EQ(state_of(rt), states[k - 1]) << "round " << round << " undo to " << k - 1;
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
      ASSERT_TRUE(rt.redo()->applied);
      ASSERT_EQ(state_of(rt), states[k]) << "round " << round << " redo to " << k;
    }
  }
}

}  // namespace
}  // namespace tovrel::runtime
