// Tests of loading, saving, the journal and undo blobs on real store files.
#include "brelo/tovrel_adapter/content_store.h"

#include <gtest/gtest.h>

#include <thread>

#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/storage_keys.h"
#include "tovrel/core/block_payload.h"

namespace brelo::tovrel_adapter {
namespace {

using namespace testing;
using tovrel::core::TransactionOrigin;

std::int64_t scalar(ContentStore& s, const std::string& sql) {
  auto conn = s.writer_pool().acquire();
  auto st = (*conn)->prepare(sql);
  EXPECT_TRUE(st.has_value()) << sql;
  EXPECT_TRUE(st->step().has_value());
  return st->column_int64(0);
}

class StoreTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::shared_ptr<ContentStore> store_ = open_store(dir_.file());
};

TEST_F(StoreTest, FirstLoadBootstrapsAnEmptyHeading) {
  auto doc = store_->load_document(load_request(9, 10));
  ASSERT_TRUE(doc.has_value()) << display(doc.error());
  EXPECT_FALSE(doc->from_snapshot);
  EXPECT_FALSE(doc->page_layout.has_value());
  EXPECT_EQ(doc->layout_hits, 0u);
  ASSERT_EQ(doc->records.size(), 1u);
  EXPECT_EQ(doc->records[0].id, 1u);
  EXPECT_EQ(doc->records[0].kind_tag, 2);
  ASSERT_EQ(doc->payloads.size(), 1u);
  EXPECT_EQ(doc->payloads[0].payload.plain_text(), "");
  EXPECT_EQ(doc->metadata.title, "Untitled");
  EXPECT_EQ(doc->next_transaction_id, 1u);
}

TEST_F(StoreTest, WelcomeSeedFollowsTheBinding) {
  ASSERT_TRUE((*store_->writer_pool().acquire())
                  ->exec("INSERT INTO brelo_content_document_bindings VALUES (5, "
                         "X'00000000000000000000000000000065', 1)")
                  .has_value());
  auto doc = store_->load_document(load_request(5, 10));
  ASSERT_TRUE(doc.has_value());
  ASSERT_EQ(doc->records.size(), 4u);
  EXPECT_EQ(doc->records[0].kind_tag, 2);
  EXPECT_EQ(doc->records[1].kind_tag, 1);
  EXPECT_EQ(doc->payloads[0].payload.plain_text(), "欢迎使用 Brelo");
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM workspaces"), 1);
}

TEST_F(StoreTest, ProgressIsReportedInSevenSteps) {
  struct Recorder : LoadProgressObserver {
    std::vector<LoadProgress> seen;
    void on_load_progress(const LoadProgress& p) override { seen.push_back(p); }
  } rec;
  ASSERT_TRUE(store_->load_document_with_progress(load_request(1), rec).has_value());
  ASSERT_EQ(rec.seen.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(rec.seen[i].step, i + 1);
    EXPECT_EQ(rec.seen[i].stage, i);
    EXPECT_EQ(rec.seen[i].total_steps, 7u);
  }
}

TEST_F(StoreTest, SaveThenLoadUsesTheSnapshotAndLayout) {
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  std::vector<BlockIndexRecord> records = {make_record(1), make_record(2, 30), make_record(3, 40)};
  records[1].layout_meta.measured_height = 31;
  records[1].layout_meta.dirty = false;
  auto saved = store_->write_document_structure(
      save_of(7, records, {make_payload(1, "a"), make_payload(2, "b"), make_payload(3, "c", 4)}));
  ASSERT_TRUE(saved.has_value()) << display(saved.error());
  EXPECT_TRUE(saved->structure_written);
  ASSERT_EQ(saved->payload_versions.size(), 3u);
  EXPECT_EQ(saved->payload_versions[2], (std::pair<std::uint64_t, std::uint64_t>{3, 4}));

  auto doc = store_->load_document(load_request(7, 2, 2, layout_key(2, 800, 2)));
  ASSERT_TRUE(doc.has_value()) << display(doc.error());
  EXPECT_TRUE(doc->from_snapshot);
  EXPECT_EQ(doc->records.size(), 3u);
  EXPECT_EQ(doc->layout_hits, 3u);
  EXPECT_EQ(doc->records[1].layout_meta.measured_height, 31.0);
  EXPECT_EQ(doc->payloads.size(), 2u);
  EXPECT_EQ(doc->metadata.content_version, 4u);
  EXPECT_EQ(doc->metadata.structure_version, 3u);
  // The blocks table agrees with the snapshot when the snapshot is not used.
  auto table = store_->load_document(load_request(7, 0, 99));
  EXPECT_FALSE(table->from_snapshot);
  EXPECT_EQ(table->records.size(), 3u);
}

TEST_F(StoreTest, RemovedBlocksAreSoftDeletedAndLeaveTheSearchIndex) {
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  ASSERT_TRUE(store_->write_document_structure(
                       save_of(7, {make_record(1), make_record(2), make_record(3)},
                               {make_payload(1, "alpha"), make_payload(2, "beta"), make_payload(3, "gamma")}))
                  .has_value());
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM block_fts WHERE block_fts MATCH 'gamma'"), 1);
  ASSERT_TRUE(store_->write_document_structure(save_of(7, {make_record(1), make_record(2)}, {})).has_value());
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM blocks WHERE deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM block_payloads"), 3);
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM block_fts WHERE block_fts MATCH 'gamma'"), 0);
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM block_fts_state"), 2);
}

TEST_F(StoreTest, SaveRefusesMismatchedPageLayoutAndWritesNothing) {
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  auto req = save_of(7, {make_record(1)}, {make_payload(1, "x")});
  req.page_layout = StoredPageLayout{2, 5, render_layout_key(*req.layout_key), 1, {}};
  req.structure_version = 6;
  auto r = store_->write_document_structure(req);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display(r.error()), "corrupt storage data: page layout structure version 5 does not match save batch 6");
  EXPECT_EQ(scalar(*store_, "SELECT structure_version FROM documents"), 1);
}

