// Every write of the product database, and its migration on open, against a
// failing disk: each write, sync and read the path does is failed in turn
// (disk full, short write, failed fsync, read error). The call must report
// the failure, the next open must succeed and show what was committed
// before, without the failed write, and the same call made again must write
// it whole. A failed open must leave a file the next open migrates whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "brelo/storage_sqlite/migrations.h"
#include "brelo/storage_sqlite/product_operations.h"
#include "brelo/storage_sqlite/snapshot_import.h"
#include "brelo/storage_sqlite/product_db_testing.h"
#include "platform/base/thread.h"
#include "platform/sqlite/dump_testing.h"
#include "platform/sqlite/fault_vfs_testing.h"

namespace brelo::storage_sqlite {
namespace {

using namespace testing;
using core::KnowledgeNodeId;
using platform::sqlite::testing::FaultPoint;
using platform::sqlite::testing::FaultVfs;

// A path with more operations of a kind than this has a spread of them
// tried, the first and the last included.
constexpr std::uint64_t kMaxPointsPerKind = 8;

constexpr const char* kKey1 = "11111111111111111111111111111111";
constexpr const char* kKey2 = "22222222222222222222222222222222";
constexpr std::int64_t kNowMs = 1'700'000'000'000;

// Sequential ids that a test can wind back, so that a repeated call gets the
// ids the first one got.
class RewindableIds final : public platform::base::IdSource {
 public:
  explicit RewindableIds(platform::base::u128 first) : next_(first) {}
  platform::base::Uuid new_v4() override { return next(); }
  platform::base::Uuid new_v7() override { return next(); }
  platform::base::u128 position() {
    std::lock_guard lock(m_);
    return next_;
  }
  void rewind(platform::base::u128 to) {
    std::lock_guard lock(m_);
    next_ = to;
  }

 private:
  platform::base::Uuid next() {
    std::lock_guard lock(m_);
    const platform::base::u128 id = next_;
    next_ = next_ + 1;
    return platform::base::Uuid::from_u128(id);
  }
  std::mutex m_;  // the writer thread takes ids while the test thread winds them back
  platform::base::u128 next_;
};

// The rows a path works on, made by the seeding.
struct Seeded {
  KnowledgeNodeId folder;
  KnowledgeNodeId document;
  KnowledgeNodeId trashed;
  platform::base::Uuid tag;
};

enum class Start : std::uint8_t {
  NoFile,        // no database yet
  OlderSchema,   // the first migrations only
  Migrated,      // every migration, no rows
  Seeded,        // bootstrapped, with a folder, documents and a tag
};

// The error text of a failed call, nothing when it went through.
using Outcome = std::optional<std::string>;

template <class T>
Outcome outcome_of(const StoreResult<T>& r) {
  if (r) return std::nullopt;
  return r.error().display();
}

// What a disk fault may come back as: SQLite's error (bare, or of a
// migration), not a refusal such as "node not found" that would send the
// caller the wrong way.
bool is_disk_failure(std::string_view text) {
  return text.find("SQLite failure: ") != std::string_view::npos || text.starts_with("migration ");
}

struct ProductPath {
  const char* name;
  Start start;
  // The write under test on an open database; null: the open itself (its migrations).
  std::function<Outcome(ProductStore&, const Seeded&)> write;
};

void PrintTo(const ProductPath& path, std::ostream* os) { *os << path.name; }

const std::vector<ProductPath>& product_paths() {
  static const std::vector<ProductPath> paths = {
      {"migrate_new_file", Start::NoFile, nullptr},
      {"migrate_older_file", Start::OlderSchema, nullptr},
      {"bootstrap", Start::Migrated,
       [](ProductStore& s, const Seeded&) {
         return outcome_of(run(bootstrap_product_tree(s, "Space", std::nullopt)));
       }},
      {"create_document", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.create_document(d.folder, "New"))); }},
      {"rename_node", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.rename_node(d.document, "Renamed"))); }},
      {"set_node_icon", Start::Seeded,
       [](ProductStore& s, const Seeded& d) {
         return outcome_of(run(s.set_node_icon(d.document, core::IconRef::emoji("📘"))));
       }},
      {"move_node", Start::Seeded,
       [](ProductStore& s, const Seeded& d) {
         return outcome_of(run(s.move_node(d.document, d.folder, NodeDropPlacement::Inside)));
       }},
      {"trash_node", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.trash_node(d.folder))); }},
      {"restore_node", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.restore_node(d.trashed))); }},
      {"create_workspace", Start::Seeded,
       [](ProductStore& s, const Seeded&) { return outcome_of(run(s.create_workspace("Second"))); }},
      {"create_tag", Start::Seeded,
       [](ProductStore& s, const Seeded&) { return outcome_of(run(s.create_tag("blue", 0x0000ff))); }},
      {"rename_tag", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.rename_tag(d.tag, "crimson"))); }},
      {"delete_tag", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.delete_tag(d.tag))); }},
      {"set_document_tags", Start::Seeded,
       [](ProductStore& s, const Seeded& d) { return outcome_of(run(s.set_document_tags(d.document, {}))); }},
      {"create_knowledge_base", Start::Seeded,
       [](ProductStore& s, const Seeded&) { return outcome_of(run(create_knowledge_base(s, "Work"))); }},
      {"rename_knowledge_base", Start::Seeded,
       [](ProductStore& s, const Seeded&) {
         return outcome_of(run(rename_knowledge_base(s, core::kFirstKnowledgeBaseId.text(), "Renamed")));
       }},
      {"delete_knowledge_base", Start::Seeded,
       [](ProductStore& s, const Seeded&) {
         return outcome_of(run(delete_knowledge_base(s, core::kFirstKnowledgeBaseId.text())));
       }},
      {"ensure_workspace_from_snapshot", Start::Seeded,
       [](ProductStore& s, const Seeded&) {
         auto snapshot = workspace_snapshot({});
         snapshot["workspace"]["id"] = core::WorkspaceId::from_u128(0x77).text();
         return outcome_of(run(ensure_workspace_from_snapshot(s, core::WorkspaceId::from_u128(0x77), snapshot)));
       }},
      {"apply_tree_snapshot", Start::Seeded,
       [](ProductStore& s, const Seeded&) {
         // Keeps the first starter document (renamed), drops the rest and adds one.
         const auto snapshot = workspace_snapshot({snapshot_node(1, std::nullopt, "document", kKey1),
                                                   snapshot_node(0x77, std::nullopt, "document", kKey2)});
         return outcome_of(run(apply_workspace_tree_snapshot(s, snapshot)));
       }},
  };
  return paths;
}

