#include "brelo/storage_sqlite/product_operations.h"

#include "brelo/core/name_rule.h"
#include "brelo/storage_sqlite/knowledge_base_jobs.h"
#include "brelo/storage_sqlite/readonly_query.h"
#include "platform/base/unicode.h"

namespace brelo::storage_sqlite {

using platform::base::Uuid;

namespace {

template <class T>
[[nodiscard]] StoreResult<T> store_refusal(const DatabaseWorkerError& e) {
  return std::unexpected(to_store_error(e));
}

[[nodiscard]] std::expected<core::KnowledgeBaseId, DatabaseWorkerError> parse_kb_id(std::string_view text) {
  auto id = Uuid::parse(text);
  if (!id) return refuse(id.error().display());
  return core::KnowledgeBaseId(*id);
}

// The edits of one knowledge base named by its id text. They share their
// front: the id is parsed and the scope's workspace and the clock are read on
// the calling task; a new name is checked there too. (A plain value rather
// than a callable: g++ 12 miscompiles lambdas passed by value to coroutines.)
struct KnowledgeBaseEdit {
  enum class Kind : std::uint8_t { Rename, Delete, SetIcon };
  Kind kind;
  std::string value;  // the name or the icon text
};

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> edit_job(WriterContext& ctx, const core::WorkspaceId& ws,
                                                         const core::KnowledgeBaseId& id,
                                                         const KnowledgeBaseEdit& edit, std::int64_t now) {
  switch (edit.kind) {
    case KnowledgeBaseEdit::Kind::Rename:
      return rename_knowledge_base_job(ctx, ws, id, edit.value, now);
    case KnowledgeBaseEdit::Kind::Delete:
      return delete_knowledge_base_job(ctx, ws, id, now);
    case KnowledgeBaseEdit::Kind::SetIcon:
      break;
  }
  return set_knowledge_base_icon_job(ctx, ws, id, edit.value, now);
}

StoreTask<std::string> edit_knowledge_base(ProductStore& store, std::string id_text, KnowledgeBaseEdit edit) {
  const ProductDatabase& db = store.database();
  const core::WorkspaceId ws = db.scope().workspace_id;
  auto id = parse_kb_id(id_text);
  if (!id) co_return store_refusal<std::string>(id.error());
  const std::int64_t now = db.clock().now_ms();
  if (edit.kind == KnowledgeBaseEdit::Kind::Rename) {
    auto trimmed = core::validate_knowledge_base_name(edit.value);
    if (!trimmed) co_return store_refusal<std::string>(DatabaseWorkerError(trimmed.error()));
    edit.value = std::move(*trimmed);
  }
  auto job = run_store_job<std::string>(
      db, [=, id = *id, edit = std::move(edit)](WriterContext& ctx) { return edit_job(ctx, ws, id, edit, now); });
  co_return co_await std::move(job);
}

}  // namespace

StoreTask<WorkspaceTree> bootstrap_product_tree(ProductStore& store, std::string workspace_name,
                                                std::optional<core::IconRef> icon) {
  const ProductDatabase& db = store.database();
  const WorkspaceScope scope = db.scope();
  const core::AccountId account = db.account_id();
  auto name = core::check_workspace_name(workspace_name);
  if (!name) co_return store_refusal<WorkspaceTree>(DatabaseWorkerError(name.error()));
  auto job = run_store_job<WorkspaceTree>(
      db, [scope, account, trimmed = std::move(*name), icon_copy = icon](WriterContext& ctx) {
        return bootstrap_product_tree_job(ctx, trimmed, icon_copy, account, scope.workspace_id,
                                          scope.knowledge_base_id);
      });
  co_return co_await std::move(job);
}

std::optional<core::IconRef> launch_workspace_icon(std::string_view text) {
  const std::string_view trimmed = platform::base::trim_white_space(text);
  if (trimmed.empty() || platform::base::scalar_count(trimmed) > 16) return std::nullopt;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const auto c = static_cast<unsigned char>(trimmed[i]);
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < trimmed.size() && static_cast<unsigned char>(trimmed[i + 1]) <= 0x9F) {
      return std::nullopt;
    }
  }
  return core::IconRef::emoji(std::string(trimmed));
}