TEST_F(StoreTest, JournalAppendDeduplicatesAndSaveMaterialises) {
  std::vector<EditTransaction> txs = {make_transaction(1), make_transaction(2), make_transaction(1)};
  auto a = store_->append_journal(7, txs);
  ASSERT_TRUE(a.has_value()) << display(a.error());
  EXPECT_EQ(a->appended, 2u);
  auto again = store_->append_journal(7, std::vector{make_transaction(2), make_transaction(1)});
  EXPECT_EQ(again->appended, 0u);
  EXPECT_EQ(again->last_journal_id, a->last_journal_id);
  EXPECT_EQ(store_->load_pending_journal(7)->size(), 2u);
  EXPECT_TRUE(store_->append_journal(7, std::vector<EditTransaction>{})->last_journal_id == std::nullopt);

  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  std::vector<EditTransaction> saved = {make_transaction(1), make_transaction(2),
                                        make_transaction(3, TransactionOrigin::Remote)};
  ASSERT_TRUE(store_->write_document_structure(save_of(7, {}, {}, saved)).has_value());
  EXPECT_TRUE(store_->load_pending_journal(7)->empty());
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM operation_journal"), 3);
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM sync_outbox"), 2);  // none for the remote one
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM edit_transactions WHERE transaction_id = '2'"), 1);

  // Pruning keeps rows an outbox row refers to.
  EXPECT_EQ(*store_->prune_journal(7, 0), 0u);
  EXPECT_EQ(*store_->prune_journal(7, 9223372036854775807ULL), 1u);
  auto too_big = store_->prune_journal(7, 9223372036854775808ULL);
  EXPECT_EQ(display(too_big.error()), "corrupt storage data: emergency log sequence exceeds SQLite range");
  EXPECT_TRUE(store_->checkpoint_wal().has_value());
}

TEST_F(StoreTest, TransactionIdsBeyondSqliteRangeAreRefusedBeforeWriting) {
  const std::uint64_t huge = 9223372036854775808ULL;
  auto a = store_->append_journal(7, std::vector{make_transaction(1), make_transaction(huge)});
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(display(a.error()), "version 9223372036854775808 exceeds backend range");
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  auto s = store_->write_document_structure(save_of(7, {make_record(1)}, {}, {make_transaction(huge)}));
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().kind, StorageError::Kind::VersionOutOfRange);
  EXPECT_EQ(scalar(*store_, "SELECT COUNT(*) FROM operation_journal"), 0);
  EXPECT_TRUE(store_->load_document(load_request(7)).has_value());
}

TEST_F(StoreTest, ReopenedDocumentContinuesTransactionIds) {
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  ASSERT_TRUE(store_->append_journal(7, std::vector{make_transaction(1), make_transaction(2)}).has_value());
  ASSERT_TRUE(store_->write_document_structure(save_of(7, {}, {}, {make_transaction(1), make_transaction(2)})).has_value());
  ASSERT_TRUE(store_->prune_journal(7, 100).has_value());
  auto reopened = store_->load_document(load_request(7));
  EXPECT_EQ(reopened->next_transaction_id, 3u);
  // The next session's first edit is journalled, not mistaken for an old one.
  auto a = store_->append_journal(7, std::vector{make_transaction(reopened->next_transaction_id)});
  EXPECT_EQ(a->appended, 1u);
  EXPECT_EQ(store_->load_pending_journal(7)->size(), 1u);
}

