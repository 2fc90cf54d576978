// Bringing the derived indexes up to date from splices: after every edit the
// updated runtime must equal, field by field, one that rebuilt everything
// from the same structure.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/runtime_testing.h"
#include "tovrel/runtime/splice_regions.h"

namespace tovrel::runtime {
namespace {

using core::BlockIndexRecord;
using core::RichBlockKind;
using test_fixtures::rec;

// ---- composing splices ------------------------------------------------------

TEST(ComposeSplices, NetRegionsOfSequentialSplices) {
  const struct {
    const char* name;
    std::vector<StructureSplice> splices;
    std::size_t new_len;
    std::vector<SpliceRegion> regions;
  } cases[] = {
      {"insert one", {{50, 0, 1}}, 101, {{50, 50, 50, 51}}},
      {"move forward", {{5, 1, 0}, {20, 0, 1}}, 30, {{5, 6, 5, 5}, {21, 21, 20, 21}}},
      {"move back", {{20, 1, 0}, {5, 0, 1}}, 30, {{5, 5, 5, 6}, {20, 21, 21, 21}}},
      {"in place change", {{3, 1, 1}}, 10, {{3, 4, 3, 4}}},
      {"touching splices merge", {{3, 2, 0}, {3, 0, 4}}, 12, {{3, 5, 3, 7}}},
      {"overlapping splices merge", {{3, 0, 4}, {5, 4, 1}}, 10, {{3, 5, 3, 6}}},
      {"insert then remove it again", {{3, 0, 2}, {3, 2, 0}}, 10, {}},
      {"remove everything", {{0, 8, 0}}, 0, {{0, 8, 0, 0}}},
      {"into an empty column", {{0, 0, 3}}, 3, {{0, 0, 0, 3}}},
      {"empty splice", {{4, 0, 0}}, 10, {}},
  };
  for (const auto& c : cases) {
    auto regions = compose_splices(c.splices, c.new_len);
    ASSERT_TRUE(regions) << c.name;
    EXPECT_EQ(*regions, c.regions) << c.name;
  }
}

TEST(ComposeSplices, RefusesSplicesOutsideTheColumn) {
  EXPECT_FALSE(compose_splices(std::vector<StructureSplice>{{5, 3, 0}}, 4));      // old length 7, removes 5..8
  EXPECT_FALSE(compose_splices(std::vector<StructureSplice>{{0, 0, 5}}, 3));      // more inserted than there is
  EXPECT_FALSE(compose_splices(std::vector<StructureSplice>{{3, 0, 1}}, 3));      // old length 2, insert at 3
  EXPECT_TRUE(compose_splices(std::vector<StructureSplice>{{2, 0, 1}}, 3));
}

TEST(SpliceColumn, MovesUnchangedStretchesBothWays) {
  std::vector<int> column{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Remove 1..3, insert two at old 6, remove 8.
  const std::vector<SpliceRegion> regions{{1, 3, 1, 1}, {6, 6, 4, 6}, {8, 9, 8, 8}};
  splice_column(column, regions, 9);
  column[4] = column[5] = -1;
  EXPECT_EQ(column, (std::vector<int>{0, 3, 4, 5, -1, -1, 6, 7, 9}));
}

// ---- the runtime ------------------------------------------------------------

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

void expect_same_derived_state(const DocumentRuntime& a, const DocumentRuntime& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.structure().visible().ids, b.structure().visible().ids);
  EXPECT_EQ(a.structure().visible().structure_positions, b.structure().visible().structure_positions);
  EXPECT_EQ(a.structure().visible().visible_of_structure, b.structure().visible().visible_of_structure);
  EXPECT_EQ(a.structure().visible().folded, b.structure().visible().folded);
  EXPECT_EQ(a.structure().visible().structure_version, b.structure().visible().structure_version);
  EXPECT_EQ(a.structure().visible().visibility_version, b.structure().visible().visibility_version);
  EXPECT_EQ(a.structure().folded_blocks(), b.structure().folded_blocks());
  EXPECT_EQ(a.structure().lists().entries, b.structure().lists().entries);
  EXPECT_EQ(a.structure().lists().structure_version, b.structure().lists().structure_version);
  EXPECT_TRUE(a.layout().heights() == b.layout().heights());
  ASSERT_EQ(a.layout().heights().len(), b.layout().heights().len());
  for (std::uint64_t i = 0; i < a.layout().heights().len(); ++i) {
    ASSERT_EQ(bits(a.layout().heights().heights()[i]), bits(b.layout().heights().heights()[i])) << "height " << i;
  }
  EXPECT_EQ(bits(a.layout().heights().total()), bits(b.layout().heights().total()));
  EXPECT_TRUE(a.layout().pages() == b.layout().pages());
  EXPECT_EQ(a.layout().pages().pages(), b.layout().pages().pages());
  EXPECT_EQ(a.layout().pages().identity(), b.layout().pages().identity());
  EXPECT_EQ(bits(a.layout().pages().total()), bits(b.layout().pages().total()));
  EXPECT_EQ(a.layout().page_local_indexes().size(), b.layout().page_local_indexes().size());
  EXPECT_EQ(bits(a.layout().scroll().global_y), bits(b.layout().scroll().global_y));
  EXPECT_EQ(bits(a.layout().scroll().model_total_height), bits(b.layout().scroll().model_total_height));
  EXPECT_EQ(bits(a.layout().scroll().previous_total_height), bits(b.layout().scroll().previous_total_height));
  EXPECT_EQ(a.layout().scroll().height_change, b.layout().scroll().height_change);
}

// A document as records, edited by splices the way a structural transaction
// edits the structure index.
class SplicedDocument {
 public:
  // fold_one_in: one new block in that many starts folded (0: none does).
  SplicedDocument(std::uint64_t seed, std::size_t fold_one_in) : rng_(seed), fold_one_in_(fold_one_in) {}