StoreTask<std::optional<WorkspaceHeader>> load_workspace_header(ProductStore& store) {
  const ProductDatabase& db = store.database();
  const core::WorkspaceId workspace = db.scope().workspace_id;
  auto header_job = run_store_job<std::optional<WorkspaceHeader>>(
      db, [=](WriterContext& ctx) { return load_workspace_header_job(ctx, workspace); });
  auto header = co_await std::move(header_job);
  if (header && *header) db.set_scope({(*header)->workspace_id, (*header)->knowledge_base_id});
  co_return header;
}

platform::async::Task<std::expected<Uuid, DatabaseWorkerError>> product_db_start_job(
    ProductStore& store) {
  const core::WorkspaceId workspace = store.database().scope().workspace_id;
  auto job = store.database().call<Uuid>(
      [=](WriterContext& ctx) { return product_db_start_job_body(ctx, workspace); });
  co_return co_await std::move(job);
}

StoreTask<std::string> describe_knowledge_bases(ProductStore& store) {
  const core::WorkspaceId ws = store.database().scope().workspace_id;
  auto job = run_store_job<std::string>(
      store.database(), [=](WriterContext& ctx) { return describe_knowledge_bases_job(ctx, ws); });
  co_return co_await std::move(job);
}

StoreTask<std::vector<core::KnowledgeBaseId>> list_knowledge_base_ids(ProductStore& store) {
  const core::WorkspaceId ws = store.database().scope().workspace_id;
  auto job = run_store_job<std::vector<core::KnowledgeBaseId>>(
      store.database(), [=](WriterContext& ctx) { return list_knowledge_base_ids_job(ctx, ws); });
  co_return co_await std::move(job);
}

StoreTask<core::KnowledgeBaseId> create_knowledge_base(ProductStore& store, std::string name) {
  const ProductDatabase& db = store.database();
  const core::WorkspaceId ws = db.scope().workspace_id;
  const core::KnowledgeBaseId id(db.ids().new_v7());
  const std::int64_t now = db.clock().now_ms();
  auto trimmed = core::validate_knowledge_base_name(name);
  if (!trimmed) co_return store_refusal<core::KnowledgeBaseId>(DatabaseWorkerError(trimmed.error()));
  auto job = run_store_job<core::KnowledgeBaseId>(
      db, [=, name = std::move(*trimmed)](WriterContext& ctx) {
        return create_knowledge_base_job(ctx, ws, id, name, now);
      });
  co_return co_await std::move(job);
}

StoreTask<std::string> rename_knowledge_base(ProductStore& store, std::string id_text,
                                             std::string name) {
  return edit_knowledge_base(store, std::move(id_text), {KnowledgeBaseEdit::Kind::Rename, std::move(name)});
}

StoreTask<std::string> delete_knowledge_base(ProductStore& store, std::string id_text) {
  return edit_knowledge_base(store, std::move(id_text), {KnowledgeBaseEdit::Kind::Delete, {}});
}

StoreTask<std::string> set_knowledge_base_icon(ProductStore& store, std::string id_text,
                                               std::string icon) {
  return edit_knowledge_base(store, std::move(id_text), {KnowledgeBaseEdit::Kind::SetIcon, std::move(icon)});
}

StoreTask<std::string> run_readonly_query(ProductStore& store, std::string statement) {
  if (auto ok = check_readonly_sql(statement); !ok) co_return store_refusal<std::string>(ok.error());
  auto job = run_store_job<std::string>(
      store.database(), [statement = std::move(statement)](WriterContext& ctx) {
        return readonly_query_job(ctx, statement);
      });
  co_return co_await std::move(job);
}

platform::async::Task<std::string> run_query_tool(ProductStore& store, std::string stmt) {
  const std::string trimmed(platform::base::trim_white_space(stmt));
  if (trimmed.empty()) co_return std::string("stmt is required");
  auto answer = co_await run_readonly_query(store, trimmed);
  co_return answer ? std::move(*answer) : answer.error().display();
}

}  // namespace brelo::storage_sqlite
