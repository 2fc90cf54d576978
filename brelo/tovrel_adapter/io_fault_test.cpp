// Every save path of the content store, and its open, against a failing
// disk: each write, sync and read the path does is failed in turn (disk
// full once or for good, short write, failed fsync, read error). The call
// must report the failure as a storage failure, the next open must show
// what was committed before without the failed save (whole, at most, when
// only the flush of its commit failed), and the same call made again must
// save it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "brelo/tovrel_adapter/content_bindings.h"
#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/migrations.h"
#include "brelo/tovrel_adapter/content_store_testing.h"
#include "platform/base/manual_clock_testing.h"
#include "platform/base/time.h"
#include "platform/sqlite/dump_testing.h"
#include "platform/sqlite/fault_vfs_testing.h"

namespace brelo::tovrel_adapter {
namespace {

using namespace testing;
using platform::sqlite::testing::FaultKind;
using platform::sqlite::testing::FaultPoint;
using platform::sqlite::testing::FaultVfs;

constexpr std::uint64_t kDoc = 7;
constexpr std::int64_t kNowMs = 1'750'000'000'000;
// A path with more operations of a kind than this has a spread of them
// tried, the first and the last included.
constexpr std::uint64_t kMaxPointsPerKind = 12;
// The same for an open, whose points cost a whole migration each.
constexpr std::uint64_t kMaxOpenPointsPerKind = 8;

template <class T>
StorageStatus status_of(const StorageResult<T>& r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

DocumentSaveRequest first_save() {
  return save_of(kDoc, {make_record(1), make_record(2, 30), make_record(3, 40)},
                 {make_payload(1, "alpha"), make_payload(2, "beta"), make_payload(3, "gamma")},
                 {make_transaction(1), make_transaction(2)});
}

// Against first_save: block 2 changed, block 3 gone, blocks 4 and 5 new.
DocumentSaveRequest second_save() {
  return save_of(kDoc, {make_record(1), make_record(2, 35), make_record(4), make_record(5, 50)},
                 {make_payload(2, "beta, longer now", 2), make_payload(4, std::string(3000, 'd')),
                  make_payload(5, "epsilon")},
                 {make_transaction(5), make_transaction(6)});
}

// What every path starts from: a saved document, journal entries not yet
// materialised, an undo blob and a checkpoint, all committed.
void seed(ContentStore& s) {
  ASSERT_TRUE(s.load_document(load_request(kDoc)).has_value());
  ASSERT_TRUE(s.write_document_structure(first_save()).has_value());
  const std::vector<EditTransaction> pending = {make_transaction(3), make_transaction(4)};
  ASSERT_TRUE(s.append_journal(kDoc, pending).has_value());
  ASSERT_TRUE(s.save_undo_blob(kDoc, 1, 3, make_transaction(2)).has_value());
  ASSERT_TRUE(s.write_checkpoint(kDoc).has_value());
}

// What a disk fault may come back as: not as corrupt data, a conflict or a
// missing row, which would send the caller the wrong way.
bool is_disk_failure(const StorageError& e) {
  using K = StorageError::Kind;
  return e.kind == K::Backend || e.kind == K::Io || e.kind == K::CapacityExhausted;
}

struct SavePath {
  const char* name;
  bool changes_rows;  // whether a successful call changes any table
  // Runs on the opened store before the counted call (committed, not faulted).
  std::function<void(ContentStore&)> prepare;
  std::function<StorageStatus(ContentStore&)> run;
  // The call reads its answer after its commit, so it may fail with the write done.
  bool answer_after_commit = false;
};

void PrintTo(const SavePath& path, std::ostream* os) { *os << path.name; }

const std::vector<SavePath>& save_paths() {
  static const std::vector<SavePath> paths = {
      {"journal_append", true, nullptr,
       [](ContentStore& s) {
         const std::vector<EditTransaction> txs = {make_transaction(5), make_transaction(6)};
         return status_of(s.append_journal(kDoc, txs));
       }},
      {"structure_save", true, nullptr,
       [](ContentStore& s) { return status_of(s.write_document_structure(second_save())); }},
      // The same save after one that filled the save cache: only the changed rows are written.
      {"structure_save_incremental", true,
       [](ContentStore& s) { ASSERT_TRUE(s.write_document_structure(first_save()).has_value()); },
       [](ContentStore& s) { return status_of(s.write_document_structure(second_save())); }},
      {"journal_prune", true, nullptr, [](ContentStore& s) { return status_of(s.prune_journal(kDoc, 1000)); }},
      // A journal entry leaves frames in the WAL for the checkpoint to copy back.
      {"wal_checkpoint", false,
       [](ContentStore& s) {
         const std::vector<EditTransaction> txs = {make_transaction(8)};
         ASSERT_TRUE(s.append_journal(kDoc, txs).has_value());
       },
       [](ContentStore& s) { return s.checkpoint_wal(); }},
      {"materialized_checkpoint", true,
       [](ContentStore& s) {
         const std::vector<EditTransaction> txs = {make_transaction(9)};
         auto save = save_of(kDoc, {make_record(1)}, {make_payload(1, "one")}, txs);
         ASSERT_TRUE(s.write_document_structure(std::move(save)).has_value());
       },
       [](ContentStore& s) { return status_of(s.write_checkpoint(kDoc)); }},
      {"undo_blob_write", true, nullptr,
       [](ContentStore& s) { return status_of(s.save_undo_blob(kDoc, 2, 4, make_transaction(5))); }},
      {"undo_blob_delete", true, nullptr, [](ContentStore& s) { return status_of(s.delete_undo_blob(kDoc, 1)); }},
      {"document_binding", true, nullptr,
       [](ContentStore& s) {
         ContentDocumentId content{};
         content[15] = 0x42;
         return status_of(resolve_runtime_document_id(s, content));
       }},
      {"undo_blob_trim", true,
       [](ContentStore& s) { ASSERT_TRUE(s.save_undo_blob(kDoc, 2, 4, make_transaction(5)).has_value()); },
       [](ContentStore& s) { return status_of(s.trim_undo_blobs(kDoc, 1)); }},
      // The first load of a document writes its empty first block, then
      // loads it (a load that fails there is simply made again).
      {"first_load", true, nullptr, [](ContentStore& s) { return status_of(s.load_document(load_request(kDoc + 1))); },
       true},
  };
  return paths;
}

// Store files in a fresh folder each, through the fault shim.
class StoreFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vfs_.watch(dir_.path());
    vfs_.pin_clock(kNowMs);  // the migration ledger's installed_on
  }

