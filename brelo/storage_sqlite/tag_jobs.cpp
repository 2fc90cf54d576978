#include "brelo/storage_sqlite/tag_jobs.h"

#include "brelo/storage_sqlite/metadata_outbox.h"
#include "brelo/storage_sqlite/node_rows.h"
#include "brelo/storage_sqlite/sync_state.h"
#include "platform/sqlite/transaction.h"

namespace brelo::storage_sqlite {

using platform::base::Uuid;
using platform::sqlite::Statement;
using platform::sqlite::StepResult;
using platform::sqlite::Transaction;

namespace {

constexpr std::string_view kTagColumns =
    "SELECT id,name,color,version,created_at_ms,updated_at_ms,deleted_at_ms FROM tags ";

std::unexpected<DatabaseWorkerError> domain(core::DomainError::Kind kind) {
  return std::unexpected(DatabaseWorkerError(core::DomainError::of(kind)));
}

[[nodiscard]] std::expected<WorkspaceTag, DatabaseWorkerError> tag_from_row(const Statement& row,
                                                              const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(auto id_blob, row.get_blob(0));
  PLATFORM_TRY(std::string_view name, row.get_text(1));
  PLATFORM_TRY(std::int64_t color, row.get_int64(2));
  PLATFORM_TRY(std::int64_t version, row.get_int64(3));
  if (color < 0 || color > 0xFFFFFFFFll || version < 0) {
    return std::unexpected(platform::sqlite::SqliteError::layer(
        platform::sqlite::SqliteErrorKind::IntegerOutOfRange, 20 /* SQLITE_MISMATCH */,
        color < 0 || color > 0xFFFFFFFFll
            ? "out of range integral type conversion attempted: color " + std::to_string(color)
            : "out of range integral type conversion attempted: version " + std::to_string(version)));
  }
  PLATFORM_TRY(std::int64_t created, row.get_int64(4));
  PLATFORM_TRY(std::int64_t updated, row.get_int64(5));
  PLATFORM_TRY(auto deleted, row.get_optional_int64(6));
  PLATFORM_TRY(Uuid id, uuid_from_blob(id_blob));
  PLATFORM_TRY(core::TagName tag_name, core::TagName::make(name));
  if (updated < created || (deleted && *deleted < updated)) {
    return domain(core::DomainError::Kind::TimestampRegression);
  }
  WorkspaceTag tag{id,      workspace_id, std::move(tag_name), static_cast<std::uint32_t>(color),
                   core::Version(static_cast<std::uint64_t>(version)), created, updated, deleted};
  return tag;
}

[[nodiscard]] std::expected<std::vector<WorkspaceTag>, DatabaseWorkerError> collect_tag_rows(
    Statement& stmt, const core::WorkspaceId& workspace_id) {
  std::vector<WorkspaceTag> out;
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt.step());
    if (step == StepResult::Done) break;
    PLATFORM_TRY(auto tag, tag_from_row(stmt, workspace_id));
    out.push_back(std::move(tag));
  }
  return out;
}

[[nodiscard]] std::expected<WorkspaceTag, DatabaseWorkerError> load_tag(WriterContext& ctx, const Uuid& tag_id,
                                                          const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare(std::string(kTagColumns) + "WHERE id=?1 AND workspace_id=?2"));
  PLATFORM_TRY_VOID(stmt.bind_all(tag_id.bytes(), workspace_id.bytes()));
  PLATFORM_TRY(StepResult step, stmt.step());
  if (step == StepResult::Done) return refuse("tag not found");
  return tag_from_row(stmt, workspace_id);
}

[[nodiscard]] std::expected<void, DatabaseWorkerError> append_tag_event(WriterContext& ctx,
                                                          const TagActor& actor,
                                                          AggregateRef aggregate,
                                                          std::uint64_t version, std::int64_t now,
                                                          std::string_view event_type,
                                                          std::string_view aggregate_kind,
                                                          TagEvent payload) {
  MetadataEventEnvelope envelope;
  envelope.operation_id = ctx.new_v7();
  envelope.scope = {MetadataScope::Kind::Workspace, actor.workspace_id.uuid()};
  envelope.aggregate = aggregate;
  envelope.actor_id = actor.account_id;
  PLATFORM_TRY(envelope.device_id, ensure_sync_device_id(ctx, actor.workspace_id, now));
  envelope.aggregate_version = version;
  envelope.occurred_at = now;
  envelope.event = std::move(payload);
  return append_metadata_outbox(ctx, envelope, event_type, aggregate_kind);
}

}  // namespace

