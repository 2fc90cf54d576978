// brelo/storage_sqlite/product_db_testing.h — a product database on a real file in a
// temporary folder, with a hand-driven clock and sequential ids (tests only).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "brelo/storage_sqlite/product_operations.h"
#include "brelo/storage_sqlite/product_store.h"
#include "platform/async/runtime.h"
#include "platform/base/manual_clock_testing.h"
#include "platform/base/sequential_ids_testing.h"
#include "platform/json/value.h"
#include "platform/sqlite/connection.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite::testing {

namespace pa = platform::async;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("brelo-productdb-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

template <class T>
T run(platform::async::Task<T> task) {
  return pa::block_on(std::move(task));
}

// Unwraps a store result, failing the test with the error text.
template <class T>
T ok(StoreResult<T> r) {
  if (!r) throw std::runtime_error("store operation failed: " + r.error().display());
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

template <class T>
std::string error_text(const StoreResult<T>& r) {
  return r ? std::string("<no error>") : r.error().display();
}

inline std::string refusal(std::string_view message) {
  return "storage failure: database worker initialization failed: " + std::string(message);
}

class ProductDbTest : public ::testing::Test {
 protected:
  // Ids start far from the fixed seed ids (1, 2, 3, 101, 102).
  static constexpr platform::base::u128 kFirstId = platform::base::u128{1} << 100;

  ProductDbTest() : clock_(1'700'000'000'000), ids_(kFirstId) {}

  std::filesystem::path db_path() const { return dir_.path() / "brelo-product.sqlite3"; }

  ProductDatabase::Options options() {
    ProductDatabase::Options o;
    o.clock = &clock_;
    o.ids = &ids_;
    return o;
  }

  ProductStore& store() {
    if (!store_) {
      auto db = ProductDatabase::open(db_path(), options());
      if (!db) {
        ADD_FAILURE() << db.error().display();
        std::abort();
      }
      store_ = std::make_unique<ProductStore>(std::move(*db));
    }
    return *store_;
  }

  WorkspaceTree bootstrap(std::string name = "My space") {
    return ok(run(bootstrap_product_tree(store(), std::move(name), std::nullopt)));
  }

  // A second, independent connection on the same file (reads what is committed).
  platform::sqlite::Connection peek() {
    auto c = platform::sqlite::Connection::open(db_path(), platform::sqlite::OpenFlags::ReadWrite);
    EXPECT_TRUE(c);
    return std::move(*c);
  }

  std::int64_t count(const std::string& sql) {
    auto c = peek();
    auto stmt = c.prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    EXPECT_TRUE(stmt->step());
    return stmt->column_int64(0);
  }

  std::string text(const std::string& sql) {
    auto c = peek();
    auto stmt = c.prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    EXPECT_TRUE(stmt->step());
    return std::string(stmt->column_text(0));
  }

  TempDir dir_;
  platform::base::ManualClock clock_;
  platform::base::SequentialIdSource ids_;
  std::unique_ptr<ProductStore> store_;
};

inline const core::KnowledgeNode* find_node(const WorkspaceTree& tree, std::string_view name) {
  for (const auto& n : tree.nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

inline std::string hex(const platform::base::Uuid& id) { return id.simple(); }

// A node of a workspace tree snapshot as the sync writer lists it (ids from small numbers).
inline platform::json::Value snapshot_node(int id, std::optional<int> parent, const char* kind, const char* key) {
  platform::json::Value n = platform::json::Value::object();
  n["id"] = core::KnowledgeNodeId::from_u128(static_cast<unsigned>(id)).text();
  n["workspaceId"] = core::kFirstWorkspaceId.text();
  n["knowledgeBaseId"] = core::kFirstKnowledgeBaseId.text();
  if (parent)
    n["parentId"] = core::KnowledgeNodeId::from_u128(static_cast<unsigned>(*parent)).text();
  else
    n["parentId"] = nullptr;
  n["kind"] = kind;
  n["name"] = "n" + std::to_string(id);
  n["icon"] = nullptr;
  n["orderKey"] = key;
  n["createdBy"] = core::kLocalAccountId.text();
  n["version"] = 4;
  n["createdAt"] = 10;
  n["updatedAt"] = 20;
  n["deletedAt"] = nullptr;
  return n;
}

// A snapshot of the first workspace with `nodes`, and documents as (node, content) numbers.
inline platform::json::Value workspace_snapshot(std::vector<platform::json::Value> nodes,
                                                std::vector<std::pair<int, int>> docs = {}) {
  platform::json::Value list = platform::json::Value::array();
  for (auto& n : nodes) list.push_back(std::move(n));
  platform::json::Value documents = platform::json::Value::array();
  for (auto [node_id, content] : docs) {
    platform::json::Value d = platform::json::Value::object();
    d["nodeId"] = core::KnowledgeNodeId::from_u128(static_cast<unsigned>(node_id)).text();
    d["contentId"] = platform::base::Uuid::from_u128(static_cast<unsigned>(content)).to_string();
    d["contentVersion"] = 2;
    documents.push_back(std::move(d));
  }
  platform::json::Value ws = platform::json::Value::object();
  ws["id"] = core::kFirstWorkspaceId.text();
  ws["name"] = "Synced";
  ws["nodes"] = std::move(list);
  ws["documents"] = std::move(documents);
  platform::json::Value root = platform::json::Value::object();
  root["workspace"] = std::move(ws);
  return root;
}

}  // namespace brelo::storage_sqlite::testing
