// Structural transactions edit the structure index in place: after every
// transaction, applied or refused, the index must be exactly what a plain
// record-list implementation of the operations and a full build give, and a
// refusal must leave it bit-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/base/format.h"
#include "platform/base/trace.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/runtime_testing.h"
#include "tovrel/runtime/structure_editor.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {
namespace {

using core::BlockIndexRecord;
using core::EditOperation;
using core::RichBlockKind;
using Records = std::vector<BlockIndexRecord>;
namespace op = core::edit_op;

const std::uint16_t kParagraph = core::rich_block_kind_u16_tag(RichBlockKind::paragraph());
const std::uint16_t kToggle = core::rich_block_kind_u16_tag(RichBlockKind(RichBlockKind::Variant::Toggle));

BlockIndexRecord rec(BlockId id, std::uint16_t depth = 0, std::optional<BlockId> parent = std::nullopt,
                     std::uint16_t tag = kParagraph) {
  BlockIndexRecord r;
  r.id = id;
  r.depth = depth;
  r.parent_id = parent;
  r.kind_tag = tag;
  r.layout_meta = {id, 30.0, std::nullopt, 0, 0, true};
  return r;
}

core::EditTransaction tx(std::vector<EditOperation> ops, std::uint64_t id) {
  return transaction_from_operations(id, core::TransactionKind::ExplicitCommand, id, std::move(ops), {});
}

// ---- the operations on a plain record list, one full pass each ----

struct Reference {
  Records recs;
  std::set<BlockId> deleted, content_changed;