std::expected<std::vector<WorkspaceTag>, DatabaseWorkerError> list_tags_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare(std::string(kTagColumns) +
                                      "WHERE workspace_id=?1 AND deleted_at_ms IS NULL ORDER BY name,id"));
  PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes()));
  return collect_tag_rows(stmt, workspace_id);
}

std::expected<WorkspaceTag, DatabaseWorkerError> create_tag_job(WriterContext& ctx,
                                                                const TagActor& actor,
                                                                const Uuid& tag_id,
                                                                const std::string& name,
                                                                std::uint32_t color) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  const std::int64_t now = ctx.now_ms();
  PLATFORM_TRY(core::TagName tag_name, core::TagName::make(name));
  {
    PLATFORM_TRY(auto count, ctx.db.prepare("SELECT COUNT(*) FROM tags WHERE workspace_id=?1 AND "
                                         "name=?2 AND deleted_at_ms IS NULL"));
    PLATFORM_TRY_VOID(count.bind_all(actor.workspace_id.bytes(), tag_name.str()));
    PLATFORM_TRY_VOID(count.step());
    if (count.column_int64(0) > 0) return refuse("tag name already exists");
  }
  WorkspaceTag tag{tag_id, actor.workspace_id, tag_name, color, core::Version(0), now, now, std::nullopt};
  PLATFORM_TRY_VOID(ctx.db.execute(
      "INSERT INTO tags(id,workspace_id,name,color,version,created_at_ms,updated_at_ms,"
      "deleted_at_ms) VALUES (?1,?2,?3,?4,0,?5,?5,NULL)",
      tag_id.bytes(), actor.workspace_id.bytes(), tag.name.str(), color, now));
  PLATFORM_TRY_VOID(append_tag_event(ctx, actor, {AggregateKind::Tag, tag_id}, 0, now, "tag_created",
                                  "tag", tag_event::Created{tag.name.str(), color}));
  PLATFORM_TRY_VOID(tx.commit());
  return tag;
}

std::expected<WorkspaceTag, DatabaseWorkerError> rename_tag_job(WriterContext& ctx,
                                                                const TagActor& actor,
                                                                const Uuid& tag_id,
                                                                const std::string& name) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  const std::int64_t now = ctx.now_ms();
  PLATFORM_TRY(WorkspaceTag tag, load_tag(ctx, tag_id, actor.workspace_id));
  PLATFORM_TRY(core::TagName new_name, core::TagName::make(name));
  if (tag.deleted_at_ms) return domain(core::DomainError::Kind::DeletedAggregate);
  if (now < tag.updated_at_ms) return domain(core::DomainError::Kind::TimestampRegression);
  if (new_name != tag.name) {
    PLATFORM_TRY(tag.version, tag.version.next());
    tag.name = std::move(new_name);
    tag.updated_at_ms = now;
  }
  // The row's update time moves even when the name stays; the reply keeps the
  // record's own time in that case.
  PLATFORM_TRY_VOID(ctx.db.execute(
      "UPDATE tags SET name=?1,version=?2,updated_at_ms=?3 WHERE id=?4 AND workspace_id=?5",
      tag.name.str(), tag.version.value(), now, tag_id.bytes(), tag.workspace_id.bytes()));
  PLATFORM_TRY_VOID(append_tag_event(ctx, actor, {AggregateKind::Tag, tag_id}, tag.version.value(),
                                  now, "tag_changed", "tag", tag_event::Renamed{tag.name.str()}));
  PLATFORM_TRY_VOID(tx.commit());
  return tag;
}