class ProductDatabaseFaultTest : public ::testing::TestWithParam<ProductPath> {
 protected:
  static constexpr platform::base::u128 kTemplateIds = platform::base::u128{1} << 100;
  static constexpr platform::base::u128 kRunIds = platform::base::u128{1} << 101;

  void SetUp() override {
    vfs_.pin_clock(kNowMs);
    vfs_.watch(dir_.path() / "template");
    std::filesystem::create_directories(dir_.path() / "template");
    make_template(GetParam().start);
  }

  std::filesystem::path template_file() const { return dir_.path() / "template" / kProductDatabaseFile; }

  ProductDatabase::Options options(platform::base::IdSource& ids) {
    ProductDatabase::Options o;
    o.clock = &clock_;
    o.ids = &ids;
    return o;
  }

  // The writer thread closes its connection after the last handle goes, on
  // its own: wait until no thread of that name is left in the process.
  static void wait_for_writers_to_end() {
    const std::string name(platform::base::kernel_thread_name(kWriterThreadName));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      bool running = false;
      std::error_code ec;
      for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        running = running || line == name;
      }
      if (!running) return;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "a writer thread does not end";
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  void make_template(Start start) {
    if (start == Start::NoFile) return;
    if (start == Start::OlderSchema) {
      auto db = platform::sqlite::Connection::open(template_file());
      ASSERT_TRUE(db.has_value());
      ASSERT_TRUE(db->set_pragma("journal_mode", "WAL"));
      ASSERT_TRUE(run_migrations(*db, product_migrations().first(5)).has_value());
      return;
    }
    RewindableIds ids(kTemplateIds);
    {
      auto db = ProductDatabase::open(template_file(), options(ids));
      ASSERT_TRUE(db.has_value()) << db.error().display();
      if (start == Start::Seeded) {
        ProductStore store(std::move(*db));
        ok(run(bootstrap_product_tree(store, "Space", std::nullopt)));
        seeded_.document = KnowledgeNodeId::from_u128(1);  // a starter document
        seeded_.folder = find_node(ok(run(store.create_folder(std::nullopt, "Folder"))), "Folder")->id;
        seeded_.trashed = find_node(ok(run(store.create_document(std::nullopt, "Old"))), "Old")->id;
        ok(run(store.trash_node(seeded_.trashed)));
        seeded_.tag = ok(run(store.create_tag("red", 0xff0000))).id;
        ok(run(store.set_document_tags(seeded_.document, {seeded_.tag})));
      }
    }
    wait_for_writers_to_end();
    // The last connection folded the WAL into the file, so a copy of the file is whole.
    ASSERT_FALSE(std::filesystem::exists(template_file().string() + "-wal"));
  }

  // A fresh folder with a copy of the template (if any); only it is watched.
  std::filesystem::path fresh_copy() {
    const auto folder = dir_.path() / std::to_string(++copies_);
    std::filesystem::create_directories(folder);
    const auto file = folder / kProductDatabaseFile;
    if (std::filesystem::exists(template_file())) std::filesystem::copy_file(template_file(), file);
    vfs_.watch(folder);
    return file;
  }

  // Opens `file` and makes the path's call, with the fault armed right
  // before it (none: counting). A disk that stays full stays so until the
  // database has closed. With `retry`, makes the call again after a failure
  // (the fault cleared), with the ids the first one got.
  Outcome attempt(const ProductPath& path, const std::filesystem::path& file, std::optional<FaultPoint> fault,
                  bool retry = false) {
    Outcome r = open_and_call(path, file, fault, retry);
    wait_for_writers_to_end();
    vfs_.disarm();
    return r;
  }

