#include "brelo/storage_sqlite/product_store.h"

namespace brelo::storage_sqlite {

using core::KnowledgeNodeId;
using platform::base::Uuid;

namespace {

NodeScope node_scope(const ProductDatabase& db) {
  const WorkspaceScope scope = db.scope();
  return {scope.workspace_id, scope.knowledge_base_id};
}

TagActor tag_actor(const ProductDatabase& db) {
  return {db.scope().workspace_id, db.account_id()};
}

}  // namespace

StoreTask<WorkspaceTree> ProductStore::load_workspace_tree() {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<WorkspaceTree>(db_, [scope](WriterContext& ctx) {
    return read_workspace_tree(ctx, scope.workspace_id, scope.knowledge_base_id, false);
  });
  co_return co_await std::move(job);
}

StoreTask<core::WorkspaceId> ProductStore::create_workspace(std::string name) {
  const core::WorkspaceId workspace_id(db_.ids().new_v7());
  const core::KnowledgeBaseId knowledge_base_id(db_.ids().new_v7());
  const core::AccountId account = db_.account_id();
  auto job = run_store_job<core::WorkspaceId>(
      db_, [=, name = std::move(name)](WriterContext& ctx) {
        return create_workspace_job(ctx, name, workspace_id, knowledge_base_id, account);
      });
  co_return co_await std::move(job);
}

StoreTask<std::vector<WorkspaceSummary>> ProductStore::list_account_workspaces() {
  const core::AccountId account = db_.account_id();
  auto job = run_store_job<std::vector<WorkspaceSummary>>(
      db_, [account](WriterContext& ctx) { return list_account_workspaces_job(ctx, account); });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::select_workspace(core::WorkspaceId workspace_id) {
  const core::AccountId account = db_.account_id();
  ProductDatabase db = db_;
  auto job = run_store_job<WorkspaceTree>(
      db_, [=](WriterContext& ctx) -> std::expected<WorkspaceTree, DatabaseWorkerError> {
        PLATFORM_TRY(auto kb, first_knowledge_base_of_member(ctx, workspace_id, account));
        db.set_scope({workspace_id, kb});
        return read_workspace_tree(ctx, workspace_id, kb, false);
      });
  co_return co_await std::move(job);
}

StoreTask<std::vector<NodeBreadcrumb>> ProductStore::get_node(KnowledgeNodeId node_id) {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<std::vector<NodeBreadcrumb>>(db_, [=](WriterContext& ctx) {
    return node_path(ctx, scope.workspace_id, scope.knowledge_base_id, node_id);
  });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::create_node(std::optional<KnowledgeNodeId> parent,
                                                   std::string name, core::KnowledgeNodeKind kind) {
  CreateNodeRequest request;
  request.scope = node_scope(db_);
  request.node_id = KnowledgeNodeId(db_.ids().new_v7());
  if (kind == core::KnowledgeNodeKind::Document) request.content_id = db_.ids().new_v7();
  request.account_id = db_.account_id();
  request.parent = parent;
  request.kind = kind;
  request.name = std::move(name);
  auto job = run_store_job<WorkspaceTree>(
      db_, [request = std::move(request)](WriterContext& ctx) { return create_node_job(ctx, request); });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::create_document(std::optional<KnowledgeNodeId> parent,
                                                       std::string name) {
  return create_node(parent, std::move(name), core::KnowledgeNodeKind::Document);
}

StoreTask<WorkspaceTree> ProductStore::create_folder(std::optional<KnowledgeNodeId> parent,
                                                     std::string name) {
  return create_node(parent, std::move(name), core::KnowledgeNodeKind::Folder);
}

StoreTask<WorkspaceTree> ProductStore::rename_node(KnowledgeNodeId node_id, std::string name) {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<WorkspaceTree>(
      db_, [=, name = std::move(name)](WriterContext& ctx) {
        return rename_node_job(ctx, scope, node_id, name);
      });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::set_node_icon(KnowledgeNodeId node_id,
                                                     std::optional<core::IconRef> icon) {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<WorkspaceTree>(
      db_, [=, icon = std::move(icon)](WriterContext& ctx) {
        return set_node_icon_job(ctx, scope, node_id, icon);
      });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::move_node(KnowledgeNodeId node_id, KnowledgeNodeId target_id,
                                                 NodeDropPlacement placement) {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<WorkspaceTree>(db_, [=](WriterContext& ctx) {
    return move_node_job(ctx, scope, node_id, target_id, placement);
  });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::trash_node(KnowledgeNodeId node_id) {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<WorkspaceTree>(
      db_, [=](WriterContext& ctx) { return trash_node_job(ctx, scope, node_id); });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTree> ProductStore::restore_node(KnowledgeNodeId node_id) {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<WorkspaceTree>(
      db_, [=](WriterContext& ctx) { return restore_node_job(ctx, scope, node_id); });
  co_return co_await std::move(job);
}

StoreTask<std::vector<core::KnowledgeNode>> ProductStore::list_nodes() {
  const NodeScope scope = node_scope(db_);
  auto job = run_store_job<std::vector<core::KnowledgeNode>>(db_, [=](WriterContext& ctx) {
    return list_trashed_nodes(ctx, scope.workspace_id, scope.knowledge_base_id);
  });
  co_return co_await std::move(job);
}

StoreTask<std::vector<WorkspaceTag>> ProductStore::list_tags() {
  const core::WorkspaceId workspace = db_.scope().workspace_id;
  auto job = run_store_job<std::vector<WorkspaceTag>>(
      db_, [=](WriterContext& ctx) { return list_tags_job(ctx, workspace); });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTag> ProductStore::create_tag(std::string name, std::uint32_t color) {
  const TagActor actor = tag_actor(db_);
  const Uuid tag_id = db_.ids().new_v7();
  auto job = run_store_job<WorkspaceTag>(
      db_, [=, name = std::move(name)](WriterContext& ctx) {
        return create_tag_job(ctx, actor, tag_id, name, color);
      });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTag> ProductStore::rename_tag(Uuid tag_id, std::string name) {
  const TagActor actor = tag_actor(db_);
  auto job = run_store_job<WorkspaceTag>(
      db_, [=, name = std::move(name)](WriterContext& ctx) {
        return rename_tag_job(ctx, actor, tag_id, name);
      });
  co_return co_await std::move(job);
}

StoreTask<WorkspaceTag> ProductStore::delete_tag(Uuid tag_id) {
  const TagActor actor = tag_actor(db_);
  auto job = run_store_job<WorkspaceTag>(
      db_, [=](WriterContext& ctx) { return delete_tag_job(ctx, actor, tag_id); });
  co_return co_await std::move(job);
}

StoreTask<void> ProductStore::set_document_tags(KnowledgeNodeId document_node_id,
                                                std::vector<Uuid> tag_ids) {
  const TagActor actor = tag_actor(db_);
  auto job = run_store_job<void>(
      db_, [=, tag_ids = std::move(tag_ids)](WriterContext& ctx) {
        return set_document_tags_job(ctx, actor, document_node_id, tag_ids);
      });
  co_return co_await std::move(job);
}

StoreTask<std::vector<WorkspaceTag>> ProductStore::list_document_tags(KnowledgeNodeId document_node_id) {
  const core::WorkspaceId workspace = db_.scope().workspace_id;
  auto job = run_store_job<std::vector<WorkspaceTag>>(db_, [=](WriterContext& ctx) {
    return list_document_tags_job(ctx, workspace, document_node_id);
  });
  co_return co_await std::move(job);
}

}  // namespace brelo::storage_sqlite