std::expected<WorkspaceTag, DatabaseWorkerError> delete_tag_job(WriterContext& ctx,
                                                                const TagActor& actor,
                                                                const Uuid& tag_id) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  const std::int64_t now = ctx.now_ms();
  PLATFORM_TRY(WorkspaceTag tag, load_tag(ctx, tag_id, actor.workspace_id));
  if (tag.deleted_at_ms) return domain(core::DomainError::Kind::DeletedAggregate);
  if (now < tag.updated_at_ms) return domain(core::DomainError::Kind::TimestampRegression);
  PLATFORM_TRY(tag.version, tag.version.next());
  tag.deleted_at_ms = now;
  tag.updated_at_ms = now;
  PLATFORM_TRY_VOID(ctx.db.execute(
      "UPDATE tags SET deleted_at_ms=?1,version=?2,updated_at_ms=?3 WHERE id=?4 AND workspace_id=?5",
      now, tag.version.value(), now, tag_id.bytes(), tag.workspace_id.bytes()));
  PLATFORM_TRY_VOID(append_tag_event(ctx, actor, {AggregateKind::Tag, tag_id}, tag.version.value(),
                                  now, "tag_changed", "tag", tag_event::Deleted{}));
  PLATFORM_TRY_VOID(tx.commit());
  return tag;
}

std::expected<void, DatabaseWorkerError> set_document_tags_job(
    WriterContext& ctx, const TagActor& actor, const core::KnowledgeNodeId& document_node_id,
    const std::vector<Uuid>& tag_ids) {
  PLATFORM_TRY(Transaction tx, Transaction::begin(ctx.db));
  const std::int64_t now = ctx.now_ms();
  std::uint64_t node_version = 0;
  {
    PLATFORM_TRY(auto stmt, ctx.db.prepare(
                             "SELECT kind,version FROM knowledge_nodes WHERE id=?1 AND workspace_id=?2"));
    PLATFORM_TRY_VOID(stmt.bind_all(document_node_id.bytes(), actor.workspace_id.bytes()));
    PLATFORM_TRY(StepResult step, stmt.step());
    if (step == StepResult::Done) return refuse("document not found");
    PLATFORM_TRY(std::string_view kind, stmt.get_text(0));
    if (kind != "document") return refuse("tags require a document node");
    PLATFORM_TRY(std::int64_t version, stmt.get_int64(1));
    node_version = static_cast<std::uint64_t>(version);
  }
  for (const Uuid& tag_id : tag_ids) {
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached("SELECT workspace_id FROM tags WHERE id=?1"));
    PLATFORM_TRY_VOID(stmt->bind_all(tag_id.bytes()));
    PLATFORM_TRY(StepResult step, stmt->step());
    if (step == StepResult::Done || stmt->column_type(0) != platform::sqlite::ColumnType::Blob ||
        Uuid::from_slice(stmt->column_blob(0)) != actor.workspace_id.uuid()) {
      return refuse("tag belongs to another workspace");
    }
  }
  PLATFORM_TRY_VOID(ctx.db.execute(
      "DELETE FROM document_tags WHERE workspace_id=?1 AND document_node_id=?2",
      actor.workspace_id.bytes(), document_node_id.bytes()));
  for (const Uuid& tag_id : tag_ids) {
    PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                             "INSERT INTO document_tags(workspace_id,document_node_id,tag_id,"
                             "created_at_ms) VALUES (?1,?2,?3,?4)"));
    PLATFORM_TRY_VOID(stmt->bind_all(actor.workspace_id.bytes(), document_node_id.bytes(),
                                  tag_id.bytes(), now));
    PLATFORM_TRY_VOID(stmt->execute());
  }
  PLATFORM_TRY_VOID(append_tag_event(
      ctx, actor, {AggregateKind::KnowledgeNode, document_node_id.uuid()}, node_version, now,
      "document_tags_changed", "knowledge_node",
      tag_event::DocumentTagsChanged{document_node_id.uuid(), tag_ids}));
  PLATFORM_TRY_VOID(tx.commit());
  return {};
}

std::expected<std::vector<WorkspaceTag>, DatabaseWorkerError> list_document_tags_job(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeNodeId& document_node_id) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare(
                           "SELECT t.id,t.name,t.color,t.version,t.created_at_ms,t.updated_at_ms,"
                           "t.deleted_at_ms FROM tags t JOIN document_tags dt ON dt.tag_id = t.id "
                           "WHERE dt.workspace_id=?1 AND dt.document_node_id=?2 AND "
                           "t.deleted_at_ms IS NULL ORDER BY t.name,t.id"));
  PLATFORM_TRY_VOID(stmt.bind_all(workspace_id.bytes(), document_node_id.bytes()));
  return collect_tag_rows(stmt, workspace_id);
}

}  // namespace brelo::storage_sqlite