  std::filesystem::path template_file() const { return dir_.file("template.sqlite3"); }

  // A fresh copy of the template (closed, so the WAL is folded in), or only
  // its folder when there is no template.
  std::filesystem::path fresh_copy() {
    const auto folder = dir_.path() / std::to_string(++copies_);
    std::filesystem::create_directories(folder);
    const auto file = folder / "brelo.sqlite3";
    if (std::filesystem::exists(template_file())) std::filesystem::copy_file(template_file(), file);
    return file;
  }

  // The tables of a closed store file; empty for a missing one. The
  // migration ledger's execution times are measured (and -1 until measured
  // after the migration's commit), so they are left out.
  static std::string dump(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return {};
    auto conn = platform::sqlite::Connection::open(file);
    if (!conn) return "<cannot open>";
    (void)conn->exec("UPDATE _applied_migrations SET execution_time = 0");
    auto dump = platform::sqlite::testing::dump_tables(*conn);
    return dump ? *dump : "<cannot read: " + platform::sqlite::display(dump.error()) + ">";
  }

  // The next open, with the fault cleared: the store must open; then its tables.
  static std::string reopen_and_dump(const std::filesystem::path& file) {
    {
      auto store = open_content_store(ContentStoreConfig::for_file(file));
      if (!store) {
        ADD_FAILURE() << "the store does not open after the fault: " << display(store.error());
        return "<does not open>";
      }
    }
    return dump(file);
  }

