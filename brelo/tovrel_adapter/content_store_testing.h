// brelo/tovrel_adapter/content_store_testing.h — fixtures shared by the content store's tests and benchmarks.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "brelo/tovrel_adapter/content_store.h"
#include "tovrel/core/block_payload.h"
#include "tovrel/core/inline_span.h"

namespace brelo::tovrel_adapter::testing {

// A fresh folder under the system temp directory, removed on destruction.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("brelo-store-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name = "brelo.sqlite3") const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline LayoutKey layout_key(std::uint16_t w, std::uint32_t x, std::uint64_t c) {
  LayoutKey k;
  k.w = w;
  k.x = x;
  k.c = c;
  return k;
}

inline DocumentLoadRequest load_request(std::uint64_t document_id, std::size_t window = 0,
                                        std::uint64_t visible_index_version = 0, LayoutKey key = {}) {
  DocumentLoadRequest r;
  r.document_id = document_id;
  r.initial_window_blocks = window;
  r.visible_index_version = visible_index_version;
  r.layout_key = key;
  return r;
}

inline EditTransaction make_transaction(
    std::uint64_t id, tovrel::core::TransactionOrigin origin = tovrel::core::TransactionOrigin::User) {
  EditTransaction tx;
  tx.id = id;
  tx.origin = origin;
  tx.timestamp = id;
  tx.affected_blocks = {1};
  return tx;
}

inline BlockIndexRecord make_record(std::uint64_t id, double height = 24.0) {
  BlockIndexRecord r;
  r.id = id;
  r.kind_tag = 1;
  r.layout_meta.block_id = id;
  r.layout_meta.estimated_height = height;
  r.layout_meta.dirty = true;
  return r;
}

inline BlockPayloadRecord make_payload(std::uint64_t id, std::string text, std::uint64_t content_version = 1) {
  BlockPayloadRecord p;
  p.block_id = id;
  p.content_version = content_version;
  p.kind = tovrel::core::RichBlockKind::paragraph();
  p.payload = tovrel::core::BlockPayload(tovrel::core::RichTextBody{{tovrel::core::InlineSpan{std::move(text), {}}}});
  return p;
}

// A save of `doc` at structure version 3 under layout key (2, 800, 2).
inline DocumentSaveRequest save_of(std::uint64_t doc, std::vector<BlockIndexRecord> records,
                                   std::vector<BlockPayloadRecord> payloads, std::vector<EditTransaction> txs = {}) {
  DocumentSaveRequest r;
  r.document_id = doc;
  r.structure_version = 3;
  r.layout_key = layout_key(2, 800, 2);
  r.records = std::move(records);
  r.payloads = std::move(payloads);
  r.transactions = std::move(txs);
  return r;
}

inline std::shared_ptr<ContentStore> open_store(const std::filesystem::path& file) {
  auto store = open_content_store(ContentStoreConfig::for_file(file));
  if (!store) throw std::runtime_error(display(store.error()));
  return *store;
}

}  // namespace brelo::tovrel_adapter::testing
