// tovrel/runtime/document_data.h — the document's own data, outside the block tree.
//
// Identity and id counters, the page title and chrome, and the per-block and
// per-document records that are not the block structure or a resident
// payload: stored block attributes, table runtimes, text models, collection
// records, comment threads and assets. Owned by DocumentRuntime; plain
// single-threaded data read by the other parts only through the coordinator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/saturating.h"
#include "tovrel/core/asset_edit_operation.h"
#include "tovrel/core/block_attrs.h"
#include "tovrel/core/collection_edit_operation.h"
#include "tovrel/core/comment_edit_operation.h"
#include "tovrel/core/page_chrome.h"
#include "tovrel/runtime/payload_install.h"
#include "tovrel/runtime/table_runtime.h"

namespace tovrel::runtime {

class DocumentData {
 public:
  using CollectionRecords = std::unordered_map<std::uint64_t, std::vector<core::CollectionRecordSnapshot>>;
  using CommentThreads = std::unordered_map<std::uint64_t, std::shared_ptr<const core::CommentThreadSnapshot>>;

  // ---- identity and counters ----
  std::uint64_t document_id() const { return document_id_; }
  std::uint64_t revision() const { return revision_; }
  std::uint64_t next_transaction_id() const { return next_transaction_id_; }
  const std::optional<std::uint64_t>& last_transaction_id() const { return last_transaction_id_; }
  BlockId next_block_id() const { return next_block_id_; }
  const std::optional<std::string>& title() const { return title_; }
  bool index_dirty() const { return index_dirty_; }
  const std::optional<std::uint64_t>& demo_block_count() const { return demo_block_count_; }

  // ---- per-block and document-level records ----
  const std::unordered_map<BlockId, core::StoredBlockAttrs>& block_attrs() const { return block_attrs_; }
  const std::unordered_map<BlockId, SharedTableRuntime>& table_runtimes() const { return table_runtimes_; }
  const TextModels& text_models() const { return text_models_; }
  const CollectionRecords& collection_records() const { return collection_records_; }
  const CommentThreads& comment_threads() const { return comment_threads_; }
  const std::unordered_map<std::uint64_t, core::AssetSnapshot>& assets() const { return assets_; }
  const std::unordered_map<BlockId, std::set<std::uint64_t>>& block_assets() const { return block_assets_; }
  const std::unordered_map<BlockId, float>& table_values() const { return table_values_; }
  const core::PageChrome& page_chrome() const { return page_chrome_; }

  // ---- identity and counters (document_data.cpp) ----
  // A freshly built document: its id, the stored revision and the first block
  // id above every id it holds.
  void set_identity(std::uint64_t document_id, std::uint64_t revision, BlockId next_block_id) {
    document_id_ = document_id;
    revision_ = revision;
    next_block_id_ = next_block_id;
  }
  void seed_ids(std::uint64_t highest_transaction_id, BlockId highest_block_id);
  std::uint64_t take_transaction_id();
  // The next block id for which `in_use(id)` is false; the floor moves past it.
  template <class InUse>
  BlockId allocate_block_id(InUse in_use);
  // A transaction was applied or journaled: `id` is the last one, and (when
  // `raise_floor`) later transaction ids start above it.
  void note_transaction(std::uint64_t id, bool raise_floor) {
    last_transaction_id_ = id;
    if (raise_floor)
      next_transaction_id_ = std::max(next_transaction_id_, platform::base::saturating_add<std::uint64_t>(id, 1));
  }
  void bump_revision() { revision_ = platform::base::saturating_add<std::uint64_t>(revision_, 1); }
  // Overrides the revision as a restored session or a test sets it up.
  void set_revision(std::uint64_t revision) { revision_ = revision; }
  void set_title(std::optional<std::string> title) { title_ = std::move(title); }
  // The stored layout records changed and must be written back.
  void mark_index_dirty() { index_dirty_ = true; }
  void set_demo_block_count(std::uint64_t count) { demo_block_count_ = count; }