  BlockIndexRecord fresh(std::uint16_t depth) {
    static const RichBlockKind kinds[] = {
        RichBlockKind::paragraph(), RichBlockKind::heading(1), RichBlockKind::heading(2), RichBlockKind::heading(3),
        RichBlockKind(RichBlockKind::Variant::BulletedList), RichBlockKind(RichBlockKind::Variant::NumberedList),
        RichBlockKind(RichBlockKind::Variant::NumberedList), RichBlockKind::todo(false),
        RichBlockKind(RichBlockKind::Variant::Toggle), RichBlockKind::callout(core::CalloutVariant::Note)};
    const RichBlockKind& kind = kinds[pick(std::size(kinds))];
    // Tall blocks too, so that pages of 30,000 px close every few blocks.
    const double heights[] = {40.0, 24.0, 0.0, 101.5, 31.2, 1e-3, 1500.0, 3100.25, 9000.0};
    BlockIndexRecord r = rec(next_id_++, kind, heights[pick(std::size(heights))], depth);
    if (pick(4) == 0) r.layout_meta.measured_height = 20.0 + static_cast<double>(pick(80)) * 0.7;
    r.layout_meta.dirty = pick(2) == 0;
    if (fold_one_in_ != 0 && pick(fold_one_in_) == 0) r.flags |= core::kBlockFlagFolded;
    return r;
  }

  // Blocks at random depths that mostly nest one level at a time.
  std::vector<BlockIndexRecord> fresh_run(std::size_t count, std::uint16_t depth) {
    std::vector<BlockIndexRecord> out;
    for (std::size_t i = 0; i < count; ++i) {
      out.push_back(fresh(depth));
      const std::size_t step = pick(6);
      if (step == 0 && depth < 4) ++depth;
      if (step == 1 && depth > 0) --depth;
    }
    return out;
  }

