// brelo/storage_sqlite/product_store.h — the store interfaces the shell and panels use.
//
// Every operation is a lazy Task: it reads the scope when first awaited,
// queues one job on the writer thread and yields its value or a
// ProductStoreError:
//
//   ProductStore store(db);
//   PLATFORM_CO_TRY(WorkspaceTree tree, co_await store.create_document(std::nullopt, "Plan"));
//   PLATFORM_CO_TRY(auto tag, co_await store.create_tag("urgent", 0xff0000));
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "brelo/core/icon_ref.h"
#include "brelo/core/ids.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/node_jobs.h"
#include "brelo/storage_sqlite/product_database.h"
#include "brelo/storage_sqlite/tag_jobs.h"
#include "brelo/storage_sqlite/workspace_jobs.h"
#include "brelo/storage_sqlite/workspace_tree.h"
#include "platform/async/task.h"

namespace brelo::storage_sqlite {

template <class T>
using StoreResult = std::expected<T, ProductStoreError>;
template <class T>
using StoreTask = platform::async::Task<StoreResult<T>>;

class WorkspaceTreeStore {
 public:
  virtual ~WorkspaceTreeStore() = default;
  virtual StoreTask<WorkspaceTree> load_workspace_tree() = 0;
  virtual StoreTask<core::WorkspaceId> create_workspace(std::string name) = 0;
  virtual StoreTask<std::vector<WorkspaceSummary>> list_account_workspaces() = 0;
  virtual StoreTask<WorkspaceTree> select_workspace(core::WorkspaceId workspace_id) = 0;
  virtual StoreTask<std::vector<NodeBreadcrumb>> get_node(core::KnowledgeNodeId node_id) = 0;
  virtual StoreTask<WorkspaceTree> create_document(std::optional<core::KnowledgeNodeId> parent,
                                                   std::string name) = 0;
  virtual StoreTask<WorkspaceTree> create_folder(std::optional<core::KnowledgeNodeId> parent,
                                                 std::string name) = 0;
  virtual StoreTask<WorkspaceTree> rename_node(core::KnowledgeNodeId node_id, std::string name) = 0;
  virtual StoreTask<WorkspaceTree> set_node_icon(core::KnowledgeNodeId node_id,
                                                 std::optional<core::IconRef> icon) = 0;
  virtual StoreTask<WorkspaceTree> move_node(core::KnowledgeNodeId node_id,
                                             core::KnowledgeNodeId target_id,
                                             NodeDropPlacement placement) = 0;
  virtual StoreTask<WorkspaceTree> trash_node(core::KnowledgeNodeId node_id) = 0;
  virtual StoreTask<WorkspaceTree> restore_node(core::KnowledgeNodeId node_id) = 0;
  virtual StoreTask<std::vector<core::KnowledgeNode>> list_nodes() = 0;
};

class TagStore {
 public:
  virtual ~TagStore() = default;
  virtual StoreTask<std::vector<WorkspaceTag>> list_tags() = 0;
  virtual StoreTask<WorkspaceTag> create_tag(std::string name, std::uint32_t color) = 0;
  virtual StoreTask<WorkspaceTag> rename_tag(platform::base::Uuid tag_id, std::string name) = 0;
  virtual StoreTask<WorkspaceTag> delete_tag(platform::base::Uuid tag_id) = 0;
  virtual StoreTask<void> set_document_tags(core::KnowledgeNodeId document_node_id,
                                            std::vector<platform::base::Uuid> tag_ids) = 0;
  virtual StoreTask<std::vector<WorkspaceTag>> list_document_tags(
      core::KnowledgeNodeId document_node_id) = 0;
};

// One object serves both interfaces over one database handle, scope and account.
class ProductStore final : public WorkspaceTreeStore, public TagStore {
 public:
  explicit ProductStore(ProductDatabase db) : db_(std::move(db)) {}

  StoreTask<WorkspaceTree> load_workspace_tree() override;
  StoreTask<core::WorkspaceId> create_workspace(std::string name) override;
  StoreTask<std::vector<WorkspaceSummary>> list_account_workspaces() override;
  StoreTask<WorkspaceTree> select_workspace(core::WorkspaceId workspace_id) override;
  StoreTask<std::vector<NodeBreadcrumb>> get_node(core::KnowledgeNodeId node_id) override;
  StoreTask<WorkspaceTree> create_document(std::optional<core::KnowledgeNodeId> parent,
                                           std::string name) override;
  StoreTask<WorkspaceTree> create_folder(std::optional<core::KnowledgeNodeId> parent,
                                         std::string name) override;
  StoreTask<WorkspaceTree> rename_node(core::KnowledgeNodeId node_id, std::string name) override;
  StoreTask<WorkspaceTree> set_node_icon(core::KnowledgeNodeId node_id,
                                         std::optional<core::IconRef> icon) override;
  StoreTask<WorkspaceTree> move_node(core::KnowledgeNodeId node_id, core::KnowledgeNodeId target_id,
                                     NodeDropPlacement placement) override;
  StoreTask<WorkspaceTree> trash_node(core::KnowledgeNodeId node_id) override;
  StoreTask<WorkspaceTree> restore_node(core::KnowledgeNodeId node_id) override;
  StoreTask<std::vector<core::KnowledgeNode>> list_nodes() override;

  StoreTask<std::vector<WorkspaceTag>> list_tags() override;
  StoreTask<WorkspaceTag> create_tag(std::string name, std::uint32_t color) override;
  StoreTask<WorkspaceTag> rename_tag(platform::base::Uuid tag_id, std::string name) override;
  StoreTask<WorkspaceTag> delete_tag(platform::base::Uuid tag_id) override;
  StoreTask<void> set_document_tags(core::KnowledgeNodeId document_node_id,
                                    std::vector<platform::base::Uuid> tag_ids) override;
  StoreTask<std::vector<WorkspaceTag>> list_document_tags(
      core::KnowledgeNodeId document_node_id) override;

  // The scope's workspace id (a plain read of the scope).
  core::WorkspaceId current_workspace_scope() const { return db_.scope().workspace_id; }
  const ProductDatabase& database() const { return db_; }

 private:
  StoreTask<WorkspaceTree> create_node(std::optional<core::KnowledgeNodeId> parent,
                                       std::string name, core::KnowledgeNodeKind kind);
  ProductDatabase db_;
};

// Converts a worker error into ProductStoreError::Storage.
template <class R>
StoreTask<R> to_store_task(platform::async::Task<std::expected<R, DatabaseWorkerError>> job) {
  auto result = co_await std::move(job);
  if (!result) co_return std::unexpected(to_store_error(result.error()));
  if constexpr (std::is_void_v<R>) {
    co_return StoreResult<void>{};
  } else {
    co_return std::move(*result);
  }
}

// Runs `body` as one job (not a coroutine: the body is moved straight into
// the job) and converts its error.
template <class R, class Body>
StoreTask<R> run_store_job(const ProductDatabase& db, Body body) {
  return to_store_task<R>(db.call<R>(std::move(body)));
}

}  // namespace brelo::storage_sqlite