  Outcome open_and_call(const ProductPath& path, const std::filesystem::path& file, std::optional<FaultPoint> fault,
                       bool retry) {
    RewindableIds ids(kRunIds);
    auto arm = [&] {
      vfs_.reset_counts();
      if (fault) vfs_.arm(*fault);
    };
    if (!path.write) {
      arm();
      auto db = ProductDatabase::open(file, options(ids));
      counts_ = vfs_.counts();
      if (!db) return db.error().display();
      return std::nullopt;
    }
    auto db = ProductDatabase::open(file, options(ids));
    if (!db) return "the database does not open: " + db.error().display();
    ProductStore store(std::move(*db));
    const auto mark = ids.position();
    arm();
    Outcome r = path.write(store, seeded_);
    counts_ = vfs_.counts();
    if (retry && r) {
      vfs_.disarm();
      ids.rewind(mark);
      if (Outcome again = path.write(store, seeded_)) return "the retry failed: " + *again;
      return std::nullopt;
    }
    return r;
  }

  // The next open, with the fault cleared: the database must open; then its tables.
  std::string reopen_and_dump(const std::filesystem::path& file) {
    {
      RewindableIds ids(kRunIds);
      auto db = ProductDatabase::open(file, options(ids));
      if (!db) {
        ADD_FAILURE() << "the database does not open after the fault: " << db.error().display();
        return {};
      }
    }
    // Writer threads of earlier opens may still be closing their connections.
    auto conn = platform::sqlite::Connection::open(file);
    if (!conn) return "<cannot open>";
    if (!conn->set_busy_timeout(std::chrono::seconds(10))) return "<cannot wait>";
    auto dump = platform::sqlite::testing::dump_tables(*conn);
    return dump ? *dump : "<cannot read: " + platform::sqlite::display(dump.error()) + ">";
  }

  platform::base::ManualClock clock_{kNowMs};
  TempDir dir_;
  FaultVfs vfs_;
  Seeded seeded_;
  platform::sqlite::testing::FaultCounts counts_;
  std::uint64_t copies_ = 0;
};

TEST_P(ProductDatabaseFaultTest, AFailedWriteReportsItAndLeavesTheLastCommittedState) {
  const ProductPath& path = GetParam();

  // The committed state before the call, and after it when it succeeds.
  std::string before;
  if (path.write) {
    before = reopen_and_dump(fresh_copy());
  } else {
    // The open under test is the first one: before it, the template's tables as they are.
    const auto file = fresh_copy();
    if (std::filesystem::exists(file)) {
      auto conn = platform::sqlite::Connection::open(file);
      ASSERT_TRUE(conn.has_value());
      before = platform::sqlite::testing::dump_tables(*conn).value_or("<cannot read>");
    }
  }
  const auto counted_file = fresh_copy();
  const Outcome counted = attempt(path, counted_file, std::nullopt);
  ASSERT_FALSE(counted) << *counted;
  const platform::sqlite::testing::FaultCounts counts = counts_;
  const std::string after = reopen_and_dump(counted_file);
  ASSERT_FALSE(after.empty());
  ASSERT_NE(before, after) << "the call under test changes nothing";

  const auto points = fault_points(counts, platform::sqlite::testing::kReportedFaults, kMaxPointsPerKind);
  for (const FaultPoint& point : points) {
    SCOPED_TRACE(::testing::Message() << path.name << ": " << describe(point));
    // The failed call, then the next open.
    const auto file = fresh_copy();
    const Outcome r = attempt(path, file, point);
    EXPECT_TRUE(vfs_.fired());
    EXPECT_TRUE(r.has_value()) << "the call reported success";
    if (r) {
      EXPECT_TRUE(is_disk_failure(*r)) << "a disk fault reported as " << *r;
    }
    const std::string state = reopen_and_dump(file);
    if (path.write) {
      // The product database syncs no commit (synchronous=NORMAL), so no
      // fault comes after a commit's frames are in the WAL: a failed write
      // leaves nothing behind, and the caller may simply try again.
      EXPECT_EQ(state, before) << "the failed write left something behind";
    } else {
      EXPECT_EQ(state, after) << "the next open does not end where an open without fault does";
    }
    // The same call again after the failed one: it must go through whole.
    // (The open under test is retried by the next open above.)
    if (path.write) {
      const auto retried = fresh_copy();
      const Outcome again = attempt(path, retried, point, /*retry=*/true);
      EXPECT_FALSE(again.has_value()) << *again;
      EXPECT_EQ(reopen_and_dump(retried), after) << "the retry left another state than the call without fault";
    }
  }
  RecordProperty("fault_points", static_cast<int>(points.size()));
  std::cout << "product database fault points, " << path.name << ": " << points.size() << " (writes " << counts.writes
            << ", syncs " << counts.syncs << ", reads " << counts.reads << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Paths, ProductDatabaseFaultTest, ::testing::ValuesIn(product_paths()),
                         [](const ::testing::TestParamInfo<ProductPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brelo::storage_sqlite