  std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // Applies one splice to the records; answers it.
  StructureSplice splice(std::vector<BlockIndexRecord>& records, std::size_t at, std::size_t removed,
                         std::vector<BlockIndexRecord> inserted) {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(at),
                  records.begin() + static_cast<std::ptrdiff_t>(at + removed));
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return {at, removed, inserted.size()};
  }

  // One random structural transaction: its splices, the records edited.
  std::vector<StructureSplice> random_edit(std::vector<BlockIndexRecord>& records) {
    std::vector<StructureSplice> splices;
    const std::size_t edits = 1 + pick(3);
    for (std::size_t e = 0; e < edits; ++e) {
      const std::size_t n = records.size();
      const std::size_t at = pick(n + 1);
      const std::uint16_t depth = at < n ? records[at].depth : 0;
      switch (pick(6)) {
        case 0:  // insert a few blocks
          splices.push_back(splice(records, at, 0, fresh_run(1 + pick(6), depth)));
          break;
        case 1: {  // remove a few blocks
          const std::size_t count = std::min(n - at, 1 + pick(8));
          splices.push_back(splice(records, at, count, {}));
          break;
        }
        case 2: {  // change a block in place: fold it, change its kind, depth or height
          if (at == n) break;
          BlockIndexRecord r = records[at];
          switch (pick(4)) {
            case 0: r.flags ^= core::kBlockFlagFolded; break;
            case 1: r.kind_tag = fresh(r.depth).kind_tag; break;
            case 2: r.depth = static_cast<std::uint16_t>(pick(5)); break;
            case 3: r.layout_meta.measured_height = 10.0 + static_cast<double>(pick(50)); break;
          }
          splices.push_back(splice(records, at, 1, {r}));
          break;
        }
        case 3: {  // move a stretch elsewhere
          const std::size_t count = std::min(n - at, 1 + pick(20));
          std::vector<BlockIndexRecord> moved(records.begin() + static_cast<std::ptrdiff_t>(at),
                                              records.begin() + static_cast<std::ptrdiff_t>(at + count));
          splices.push_back(splice(records, at, count, {}));
          splices.push_back(splice(records, pick(records.size() + 1), 0, std::move(moved)));
          break;
        }
        case 4:  // replace a stretch
          splices.push_back(splice(records, at, std::min(n - at, pick(4)), fresh_run(pick(4), depth)));
          break;
        case 5:  // an empty splice or a move onto itself
          splices.push_back({at, 0, 0});
          break;
      }
    }
    return splices;
  }