  // ---- per-block records ----
  void set_page_chrome(core::PageChrome chrome) { page_chrome_ = std::move(chrome); }
  void set_all_block_attrs(std::unordered_map<BlockId, core::StoredBlockAttrs> attrs) {
    block_attrs_ = std::move(attrs);
  }
  // Default attributes are not stored: `none` drops the block's entry.
  void set_block_attrs(BlockId id, std::optional<core::StoredBlockAttrs> attrs) {
    if (attrs) {
      block_attrs_.insert_or_assign(id, std::move(*attrs));
    } else {
      block_attrs_.erase(id);
    }
  }
  void set_table_runtime(BlockId id, SharedTableRuntime table) {
    table_runtimes_.insert_or_assign(id, std::move(table));
  }
  // The block is no table any more: its runtime and measured value go.
  void drop_table(BlockId id) {
    table_runtimes_.erase(id);
    table_values_.erase(id);
  }
  void update_text_model(const core::BlockPayloadRecord& record) { runtime::update_text_model(text_models_, record); }
  void set_text_model(BlockId id, TextModel model) { text_models_.insert_or_assign(id, std::move(model)); }
  void drop_text_model(BlockId id) { text_models_.erase(id); }
  // The block's live text as the typing path edits it in place before it
  // commits the edit; null when the block has none.
  TextModel* text_model_for_edit(BlockId id) {
    auto it = text_models_.find(id);
    return it == text_models_.end() ? nullptr : &it->second;
  }
  // A deleted block keeps nothing behind.
  void forget_block(BlockId id) {
    text_models_.erase(id);
    drop_table(id);
    block_attrs_.erase(id);
    block_assets_.erase(id);
  }
  void set_collection_records(std::uint64_t collection_id, std::vector<core::CollectionRecordSnapshot> records) {
    collection_records_.insert_or_assign(collection_id, std::move(records));
  }
  // `none` removes the thread.
  void set_comment_thread(std::uint64_t thread_id, std::optional<core::CommentThreadSnapshot> thread) {
    if (thread) {
      comment_threads_.insert_or_assign(thread_id,
                                        std::make_shared<const core::CommentThreadSnapshot>(std::move(*thread)));
    } else {
      comment_threads_.erase(thread_id);
    }
  }
  void set_asset(std::uint64_t asset_id, core::AssetSnapshot asset) {
    assets_.insert_or_assign(asset_id, std::move(asset));
  }
  void set_block_assets(BlockId id, std::set<std::uint64_t> asset_ids) {
    block_assets_.insert_or_assign(id, std::move(asset_ids));
  }

 private:
  std::uint64_t document_id_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t next_transaction_id_ = 1;
  std::optional<std::uint64_t> last_transaction_id_;
  // Block ids handed out so far never come back: a new block is numbered above
  // every id this document has used or the store reports, deleted ones included.
  BlockId next_block_id_ = 1;
  std::optional<std::string> title_;
  bool index_dirty_ = false;
  // Set for the built-in large demonstration document (its block count).
  std::optional<std::uint64_t> demo_block_count_;

  std::unordered_map<BlockId, core::StoredBlockAttrs> block_attrs_;
  std::unordered_map<BlockId, SharedTableRuntime> table_runtimes_;
  TextModels text_models_;
  CollectionRecords collection_records_;
  CommentThreads comment_threads_;
  std::unordered_map<std::uint64_t, core::AssetSnapshot> assets_;
  std::unordered_map<BlockId, std::set<std::uint64_t>> block_assets_;
  std::unordered_map<BlockId, float> table_values_;
  // The page icon and cover (the page title is `title`).
  core::PageChrome page_chrome_;
};

template <class InUse>
BlockId DocumentData::allocate_block_id(InUse in_use) {
  // Skips ids still in use: the floor only ever rises, so an id once deleted
  // is never handed out again.
  while (in_use(next_block_id_)) next_block_id_ = platform::base::saturating_add<BlockId>(next_block_id_, 1);
  const BlockId id = next_block_id_;
  next_block_id_ = platform::base::saturating_add<BlockId>(next_block_id_, 1);
  return id;
}

}  // namespace tovrel::runtime