TEST_F(StoreTest, DocumentWithAllBlocksDeletedReopens) {
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  ASSERT_TRUE(store_->write_document_structure(save_of(7, {make_record(1), make_record(2)}, {make_payload(2, "x")}))
                  .has_value());
  ASSERT_TRUE((*store_->writer_pool().acquire())->exec("UPDATE blocks SET deleted_at = 5").has_value());
  auto doc = store_->load_document(load_request(7, 5));
  ASSERT_TRUE(doc.has_value()) << display(doc.error());
  ASSERT_EQ(doc->records.size(), 1u);
  EXPECT_EQ(doc->records[0].id, 1u);
  EXPECT_EQ(doc->payloads[0].payload.plain_text(), "");
}

TEST_F(StoreTest, IncrementalSavesStoreTheSameRowsAsFullSaves) {
  TempDir other;
  auto full = open_store(other.file());
  full->set_incremental_saves(false);
  for (auto* s : {store_.get(), full.get()}) ASSERT_TRUE(s->load_document(load_request(7)).has_value());
  std::vector<BlockIndexRecord> records;
  std::vector<BlockPayloadRecord> payloads;
  for (std::uint64_t i = 1; i <= 20; ++i) {
    records.push_back(make_record(i));
    payloads.push_back(make_payload(i, "t" + std::to_string(i)));
  }
  auto step = [&](auto mutate) {
    mutate();
    for (auto* s : {store_.get(), full.get()}) ASSERT_TRUE(s->write_document_structure(save_of(7, records, payloads)).has_value());
    payloads.clear();
  };
  step([] {});
  step([&] { payloads = {make_payload(5, "typed", 2)}; records[4].layout_meta.measured_height = 40; });
  step([&] { records.erase(records.begin() + 3); });                      // delete a block
  step([&] { records.insert(records.begin() + 1, make_record(99)); payloads = {make_payload(99, "new")}; });
  step([&] { payloads = {make_payload(6, "kind", 3)}; payloads[0].kind = tovrel::core::RichBlockKind::heading(2); });
  step([&] { records.push_back(make_record(4)); });                       // the deleted block comes back
  const char* tables[] = {
      "SELECT quote(id)||quote(parent_id)||sort_key||depth||kind_tag||flags||content_version||structure_version||"
      "estimated_height||quote(measured_height)||width_bucket||layout_version||layout_dirty||(deleted_at IS NULL) "
      "FROM blocks ORDER BY document_id, id",
      "SELECT snapshot_json||block_count FROM document_index_snapshot ORDER BY structure_version",
      "SELECT quote(block_id)||layout_key_hash||estimated_height||quote(measured_height)||content_version FROM "
      "block_layout ORDER BY block_id, layout_key_hash",
      "SELECT quote(block_id)||payload_json||content_version FROM block_payloads ORDER BY block_id",
      "SELECT quote(block_id)||content_version FROM block_fts_state ORDER BY block_id",
      "SELECT structure_version||content_version||layout_version FROM documents",
  };
  auto dump = [](ContentStore& s, const char* sql) {
    std::vector<std::string> rows;
    auto conn = s.writer_pool().acquire();
    auto st = (*conn)->prepare(sql);
    while (*st->step() == platform::sqlite::StepResult::Row) rows.emplace_back(st->column_text(0));
    return rows;
  };
  for (const char* sql : tables) EXPECT_EQ(dump(*store_, sql), dump(*full, sql)) << sql;
}

TEST_F(StoreTest, UndoBlobsRoundTripAndDetectChanges) {
  auto tx = make_transaction(42);
  auto h = store_->save_undo_blob(7, 3, 10, tx);
  ASSERT_TRUE(h.has_value()) << display(h.error());
  EXPECT_TRUE(h->storage_key.starts_with("sqlite-undo:"));
  auto back = store_->load_undo_blob(7, *h);
  ASSERT_TRUE(back.has_value()) << display(back.error());
  EXPECT_EQ(*back, tx);
  EXPECT_EQ(store_->load_undo_blob(8, *h).error().kind, StorageError::Kind::NotFound);

  auto h2 = store_->save_undo_blob(7, 3, 11, make_transaction(43));
  EXPECT_EQ(h2->storage_key, h->storage_key);
  EXPECT_EQ(display(store_->load_undo_blob(7, *h).error()),
            "corrupt storage data: undo blob metadata mismatch for " + h->storage_key);
  for (std::string bad : {"sqlite-undo:", "sqlite-undo:0", "sqlite-undo:-5", "sqlite-undo:x", "SQLITE-UNDO:1",
                          "sqlite-undo:9223372036854775808", "sqlite-undo:1 "}) {
    auto handle = *h2;
    handle.storage_key = bad;
    EXPECT_EQ(display(store_->load_undo_blob(7, handle).error()), "corrupt storage data: invalid undo storage key " + bad);
  }
  auto plus = *h2;
  plus.storage_key = "sqlite-undo:+" + h2->storage_key.substr(12);
  EXPECT_TRUE(store_->load_undo_blob(7, plus).has_value());

  for (std::uint64_t s = 10; s < 15; ++s) ASSERT_TRUE(store_->save_undo_blob(7, s, 1, tx).has_value());
  EXPECT_EQ(*store_->trim_undo_blobs(7, 100), 0u);
  EXPECT_EQ(*store_->trim_undo_blobs(7, 2), 4u);
  EXPECT_FALSE(*store_->delete_undo_blob(7, 3));
  EXPECT_TRUE(*store_->delete_undo_blob(7, 14));
}

