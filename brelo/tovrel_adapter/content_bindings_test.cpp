// Tests of content-document bindings and the document-properties load on real store files.
#include "brelo/tovrel_adapter/content_bindings.h"

#include <gtest/gtest.h>

#include <thread>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/storage_keys.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"
#include "platform/base/format.h"

namespace brelo::tovrel_adapter {
namespace {

namespace pa = platform::async;
using namespace testing;

ContentDocumentId content(std::uint8_t n) {
  ContentDocumentId id{};
  id[0] = 0xc0;
  id[15] = n;
  return id;
}

class BindingsTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::shared_ptr<ContentStore> store_ = open_store(dir_.file());

  void exec(const std::string& sql) {
    auto conn = store_->writer_pool().acquire();
    ASSERT_TRUE(conn.has_value());
    auto r = (*conn)->exec(sql);
    ASSERT_TRUE(r.has_value()) << sql;
  }
  std::int64_t bindings() {
    auto conn = store_->writer_pool().acquire();
    auto st = (*conn)->prepare("SELECT COUNT(*) FROM brelo_content_document_bindings");
    EXPECT_TRUE(st->step().has_value());
    return st->column_int64(0);
  }
  void create_document(std::uint64_t id) { ASSERT_TRUE(store_->load_document(load_request(id)).has_value()); }
};

TEST_F(BindingsTest, FirstIdIsOneAndResolutionIsStable) {
  EXPECT_EQ(resolve_runtime_document_id(*store_, content(1)).value(), 1u);
  EXPECT_EQ(resolve_runtime_document_id(*store_, content(1)).value(), 1u);
  EXPECT_EQ(resolve_runtime_document_id(*store_, content(2)).value(), 2u);
  EXPECT_EQ(bindings(), 2);
  auto conn = store_->writer_pool().acquire();
  EXPECT_EQ(find_runtime_document_id(**conn, content(2)).value(), 2u);
  EXPECT_EQ(find_runtime_document_id(**conn, content(9)).value(), std::nullopt);
}

TEST_F(BindingsTest, NewIdsClearBoundIdsAndIdsInDocumentKeys) {
  for (std::uint8_t i = 1; i <= 3; ++i) ASSERT_TRUE(resolve_runtime_document_id(*store_, content(i)).has_value());
  create_document(42);
  // A document key outside the document namespace carries no runtime id.
  create_document(500);
  exec("PRAGMA foreign_keys = OFF");
  exec("UPDATE documents SET id = X'11000000000000000000000000000999' WHERE id = X'100000000000000000000000000001F4'");
  exec("PRAGMA foreign_keys = ON");
  EXPECT_EQ(resolve_runtime_document_id(*store_, content(4)).value(), 43u);
}

TEST_F(BindingsTest, ExhaustedIdsRefuseNewBindingsButResolveOldOnes) {
  ASSERT_EQ(resolve_runtime_document_id(*store_, content(1)).value(), 1u);
  create_document(kMaxSqliteInteger);
  auto r = resolve_runtime_document_id(*store_, content(2));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display(r.error()), "storage capacity exhausted: runtime document ids exhausted");
  EXPECT_EQ(resolve_runtime_document_id(*store_, content(1)).value(), 1u);
  EXPECT_EQ(bindings(), 1);
}

TEST_F(BindingsTest, ConcurrentResolutionsAgreeOnOneRow) {
  std::uint64_t a = 0, b = 0;
  std::thread t1([&] { a = resolve_runtime_document_id(*store_, content(7)).value_or(0); });
  std::thread t2([&] { b = resolve_runtime_document_id(*store_, content(7)).value_or(0); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(bindings(), 1);
}

TEST_F(BindingsTest, PropertiesLoadReadsBacklinksAndMedia) {
  auto rt = *pa::Runtime::create({.thread_name = "bind-test", .worker_threads = 1});
  auto load = [&](ContentDocumentId id) {
    return pa::spawn(*rt, load_document_properties(store_, rt->blocking_pool(), id)).join_blocking().value();
  };
  auto empty = load(content(1));
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->backlinks.empty());
  EXPECT_TRUE(empty->media.empty());

  // Document 1 (content 1) is the target; document 5 links to it 101 times.
  create_document(1);
  create_document(5);
  std::string values;
  for (int i = 1; i <= 101; ++i) {
    values += fmt::format("{}(X'10000000000000000000000000000005', X'20000000000000000000000000000001', "
                          "X'10000000000000000000000000000001', X'2000000000000000{:016X}', 'inline_link', {})",
                          i > 1 ? "," : "", i, 102 - i);
  }
  exec("INSERT INTO document_links VALUES " + values);
  exec("INSERT INTO assets (id, workspace_id, file_name, media_type, size_bytes, local_source, state, created_at, "
       "updated_at) SELECT X'30000000000000000000000000000009', workspace_id, 'a.png', 'image/png', 12, 'x', "
       "'ready', 1, 1 FROM documents LIMIT 1");
  exec("INSERT INTO block_assets VALUES (X'10000000000000000000000000000001', X'20000000000000000000000000000001', "
       "X'30000000000000000000000000000009', 'main', 1)");
  auto props = load(content(1));
  ASSERT_TRUE(props.has_value()) << props.error();
  ASSERT_EQ(props->backlinks.size(), 100u);
  EXPECT_EQ(props->backlinks.front().target_block_id, 1u);  // newest first
  EXPECT_EQ(props->backlinks.front().source_document_id, 5u);
  EXPECT_TRUE(props->backlinks.front().target_live);  // block 1 of document 1 exists
  EXPECT_EQ(props->backlinks.back().target_block_id, 100u);
  EXPECT_FALSE(props->backlinks.back().target_live);
  ASSERT_EQ(props->media.size(), 1u);
  EXPECT_EQ(props->media[0], (DocumentMedia{"a.png", "image/png", "main", 12}));
}

}  // namespace
}  // namespace brelo::tovrel_adapter