 private:
  std::mt19937_64 rng_;
  std::size_t fold_one_in_ = 0;
  BlockId next_id_ = 1;
};

// Installs the edited records as a transaction does and checks the update
// against a rebuild of a copy.
void install_and_compare(DocumentRuntime& rt, const std::vector<BlockIndexRecord>& records,
                         const std::vector<StructureSplice>& splices, const std::string& where) {
  auto next = build_structure_index(rt.data().document_id(), records, rt.structure().index().structure_version + 1);
  ASSERT_TRUE(next) << where;
  test_fixtures::structure_index_of(rt) = std::move(*next);
  DocumentRuntime rebuilt = rt;
  auto updated_ok = rt.update_derived_indexes(splices);
  auto rebuilt_ok = rebuilt.rebuild_derived_indexes();
  ASSERT_EQ(updated_ok.has_value(), rebuilt_ok.has_value()) << where;
  if (!updated_ok) {
    EXPECT_EQ(display(updated_ok.error()), display(rebuilt_ok.error())) << where;
  }
  expect_same_derived_state(rt, rebuilt, where);
}

// Small pages, so that edits move page boundaries in a few hundred blocks.
DocumentRuntime runtime_of(const std::vector<BlockIndexRecord>& records) {
  auto rt = test_fixtures::build(records, {}, 300.0);
  // The first rebuild puts the stored page policy in place.
  EXPECT_TRUE(rt.rebuild_derived_indexes());
  return rt;
}

TEST(UpdateDerivedIndexes, MatchesARebuildAfterRandomSplices) {
  // Without folds (the visible index is the structure until an edit folds a
  // block) and with a few.
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    SplicedDocument doc(seed, seed % 2 == 0 ? 0 : 12);
    auto records = doc.fresh_run(300, 0);
    DocumentRuntime rt = runtime_of(records);
    test_fixtures::edit_scroll(rt, [&](ScrollState& s) { s.global_y = 2000.0; });
    for (int step = 0; step < 60; ++step) {
      // Between transactions a measured height updates the layout record and
      // the index, then its page (a flush refused half-way leaves the page as
      // it was; one within the tolerance leaves the index as it was).
      if (doc.pick(3) == 0 && rt.layout().heights().len() > 0) {
        const std::uint64_t v = doc.pick(rt.layout().heights().len());
        const auto page = *rt.layout().pages().page_of_block(v);
        const std::size_t what = doc.pick(4);
        if (what == 3) {
          // Within the tolerance: the record takes the height, the index
          // keeps its own and the block is noted for the next update.
          const std::size_t p = rt.structure().visible().structure_positions[v];
          records[p].layout_meta.measured_height = 60.25 + static_cast<double>(step);
          test_fixtures::structure_index_of(rt).layout_metas[p].measured_height =
              records[p].layout_meta.measured_height;
          rt.note_stale_layout(rt.structure().visible().ids[v]);
        }
        if (what == 0 || what == 1) {
          const double h = 55.5 + static_cast<double>(step);
          ASSERT_TRUE(rt.layout().set_block_height(v, h));
          const std::size_t p = rt.structure().visible().structure_positions[v];
          records[p].layout_meta.measured_height = h;
          test_fixtures::structure_index_of(rt).layout_metas[p].measured_height = h;
        }
        if (what == 0 || what == 2) {
          ASSERT_TRUE(rt.refresh_page(page));
        }
      }
      // A block re-estimated by the transaction's content edit is an
      // in-place splice of its own.
      std::vector<StructureSplice> splices;
      if (doc.pick(3) == 0 && !records.empty()) {
        const std::size_t p = doc.pick(records.size());
        records[p].layout_meta.estimated_height += 7.0;
        records[p].layout_meta.measured_height.reset();
        splices.push_back({p, 1, 1});
      }
      for (const auto& splice : doc.random_edit(records)) splices.push_back(splice);
      install_and_compare(rt, records, splices, "seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

TEST(UpdateDerivedIndexes, LargerPagesAndLongRuns) {
  // Pages of the stored size (up to 1000 blocks): an edit early in the
  // document moves the boundaries of every page after it.
  SplicedDocument doc(99, 40);
  auto records = doc.fresh_run(3000, 0);
  DocumentRuntime rt = runtime_of(records);
  for (int step = 0; step < 20; ++step) {
    std::vector<StructureSplice> splices;
    const std::size_t at = doc.pick(records.size());
    if (step % 2 == 0) {
      splices.push_back(doc.splice(records, at, 0, doc.fresh_run(1 + doc.pick(400), 0)));
    } else {
      splices.push_back(doc.splice(records, at, std::min(records.size() - at, doc.pick(300)), {}));
    }
    install_and_compare(rt, records, splices, "step " + std::to_string(step));
    if (HasFailure()) return;
  }
}

// Targeted cases on a small document: a numbered list under a heading, a
// folded toggle with children, a folded heading with its section.
std::vector<BlockIndexRecord> targeted_document() {
  using V = RichBlockKind::Variant;
  auto numbered = [](BlockId id, std::uint16_t depth) { return rec(id, RichBlockKind(V::NumberedList), 40.0, depth); };
  std::vector<BlockIndexRecord> r{
      rec(1, RichBlockKind::heading(1)),         // 0
      numbered(2, 0),                            // 1  1.
      numbered(3, 0),                            // 2  2.
      numbered(4, 1),                            // 3    1.
      numbered(5, 1),                            // 4    2.
      numbered(6, 0),                            // 5  3.
      rec(7, RichBlockKind(V::Toggle)),          // 6  folded toggle
      rec(8, RichBlockKind::paragraph(), 40, 1),  // 7  hidden
      rec(9, RichBlockKind::paragraph(), 40, 1),  // 8  hidden
      rec(10, RichBlockKind::heading(2)),        // 9  folded heading
      rec(11, RichBlockKind::paragraph()),       // 10 hidden
      numbered(12, 0),                           // 11 hidden
      rec(13, RichBlockKind::heading(2)),        // 12 ends the section
      numbered(14, 0),                           // 13
      numbered(15, 0),                           // 14
  };
  r[6].flags |= core::kBlockFlagFolded;
  r[9].flags |= core::kBlockFlagFolded;
  return r;
}

TEST(UpdateDerivedIndexes, TargetedSplices) {
  using V = RichBlockKind::Variant;
  auto numbered = [](BlockId id, std::uint16_t depth) { return rec(id, RichBlockKind(V::NumberedList), 40.0, depth); };
  auto para = [](BlockId id, std::uint16_t depth = 0) { return rec(id, RichBlockKind::paragraph(), 24.0, depth); };
  auto folded = [](core::BlockIndexRecord r) {
    r.flags |= core::kBlockFlagFolded;
    return r;
  };
  const auto base = targeted_document();
  struct Edit {
    std::size_t at, removed;
    std::vector<BlockIndexRecord> inserted;
  };
  const struct {
    const char* name;
    std::vector<Edit> edits;
  } cases[] = {
      {"insert at 0", {{0, 0, {para(100)}}}},
      {"insert at the end", {{15, 0, {numbered(100, 0), numbered(101, 0)}}}},
      {"remove everything", {{0, 15, {}}}},
      {"remove everything, then insert", {{0, 15, {}}, {0, 0, {para(100), para(101)}}}},
      {"split a numbered run", {{2, 0, {para(100)}}}},
      {"join two numbered runs", {{12, 1, {}}}},
      {"renumber a nested run", {{3, 0, {numbered(100, 1)}}}},
      {"remove the first of a run", {{1, 1, {}}}},
      {"shallower block ends nested numbering", {{4, 1, {para(100)}}}},
      {"insert inside a folded toggle", {{8, 0, {para(100, 1)}}}},
      {"remove a folded toggle's children", {{7, 2, {}}}},
      {"unfold the toggle in place", {{6, 1, {rec(7, RichBlockKind(V::Toggle))}}}},
      {"fold the first heading", {{0, 1, {folded(rec(1, RichBlockKind::heading(1)))}}}},
      {"remove the heading that ends a folded section", {{12, 1, {}}}},
      {"a heading inside a folded section shortens it", {{11, 0, {rec(100, RichBlockKind::heading(2))}}}},
      {"move a folded heading to the end", {{9, 1, {}}, {14, 0, {folded(rec(10, RichBlockKind::heading(2)))}}}},
      {"move a stretch back across folds", {{13, 2, {}}, {1, 0, {numbered(14, 0), numbered(15, 0)}}}},
      {"replace with a taller block", {{5, 1, {rec(6, RichBlockKind(V::NumberedList), 30000.0)}}}},
      {"measured height in place", {{2, 1, {[] {
                                             auto r = rec(3, RichBlockKind(V::NumberedList), 40.0);
                                             r.layout_meta.measured_height = 0.0;
                                             return r;
                                           }()}}}},
  };
  for (const auto& c : cases) {
    auto records = base;
    DocumentRuntime rt = runtime_of(records);
    std::vector<StructureSplice> splices;
    for (const auto& e : c.edits) {
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(e.at),
                    records.begin() + static_cast<std::ptrdiff_t>(e.at + e.removed));
      records.insert(records.begin() + static_cast<std::ptrdiff_t>(e.at), e.inserted.begin(), e.inserted.end());
      splices.push_back({e.at, e.removed, e.inserted.size()});
    }
    install_and_compare(rt, records, splices, c.name);
  }
}

TEST(UpdateDerivedIndexes, PagesOfAnotherPolicyAreBuiltAgain) {
  // Built with small pages; every rebuild uses the stored-document policy.
  PagePolicy small;
  small.max_blocks = 2;
  auto records = targeted_document();
  auto rt = DocumentRuntime::from_index(7, records, {}, 3, 300.0, 1000, small);
  ASSERT_TRUE(rt);
  records.insert(records.begin() + 14, rec(100, RichBlockKind::paragraph()));
  install_and_compare(*rt, records, {{14, 0, 1}}, "small pages");
  EXPECT_EQ(rt->layout().pages().policy(), PagePolicy::stored_document());
}

TEST(UpdateDerivedIndexes, RefusesAnInvalidHeightAsTheRebuildDoes) {
  auto records = targeted_document();
  DocumentRuntime rt = runtime_of(records);
  auto bad = rec(100, RichBlockKind::paragraph());
  bad.layout_meta.measured_height = -1.0;
  records.insert(records.begin() + 3, bad);
  install_and_compare(rt, records, {{3, 0, 1}}, "negative height");
  auto updated = rt.update_derived_indexes(std::vector<StructureSplice>{});
  ASSERT_FALSE(updated);
  EXPECT_EQ(display(updated.error()), "invalid block height: -1");
}

TEST(UpdateDerivedIndexes, SplicesThatDoNotFitTheStructureFallBackToARebuild) {
  auto records = targeted_document();
  DocumentRuntime rt = runtime_of(records);
  records.insert(records.begin() + 2, rec(100, RichBlockKind::paragraph()));
  // Claims a removal the structure does not show, and too many splices.
  install_and_compare(rt, records, {{2, 3, 1}, {40, 0, 0}}, "splice past the end");
  std::vector<StructureSplice> many(200, StructureSplice{0, 0, 0});
  install_and_compare(rt, records, many, "many splices");
}

}  // namespace
}  // namespace tovrel::runtime

namespace tovrel::runtime {
namespace {

// Content edits between structural transactions change layout records (a new
// layout version, the dirty mark) without touching the height index; the next
// structural update must still match a rebuild that reads every record.
TEST(UpdateDerivedIndexes, SeesLayoutRecordsChangedByContentEdits) {
  std::vector<BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> window;
  for (BlockId id = 1; id <= 40; ++id) {
    auto r = rec(id, RichBlockKind::paragraph());
    r.layout_meta.dirty = false;
    records.push_back(r);
    window.push_back(test_fixtures::payload(id, RichBlockKind::paragraph(), test_fixtures::rich("text")));
  }
  auto rt = test_fixtures::build(records, window, 300.0);
  ASSERT_TRUE(rt.rebuild_derived_indexes());
  auto commit = [&](std::uint64_t id, std::vector<core::EditOperation> ops) {
    auto t = transaction_from_operations(id, core::TransactionKind::ExplicitCommand, id, std::move(ops), {});
    auto ok = rt.apply_transaction(t, core::TransactionOrigin::User);
    ASSERT_TRUE(ok) << display(ok.error());
  };
  commit(100, {core::edit_op::InsertText{30, 0, "x"}});
  commit(101, {core::edit_op::InsertText{10, 0, "y"}});
  commit(102, {core::edit_op::InsertBlock{5, rec(99, RichBlockKind::paragraph())}});
  DocumentRuntime rebuilt = rt;
  ASSERT_TRUE(rebuilt.rebuild_derived_indexes());
  expect_same_derived_state(rt, rebuilt, "after a text edit and an insertion");
}

}  // namespace
}  // namespace tovrel::runtime