TEST_F(StoreTest, CheckpointAndRecoveryReturnTheTail) {
  EXPECT_FALSE(store_->recover_document(7)->has_value());
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  ASSERT_TRUE(store_->write_document_structure(save_of(7, {make_record(1), make_record(2)},
                                                       {make_payload(1, "a"), make_payload(2, "b")},
                                                       {make_transaction(1)}))
                  .has_value());
  auto cp = store_->write_checkpoint(7);
  ASSERT_TRUE(cp.has_value()) << display(cp.error());
  EXPECT_EQ(cp->journal_sequence, 1u);
  ASSERT_TRUE(store_->append_journal(7, std::vector{make_transaction(2), make_transaction(3)}).has_value());
  auto rec = store_->recover_document(7);
  ASSERT_TRUE(rec.has_value()) << display(rec.error());
  ASSERT_TRUE(rec->has_value());
  EXPECT_EQ((*rec)->checkpoint, *cp);
  ASSERT_EQ((*rec)->journal_tail.size(), 2u);
  EXPECT_EQ((*rec)->journal_tail[0].transaction_id, 2u);

  // A damaged checkpoint text is caught by its checksum.
  ASSERT_TRUE((*store_->writer_pool().acquire())->exec("UPDATE runtime_snapshots SET snapshot_json = snapshot_json || ' '").has_value());
  EXPECT_EQ(display(store_->recover_document(7).error()),
            "corrupt storage data: materialized checkpoint checksum mismatch for document 7");
}

TEST_F(StoreTest, RecoveryRefusesATailWithPrunedRows) {
  ASSERT_TRUE(store_->load_document(load_request(7)).has_value());
  ASSERT_TRUE(store_->write_checkpoint(7).has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  // A remote transaction gets no outbox row, so a prune may remove its journal row.
  auto remote = make_transaction(5, TransactionOrigin::Remote);
  auto a = store_->append_journal(7, std::vector{remote});
  ASSERT_TRUE(store_->write_document_structure(save_of(7, {}, {}, {remote})).has_value());
  ASSERT_EQ(*store_->prune_journal(7, static_cast<std::uint64_t>(*a->last_journal_id)), 1u);
  auto rec = store_->recover_document(7);
  ASSERT_FALSE(rec.has_value());
  EXPECT_EQ(display(rec.error()),
            "corrupt storage data: journal of document 7 is missing 1 rows above its materialized checkpoint");
}

TEST_F(StoreTest, WriterLockIsSharedAndTimesOut) {
  TempDir d;
  auto cfg = ContentStoreConfig::for_file(d.file());
  cfg.busy_timeout = std::chrono::milliseconds(100);
  auto a = open_content_store(cfg);
  ASSERT_TRUE(a.has_value());
  auto relative = cfg;
  relative.path = std::filesystem::relative(d.file());
  auto b = open_content_store(relative);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ((*a)->writer_lock().mutex, (*b)->writer_lock().mutex);
  auto held = acquire_writer_lock((*a)->writer_lock());
  ASSERT_TRUE(held.has_value());
  auto r = (*b)->append_journal(1, std::vector{make_transaction(1)});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display(r.error()), "storage remained busy for 0.1 seconds");
}

TEST_F(StoreTest, ReaderPoolRefusesWrites) {
  auto conn = store_->reader_pool().acquire();
  ASSERT_TRUE(conn.has_value());
  auto r = (*conn)->exec("INSERT INTO workspaces VALUES (X'01', 'x', 1, 1)");
  EXPECT_FALSE(r.has_value());
}

}  // namespace
}  // namespace brelo::tovrel_adapter
