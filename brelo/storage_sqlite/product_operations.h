// brelo/storage_sqlite/product_operations.h — the free operations of the product database.
//
// Start-up, cloud sync and the agent host call these directly:
//   PLATFORM_CO_TRY(WorkspaceTree tree, co_await bootstrap_product_tree(store, "My space", icon));
//   auto device = co_await product_db_start_job(store);      // DatabaseWorkerError, unconverted
//   auto header = co_await load_workspace_header(store);     // also re-points the scope
//   auto text = co_await run_readonly_query(store, "select name from tags");
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "brelo/core/icon_ref.h"
#include "brelo/storage_sqlite/product_store.h"

namespace brelo::storage_sqlite {

// Seeds a new database and repairs orphans; the name is checked before any job.
StoreTask<WorkspaceTree> bootstrap_product_tree(ProductStore& store, std::string workspace_name,
                                                std::optional<core::IconRef> icon);

// The start-up's icon rule: the trimmed text as an emoji icon when it is not
// empty, has at most 16 characters and no control character; none otherwise.
std::optional<core::IconRef> launch_workspace_icon(std::string_view text);

StoreTask<std::optional<WorkspaceHeader>> load_workspace_header(ProductStore& store);

platform::async::Task<std::expected<platform::base::Uuid, DatabaseWorkerError>> product_db_start_job(
    ProductStore& store);

// Notebooks of the scope's workspace, for the agent host.
StoreTask<std::string> describe_knowledge_bases(ProductStore& store);
StoreTask<std::vector<core::KnowledgeBaseId>> list_knowledge_base_ids(ProductStore& store);
StoreTask<core::KnowledgeBaseId> create_knowledge_base(ProductStore& store, std::string name);
StoreTask<std::string> rename_knowledge_base(ProductStore& store, std::string id, std::string name);
StoreTask<std::string> delete_knowledge_base(ProductStore& store, std::string id);
StoreTask<std::string> set_knowledge_base_icon(ProductStore& store, std::string id, std::string icon);

// The read-only query: the statement as given (already trimmed by the caller).
StoreTask<std::string> run_readonly_query(ProductStore& store, std::string statement);

// The agent tool's "query" action: trims `stmt`, refuses an empty one with
// "stmt is required", and answers the table text or the error's text.
platform::async::Task<std::string> run_query_tool(ProductStore& store, std::string stmt);

}  // namespace brelo::storage_sqlite