  platform::base::ManualClock clock_{kNowMs};
  platform::base::ScopedClockOverride clock_use_{clock_};
  TempDir dir_;
  FaultVfs vfs_;
  std::uint64_t copies_ = 0;
};

class ContentStoreFaultTest : public StoreFaultTest, public ::testing::WithParamInterface<SavePath> {
 protected:
  void SetUp() override {
    StoreFaultTest::SetUp();
    auto store = open_store(template_file());
    seed(*store);
  }
};

TEST_P(ContentStoreFaultTest, AFailedSaveReportsItAndLeavesTheLastCommittedState) {
  const SavePath& path = GetParam();

  // The committed state before the call, and after it when it succeeds.
  std::string before;
  {
    const auto file = fresh_copy();
    {
      auto store = open_store(file);
      if (path.prepare) path.prepare(*store);
    }
    before = reopen_and_dump(file);
  }
  std::string after;
  platform::sqlite::testing::FaultCounts counts;
  {
    const auto file = fresh_copy();
    {
      auto store = open_store(file);
      if (path.prepare) path.prepare(*store);
      vfs_.reset_counts();
      auto r = path.run(*store);
      counts = vfs_.counts();
      ASSERT_TRUE(r.has_value()) << display(r.error());
    }
    after = reopen_and_dump(file);
  }
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  if (path.changes_rows) {
    ASSERT_NE(before, after) << "the call under test changes nothing";
  } else {
    ASSERT_EQ(before, after);
  }

  const auto points = fault_points(counts, platform::sqlite::testing::kReportedFaults, kMaxPointsPerKind);
  for (const FaultPoint& point : points) {
    SCOPED_TRACE(::testing::Message() << path.name << ": " << describe(point));
    // The failed call, then the next open.
    {
      const auto file = fresh_copy();
      {
        auto store = open_store(file);
        if (path.prepare) path.prepare(*store);
        vfs_.arm(point);
        auto r = path.run(*store);
        EXPECT_TRUE(vfs_.fired());
        EXPECT_FALSE(r.has_value()) << "the call reported success";
        if (!r) {
          EXPECT_TRUE(is_disk_failure(r.error())) << "a disk fault reported as " << display(r.error());
        }
      }
      vfs_.disarm();  // a disk that stays full stays so until the store has closed
      const std::string state = reopen_and_dump(file);
      if (point.mode.kind == FaultKind::FailedSync || path.answer_after_commit) {
        // A commit whose flush failed has its frames in the WAL: the next
        // open may find them whole.
        EXPECT_TRUE(state == before || state == after) << "the next open shows neither the state before nor after";
      } else {
        EXPECT_EQ(state, before) << "the failed call left something behind";
      }
    }
    // The failed call, then the same call again on the same store: it must
    // go through whole (nothing cached from the failed one).
    {
      const auto file = fresh_copy();
      {
        auto store = open_store(file);
        if (path.prepare) path.prepare(*store);
        vfs_.arm(point);
        (void)path.run(*store);
        vfs_.disarm();
        auto again = path.run(*store);
        EXPECT_TRUE(again.has_value()) << "the retry failed: " << display(again.error());
      }
      EXPECT_EQ(reopen_and_dump(file), after) << "the retry left another state than the call without fault";
    }
  }
  RecordProperty("fault_points", static_cast<int>(points.size()));
  std::cout << "content store fault points, " << path.name << ": " << points.size() << " (writes " << counts.writes
            << ", syncs " << counts.syncs << ", reads " << counts.reads << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Paths, ContentStoreFaultTest, ::testing::ValuesIn(save_paths()),
                         [](const ::testing::TestParamInfo<SavePath>& info) { return std::string(info.param.name); });

// The open of a store file, with its migrations.
struct OpenPath {
  const char* name;
  std::int64_t schema_version;  // of the file before the open; 0: no file yet
};

void PrintTo(const OpenPath& path, std::ostream* os) { *os << path.name; }

class ContentStoreOpenFaultTest : public StoreFaultTest, public ::testing::WithParamInterface<OpenPath> {
 protected:
  void SetUp() override {
    StoreFaultTest::SetUp();
    const std::int64_t version = GetParam().schema_version;
    if (version == 0) return;
    // As an older build left it, with a document in it.
    auto conn = platform::sqlite::Connection::open(template_file());
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->set_pragma("journal_mode", "WAL").has_value());
    auto r = run_migrations(*conn, embedded_migrations().first(static_cast<std::size_t>(version)), false);
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_TRUE(conn->exec("INSERT INTO workspaces VALUES (X'00000000000000000000000000000001', 'w', 1, 1);"
                           "INSERT INTO documents (id, workspace_id, created_at, updated_at) VALUES "
                           "(X'10000000000000000000000000000007', X'00000000000000000000000000000001', 1, 1);")
                    .has_value());
  }
};

// An open hit by a fault reports it or absorbs it, and the next one ends
// with the file migrated whole (an upgrade restores its backup when a step
// fails).
TEST_P(ContentStoreOpenFaultTest, AFaultedOpenLeavesAFileTheNextOneMigratesWhole) {
  const OpenPath& path = GetParam();
  const std::string before = dump(fresh_copy());
  platform::sqlite::testing::FaultCounts counts;
  const auto counted = fresh_copy();
  {
    vfs_.reset_counts();
    auto store = open_content_store(ContentStoreConfig::for_file(counted));
    counts = vfs_.counts();
    ASSERT_TRUE(store.has_value()) << display(store.error());
  }
  const std::string after = dump(counted);
  ASSERT_NE(before, after);

  const auto points = fault_points(counts, platform::sqlite::testing::kReportedFaults, kMaxOpenPointsPerKind);
  std::size_t absorbed = 0;
  for (const FaultPoint& point : points) {
    SCOPED_TRACE(::testing::Message() << path.name << ": " << describe(point));
    const auto file = fresh_copy();
    {
      vfs_.arm(point);
      auto store = open_content_store(ContentStoreConfig::for_file(file));
      EXPECT_TRUE(vfs_.fired());
      // An open may absorb a fault without losing anything: SQLite ignores a
      // failed checkpoint when a connection closes (the WAL keeps the pages),
      // and the upgrade's rehearsal copy is scratch. It must still end whole.
      if (store) {
        ++absorbed;
      } else {
        EXPECT_TRUE(is_disk_failure(store.error()) || store.error().kind == StorageError::Kind::Migration)
            << "a disk fault reported as " << display(store.error());
      }
    }
    vfs_.disarm();  // a disk that stays full stays so until the store has closed
    EXPECT_EQ(reopen_and_dump(file), after) << "the next open does not end where an open without fault does";
  }
  RecordProperty("fault_points", static_cast<int>(points.size()));
  RecordProperty("absorbed", static_cast<int>(absorbed));
  std::cout << "content store fault points, " << path.name << ": " << points.size() << " (writes " << counts.writes
            << ", syncs " << counts.syncs << ", reads " << counts.reads << "; absorbed " << absorbed << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Opens, ContentStoreOpenFaultTest,
                         ::testing::Values(OpenPath{"open_new_file", 0}, OpenPath{"open_upgrades_version_12", 12}),
                         [](const ::testing::TestParamInfo<OpenPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brelo::tovrel_adapter