  std::optional<std::size_t> find(BlockId id) const {
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (recs[i].id == id) return i;
    }
    return std::nullopt;
  }
  bool has_children(std::size_t i) const { return i + 1 < recs.size() && recs[i + 1].depth > recs[i].depth; }
  std::optional<std::string> range_splits(const core::Range& r) const {
    std::set<BlockId> in;
    for (auto i = r.start; i < r.end; ++i) in.insert(recs[i].id);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (i >= r.start && i < r.end) continue;
      if (recs[i].parent_id && in.contains(*recs[i].parent_id)) {
        return fmt::format("range {}..{} splits a subtree: block {} keeps a deleted/moved parent {}", r.start, r.end,
                           recs[i].id, *recs[i].parent_id);
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> apply(const EditOperation& o) {
    if (const auto* v = std::get_if<op::InsertBlock>(&o.value)) return insert(v->index, {v->block});
    if (const auto* v = std::get_if<op::InsertBlocks>(&o.value)) return insert(v->index, v->blocks);
    if (const auto* v = std::get_if<op::DeleteBlock>(&o.value)) {
      auto i = find(v->block_id);
      if (!i) return fmt::format("block {} does not exist", v->block_id);
      if (has_children(*i)) return fmt::format("block {} has children; use DeleteBlockRange for subtrees", v->block_id);
      recs.erase(recs.begin() + *i);
      deleted.insert(v->block_id);
      return std::nullopt;
    }
    if (const auto* v = std::get_if<op::DeleteBlockRange>(&o.value)) {
      if (v->range.end < v->range.start || v->range.end > recs.size()) {
        return fmt::format("range {}..{} out of bounds ({} records)", v->range.start, v->range.end, recs.size());
      }
      if (auto m = range_splits(v->range)) return m;
      for (auto i = v->range.start; i < v->range.end; ++i) deleted.insert(recs[i].id);
      recs.erase(recs.begin() + v->range.start, recs.begin() + v->range.end);
      return std::nullopt;
    }
    if (const auto* v = std::get_if<op::MoveBlock>(&o.value)) {
      auto i = find(v->block_id);
      if (!i) return fmt::format("block {} does not exist", v->block_id);
      if (has_children(*i)) return fmt::format("block {} has children; use MoveBlockToParent", v->block_id);
      auto r = recs[*i];
      recs.erase(recs.begin() + *i);
      recs.insert(recs.begin() + std::min<std::uint64_t>(v->target_index, recs.size()), r);
      return std::nullopt;
    }
    if (const auto* v = std::get_if<op::MoveBlockRange>(&o.value)) {
      const auto s = v->range.start, e = v->range.end;
      if (e < s || e > recs.size()) return fmt::format("range {}..{} out of bounds", s, e);
      if (auto m = range_splits(v->range)) return m;
      Records moved(recs.begin() + s, recs.begin() + e);
      recs.erase(recs.begin() + s, recs.begin() + e);
      std::uint64_t t = v->target_index;
      if (t > s) t = t >= (e - s) ? t - (e - s) : 0;
      t = std::min<std::uint64_t>(t, recs.size());
      recs.insert(recs.begin() + t, moved.begin(), moved.end());
      return std::nullopt;
    }
    if (const auto* v = std::get_if<op::MoveBlockToParent>(&o.value)) {
      auto i = find(v->block_id);
      if (!i) return fmt::format("block {} does not exist", v->block_id);
      std::size_t e = *i + 1;
      while (e < recs.size() && recs[e].depth > recs[*i].depth) ++e;
      Records sub(recs.begin() + *i, recs.begin() + e);
      Records rest = recs;
      rest.erase(rest.begin() + *i, rest.begin() + e);
      std::size_t p = rest.size();
      std::uint32_t nd = 0;
      std::uint64_t count = 0;
      if (v->parent_id) {
        std::optional<std::size_t> q;
        for (std::size_t k = 0; k < rest.size() && !q; ++k) {
          if (rest[k].id == *v->parent_id) q = k;
        }
        if (!q) return fmt::format("target parent {} does not exist or is inside the moved subtree", *v->parent_id);
        const auto d = rest[*q].depth;
        for (std::size_t k = *q + 1; k < rest.size(); ++k) {
          if (rest[k].depth <= d || (rest[k].depth == d + 1 && count++ == v->sibling_index)) {
            p = k;
            break;
          }
        }
        nd = d + 1u;
      } else {
        for (std::size_t k = 0; k < rest.size(); ++k) {
          if (rest[k].depth == 0 && count++ == v->sibling_index) {
            p = k;
            break;
          }
        }
      }
      const auto old_root = sub.front().depth;
      for (auto& r : sub) {
        if (nd + (r.depth - old_root) > 65535) return std::string("depth overflow while moving subtree");
      }
      for (auto& r : sub) r.depth = static_cast<std::uint16_t>(nd + (r.depth - old_root));
      sub.front().parent_id = v->parent_id;
      rest.insert(rest.begin() + p, sub.begin(), sub.end());
      recs = std::move(rest);
      return std::nullopt;
    }
    const auto& v = std::get<op::SetBlockKind>(o.value);
    auto i = find(v.block_id);
    if (!i) return fmt::format("block {} does not exist", v.block_id);
    recs[*i].kind_tag = v.kind;
    content_changed.insert(v.block_id);
    return std::nullopt;
  }

  std::optional<std::string> insert(std::uint64_t index, const Records& blocks) {
    if (index > recs.size()) return fmt::format("insert index {} out of bounds ({} records)", index, recs.size());
    for (const auto& b : blocks) {
      if (find(b.id)) return fmt::format("block id {} already exists", b.id);
    }
    recs.insert(recs.begin() + index, blocks.begin(), blocks.end());
    for (const auto& b : blocks) deleted.erase(b.id);
    return std::nullopt;
  }

  // The whole transaction: the refusal text, or none with `recs` the result.
  std::optional<std::string> run(const std::vector<EditOperation>& ops) {
    deleted.clear();
    content_changed.clear();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (auto m = apply(ops[i])) return fmt::format("transaction op #{} precondition failed: {}", i, *m);
    }
    for (BlockId id : content_changed) {
      if (deleted.contains(id)) continue;
      if (auto i = find(id)) {
        recs[*i].layout_meta.layout_version += 1;
        recs[*i].layout_meta.dirty = true;
      }
    }
    if (auto ok = validate_structure(recs); !ok) return "transaction produces invalid structure: " + ok.error();
    for (const auto& r : recs) {
      if (r.layout_meta.block_id != r.id) {
        return fmt::format("transaction produces invalid structure: block index record {} has layout meta for block {}",
                           r.id, r.layout_meta.block_id);
      }
    }
    return std::nullopt;
  }
};

// Everything of the index, the map included.
void expect_same_index(const StructureIndex& a, const StructureIndex& b, const std::string& where) {
  EXPECT_EQ(a.ids, b.ids) << where;
  EXPECT_EQ(a.parents, b.parents) << where;
  EXPECT_EQ(a.depths, b.depths) << where;
  EXPECT_EQ(a.kind_tags, b.kind_tags) << where;
  EXPECT_EQ(a.flags, b.flags) << where;
  EXPECT_EQ(a.layout_metas, b.layout_metas) << where;
  EXPECT_EQ(a.positions, b.positions) << where;
  EXPECT_EQ(a.document_id, b.document_id) << where;
  EXPECT_EQ(a.structure_version, b.structure_version) << where;
}

// A random well-formed tree: each record is a root, a child of the one
// before, or a sibling of one of its ancestors.
Records random_tree(std::mt19937_64& rng, std::size_t n) {
  Records out;
  std::vector<BlockId> chain;  // ancestors of the next record, outermost first
  for (BlockId id = 1; id <= n; ++id) {
    const std::size_t depth = chain.empty() ? 0 : rng() % (std::min<std::size_t>(chain.size(), 3) + 1);
    chain.resize(depth);
    out.push_back(rec(id, static_cast<std::uint16_t>(depth), depth ? std::optional<BlockId>(chain.back()) : std::nullopt,
                      rng() % 5 == 0 ? kToggle : kParagraph));
    chain.push_back(id);
  }
  return out;
}

DocumentRuntime runtime_of(const Records& records) {
  std::vector<core::BlockPayloadRecord> window;
  for (const auto& r : records) {
    window.push_back({r.id, 1, core::rich_block_kind_from_u16_tag(r.kind_tag), core::BlockPayload::rich_text({{"t", {}}})});
  }
  auto rt = DocumentRuntime::from_index(9, records, std::move(window), 1, 720.0, 100, PagePolicy::stored_document());
  EXPECT_TRUE(rt) << display(rt.error());
  return std::move(*rt);
}

// Mostly operations that can apply, some that cannot: bad bounds, unknown
// ids, moves that break the tree, a batch carrying one id twice.
EditOperation random_op(std::mt19937_64& rng, const Records& recs, BlockId& next_id) {
  const std::size_t n = recs.size();
  auto pick = [&]() -> BlockId { return n == 0 || rng() % 12 == 0 ? 999999 : recs[rng() % n].id; };
  auto subtree = [&](std::size_t i) {
    std::size_t e = i + 1;
    while (e < n && recs[e].depth > recs[i].depth) ++e;
    return core::Range{i, e};
  };
  // A record that fits before position p (a sibling of the record there).
  auto fitting = [&](std::size_t p) {
    BlockIndexRecord r = p < n ? rec(next_id, recs[p].depth, recs[p].parent_id) : rec(next_id);
    if (rng() % 8 == 0) {
      r.depth = static_cast<std::uint16_t>(rng() % 3);
      r.parent_id = rng() % 2 ? std::optional<BlockId>(pick()) : std::nullopt;
    }
    if (rng() % 40 == 0) r.layout_meta.block_id = 424242;
    ++next_id;
    return r;
  };
  switch (rng() % 8) {
    case 0: {
      const std::size_t p = rng() % (n + 2);
      auto r = fitting(std::min(p, n));
      if (rng() % 15 == 0 && n > 0) r.id = pick();
      return op::InsertBlock{p, r};
    }
    case 1: {
      const std::size_t p = rng() % (n + 1);
      Records blocks{fitting(p)};
      const std::size_t k = rng() % 5;
      for (std::size_t j = 0; j < k; ++j) {
        const auto& last = blocks.back();
        // A child of the previous inserted record, or its sibling.
        blocks.push_back(rng() % 2 ? rec(next_id++, last.depth + 1, last.id) : rec(next_id++, last.depth, last.parent_id));
      }
      if (rng() % 10 == 0 && blocks.size() > 1) blocks.back().id = blocks.front().id;  // one id twice
      return op::InsertBlocks{p, blocks, {}};
    }
    case 2:
      return op::DeleteBlock{pick()};
    case 3: {
      if (n == 0 || rng() % 6 == 0) return op::DeleteBlockRange{{rng() % (n + 2), rng() % (n + 2)}};
      return op::DeleteBlockRange{subtree(rng() % n)};
    }
    case 4:
      return op::MoveBlock{pick(), rng() % (n + 2)};
    case 5: {
      if (n == 0 || rng() % 6 == 0) return op::MoveBlockRange{{rng() % (n + 1), rng() % (n + 1)}, rng() % (n + 2)};
      return op::MoveBlockRange{subtree(rng() % n), rng() % (n + 2)};
    }
    case 6: {
      std::optional<BlockId> parent;
      if (rng() % 3 != 0) parent = pick();
      return op::MoveBlockToParent{pick(), parent, rng() % 4};
    }
    default:
      return op::SetBlockKind{pick(), rng() % 2 ? kToggle : kParagraph};
  }
}

TEST(StructureEditing, RandomTransactionsMatchAFullRebuild) {
  std::mt19937_64 rng(77);
  std::size_t applied = 0, refused = 0;
  for (int round = 0; round < 12; ++round) {
    DocumentRuntime rt = runtime_of(random_tree(rng, 200 + rng() % 150));
    BlockId next_id = 10000;
    for (int step = 0; step < 40; ++step) {
      const std::string where = fmt::format("round {} step {}", round, step);
      Reference ref{rt.index_records(), {}, {}};
      std::vector<EditOperation> ops;
      const std::size_t count = 1 + rng() % 3;
      {
        Reference scratch = ref;  // later operations are drawn against earlier ones' effect
        for (std::size_t k = 0; k < count; ++k) {
          ops.push_back(random_op(rng, scratch.recs, next_id));
          if (scratch.apply(ops.back())) break;
        }
      }
      const StructureIndex before = rt.structure().index();
      const auto expected = ref.run(ops);
      auto r = rt.apply_transaction(tx(ops, 1000 + step), core::TransactionOrigin::User);
      ASSERT_EQ(r ? std::string("applied") : display(r.error()), expected.value_or("applied")) << where;
      if (!r) {
        ++refused;
        expect_same_index(rt.structure().index(), before, where);
        continue;
      }
      ++applied;
      ASSERT_EQ(rt.index_records(), ref.recs) << where;
      auto full = build_structure_index(rt.data().document_id(), rt.index_records(), before.structure_version + 1);
      ASSERT_TRUE(full) << where;
      expect_same_index(rt.structure().index(), *full, where);
      // The splices handed to the derived indexes describe the edit.
      EXPECT_EQ(rt.structure().visible().ids, VisibleIndex::rebuild(rt.structure().index()).ids) << where;
    }
  }
  // Both outcomes were exercised in numbers.
  EXPECT_GT(applied, 100u);
  EXPECT_GT(refused, 100u);
}

TEST(StructureEditing, ARefusedMultiOperationTransactionLeavesTheIndexBitIdentical) {
  std::mt19937_64 rng(5);
  const std::string invalid = "transaction produces invalid structure: ";
  const struct {
    const char* name;
    std::vector<EditOperation> ops;
    std::string error;
  } cases[] = {
      {"edits then an unknown block",
       {op::InsertBlock{3, rec(500)}, op::MoveBlockRange{{10, 20}, 2}, op::SetBlockKind{7, kToggle},
        op::DeleteBlock{424242}},
       "transaction op #3 precondition failed: block 424242 does not exist"},
      {"edits that leave a child without its parent",
       {op::DeleteBlockRange{{40, 41}}, op::InsertBlocks{0, {rec(501), rec(502, 3, 501)}, {}}},
       invalid + "block 502 parent/depth mismatch: parent 501, nearest ancestor 501 at depth 0"},
      {"a batch carrying one id twice", {op::MoveBlock{1, 5}, op::InsertBlocks{2, {rec(600), rec(600)}, {}}},
       invalid + "duplicate block id 600"},
      {"layout metadata of another block",
       {op::InsertBlock{0, [] { auto r = rec(700); r.layout_meta.block_id = 3; return r; }()}},
       invalid + "block index record 700 has layout meta for block 3"},
  };
  for (const auto& c : cases) {
    Records flat;
    for (BlockId id = 1; id <= 120; ++id) flat.push_back(rec(id));
    DocumentRuntime rt = runtime_of(flat);
    // One applied transaction first, so the structure is a verified one.
    ASSERT_TRUE(rt.apply_transaction(tx({op::MoveBlock{100, 3}}, 1), core::TransactionOrigin::User));
    const StructureIndex before = rt.structure().index();
    const auto visible = rt.structure().visible().ids;
    auto r = rt.apply_transaction(tx(c.ops, 2), core::TransactionOrigin::User);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(display(r.error()), c.error) << c.name;
    expect_same_index(rt.structure().index(), before, c.name);
    EXPECT_EQ(rt.structure().index().tree_verified, before.tree_verified) << c.name;
    EXPECT_EQ(rt.structure().visible().ids, visible) << c.name;
  }
}

TEST(StructureEditing, ARefusedDerivedUpdateRollsTheStructureBackAndKeepsTheViewport) {
  Records flat;
  for (BlockId id = 1; id <= 300; ++id) flat.push_back(rec(id));
  DocumentRuntime rt = runtime_of(flat);
  ASSERT_TRUE(rt.apply_transaction(tx({op::MoveBlock{250, 3}}, 1), core::TransactionOrigin::User));
  test_fixtures::edit_scroll(rt, [&](ScrollState& s) { s.global_y = 1234.0; });
  test_fixtures::set_payload_window(rt, 40, 25);
  rt.selection().set_selected_blocks({5, 6});
  const StructureIndex before = rt.structure().index();
  const auto visible = rt.structure().visible().ids;
  const double total = rt.layout().heights().total();
  // Edits first, then a block whose height the page layout refuses.
  auto bad = rec(900);
  bad.layout_meta.estimated_height = -2.0;
  auto r = rt.apply_transaction(
      tx({op::MoveBlockRange{{10, 60}, 200}, op::DeleteBlock{7}, op::SetBlockKind{8, kToggle}, op::InsertBlock{100, bad}},
         2),
      core::TransactionOrigin::User);
  ASSERT_FALSE(r);
  const auto* invalid = std::get_if<transaction_error::InvalidStructure>(&r.error());
  ASSERT_NE(invalid, nullptr) << display(r.error());
  EXPECT_NE(invalid->message.find("height"), std::string::npos) << invalid->message;  // the layout's refusal
  expect_same_index(rt.structure().index(), before, "refused");
  EXPECT_EQ(rt.structure().visible().ids, visible);
  EXPECT_EQ(rt.layout().heights().total(), total);
  EXPECT_EQ(rt.layout().scroll().global_y, 1234.0);
  EXPECT_EQ(rt.payloads().residency().window_start, 40u);
  EXPECT_EQ(rt.payloads().residency().window_len, 25u);
  EXPECT_EQ(rt.selection().selected_blocks(), (std::set<BlockId>{5, 6}));
  EXPECT_EQ(rt.data().last_transaction_id(), 1u);
  // The document still edits normally afterwards.
  ASSERT_TRUE(rt.apply_transaction(tx({op::DeleteBlock{7}}, 3), core::TransactionOrigin::User));
  EXPECT_FALSE(rt.structure().index().position_of(7));
  EXPECT_EQ(rt.structure().index().structure_version, before.structure_version + 1);
}

TEST(StructureEditing, AFirstTransactionOnAnUnwalkedStructureNamesItsOldFault) {
  // Stored records may break the tree rules; the first structural edit
  // checks the whole structure, not just what it touched.
  Records broken{rec(1), rec(2, 1, 1), rec(3, 2, 1)};
  DocumentRuntime rt = runtime_of(broken);
  auto r = rt.apply_transaction(tx({op::InsertBlock{0, rec(9)}}, 1), core::TransactionOrigin::User);
  ASSERT_FALSE(r);
  EXPECT_EQ(display(r.error()),
            "transaction produces invalid structure: block 3 parent/depth mismatch: parent 1, nearest ancestor 2 at "
            "depth 1");
  EXPECT_EQ(rt.index_records(), broken);
}

TEST(StructureEditing, TheStructureRebuildTraceFollowsItsSwitch) {
  for (const char* value : {"1", ""}) {
    DocumentRuntime rt = runtime_of({rec(1), rec(2), rec(3)});
    const auto sv = rt.structure().index().structure_version;
    ::setenv("TOVREL_TRACE_FLASH", value, 1);
    platform::base::reset_trace_cache_for_tests();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(rt.apply_transaction(tx({op::InsertBlock{1, rec(7)}, op::DeleteBlock{3}, op::InsertBlock{0, rec(8)}}, 1),
                                     core::TransactionOrigin::User));
    ASSERT_TRUE(rt.apply_transaction(tx({op::SetBlockKind{1, kParagraph}}, 2), core::TransactionOrigin::User));
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::string flash;  // other writers (the diagnostics log notice) may share the stream
    for (std::size_t at = 0, nl; at < err.size(); at = nl + 1) {
      nl = err.find('\n', at);
      if (nl == std::string::npos) nl = err.size();
      if (err.compare(at, 15, "[tovrel][flash]") == 0) {
        flash += err.substr(at, nl - at) + "\n";
      }
    }
    if (std::string(value) == "1") {
      EXPECT_EQ(flash, fmt::format("[tovrel][flash][runtime][structure.rebuild] sv={} blocks=4\n"
                                   "[tovrel][flash][runtime][structure.rebuild] sv={} blocks=4\n",
                                   sv + 1, sv + 2));
    } else {
      EXPECT_EQ(flash, "");
    }
  }
  ::unsetenv("TOVREL_TRACE_FLASH");
  platform::base::reset_trace_cache_for_tests();
}

TEST(StructureEditor, SplicesAndRollbackOfEveryEdit) {
  Records flat;
  for (BlockId id = 1; id <= 10; ++id) flat.push_back(rec(id));
  auto index = *build_structure_index(1, flat, 1);
  const StructureIndex original = index;
  {
    StructureEditor e(index, StructureEditor::Mode::InPlace);
    const Records two{rec(20), rec(21)};
    e.insert(4, two);
    e.erase(0, 2);
    e.move(1, 3, 6);  // 3 records from 1 to 6 counted after their removal
    auto r = e.record(2);
    r.kind_tag = kToggle;
    e.assign(2, r);
    EXPECT_EQ(e.splices(), (std::vector<StructureSplice>{{4, 0, 2}, {0, 2, 0}, {1, 3, 0}, {6, 0, 3}, {2, 1, 1}}));
    EXPECT_EQ(index.ids, (std::vector<BlockId>{3, 5, 6, 7, 8, 9, 4, 20, 21, 10}));
    EXPECT_EQ(index.kind_tags[2], kToggle);
    EXPECT_EQ(e.position_of(9), 5u);
    EXPECT_EQ(e.position_of(4), 6u);
    EXPECT_FALSE(e.position_of(1));
    e.sync_positions();
    EXPECT_EQ(index.positions, build_structure_index(1, index.index_records(), 1)->positions);
  }  // not released: rolled back
  expect_same_index(index, original, "rolled back");
}

}  // namespace
}  // namespace tovrel::runtime
