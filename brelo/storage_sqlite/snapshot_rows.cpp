#include "brelo/storage_sqlite/snapshot_rows.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brelo::storage_sqlite {

using platform::base::Uuid;
using platform::sqlite::StepResult;

namespace {

std::string blob_text(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
std::string blob_text(const Uuid& id) { return blob_text(std::span<const std::uint8_t>(id.bytes())); }

// A stored node row as its columns hold it (stored rows are compared, not
// re-checked: a row the snapshot rewrites or drops may be one no reader accepts).
struct StoredNode {
  std::optional<std::string> parent;
  std::string kind, name;
  std::optional<std::string> icon_json;
  std::string order_key;
  std::string created_by;
  std::int64_t version = 0, created_at = 0, updated_at = 0;
  std::optional<std::int64_t> deleted_at;
};

struct StoredDocument {
  std::string content_id;
  std::optional<std::string> cover;
  std::int64_t content_version = 0;
};

std::optional<std::string> optional_blob(const platform::sqlite::Statement& row, int column) {
  if (row.column_type(column) == platform::sqlite::ColumnType::Null) return std::nullopt;
  return blob_text(row.column_blob(column));
}
std::optional<std::string> optional_text(const platform::sqlite::Statement& row, int column) {
  if (row.column_type(column) == platform::sqlite::ColumnType::Null) return std::nullopt;
  return std::string(row.column_text(column));
}

struct StoredRows {
  std::unordered_map<Uuid, StoredNode> nodes;
  std::unordered_map<Uuid, StoredDocument> documents;
};

// Every node of the knowledge base, trashed ones included, with its binding.
[[nodiscard]] std::expected<StoredRows, DatabaseWorkerError> stored_rows(WriterContext& ctx,
                                                           const core::WorkspaceId& ws,
                                                           const core::KnowledgeBaseId& kb) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(
                           "SELECT n.id,n.parent_id,n.kind,n.name,n.icon_json,n.order_key,"
                           "n.created_by,n.version,n.created_at_ms,n.updated_at_ms,n.deleted_at_ms,"
                           "d.content_id,d.cover_asset_id,d.content_version FROM knowledge_nodes n "
                           "LEFT JOIN documents d ON d.node_id=n.id "
                           "WHERE n.workspace_id=?1 AND n.knowledge_base_id=?2"));
  PLATFORM_TRY_VOID(stmt->bind_all(ws.bytes(), kb.bytes()));
  StoredRows out;
  for (;;) {
    PLATFORM_TRY(StepResult step, stmt->step());
    if (step == StepResult::Done) break;
    auto id = Uuid::from_slice(stmt->column_blob(0));  // the schema keeps ids at 16 bytes
    if (!id) return refuse("invalid UUID blob");
    StoredNode& n = out.nodes[*id];
    n.parent = optional_blob(*stmt, 1);
    n.kind = stmt->column_string(2);
    n.name = stmt->column_string(3);
    n.icon_json = optional_text(*stmt, 4);
    n.order_key = stmt->column_string(5);
    n.created_by = blob_text(stmt->column_blob(6));
    n.version = stmt->column_int64(7);
    n.created_at = stmt->column_int64(8);
    n.updated_at = stmt->column_int64(9);
    if (!stmt->is_null(10)) n.deleted_at = stmt->column_int64(10);
    if (!stmt->is_null(11)) {
      out.documents[*id] = StoredDocument{blob_text(stmt->column_blob(11)), optional_blob(*stmt, 12),
                                          stmt->column_int64(13)};
    }
  }
  return out;
}

std::optional<std::string> parent_blob(const core::KnowledgeNode& node) {
  if (!node.parent_id) return std::nullopt;
  return blob_text(node.parent_id->uuid());
}

bool same_placement(const StoredNode& stored, const SnapshotNode& s) {
  return stored.parent == parent_blob(s.node) && stored.order_key == s.order_key_text;
}

bool same_attributes(const StoredNode& stored, const SnapshotNode& s) {
  const core::KnowledgeNode& n = s.node;
  return stored.kind == s.kind_text && stored.name == s.name_text && stored.icon_json == s.icon_json &&
         stored.created_by == blob_text(n.created_by.uuid()) &&
         stored.version == static_cast<std::int64_t>(n.version.value()) &&
         stored.created_at == n.created_at_ms && stored.updated_at == n.updated_at_ms &&
         stored.deleted_at == n.deleted_at_ms;
}

// Runs one cached statement with the given values.
template <class... Args>
std::expected<void, DatabaseWorkerError> run(WriterContext& ctx, std::string_view sql, const Args&... args) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare_cached(sql));
  PLATFORM_TRY_VOID(stmt->bind_all(args...));
  PLATFORM_TRY_VOID(stmt->execute());
  return {};
}

// A key no stored or snapshot key can equal (those are 32 hex digits), unique
// per node: it frees a node's place while the others move into theirs.
std::string parked_key(const Uuid& id) { return "~" + id.simple(); }

// Stored nodes to delete, children before their parents (deepest first).
std::vector<Uuid> deletion_order(const std::unordered_map<Uuid, StoredNode>& stored,
                                 const std::unordered_set<Uuid>& kept) {
  std::vector<std::pair<std::size_t, Uuid>> gone;
  for (const auto& [id, node] : stored) {
    if (kept.contains(id)) continue;
    std::size_t depth = 0;
    const StoredNode* current = &node;
    while (current->parent && depth <= stored.size()) {
      auto parent = Uuid::from_slice(std::span<const std::uint8_t>(
          reinterpret_cast<const std::uint8_t*>(current->parent->data()), current->parent->size()));
      if (!parent) break;
      auto found = stored.find(*parent);
      if (found == stored.end()) break;
      current = &found->second;
      ++depth;
    }
    gone.emplace_back(depth, id);
  }
  std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Uuid> out;
  out.reserve(gone.size());
  for (const auto& [depth, id] : gone) out.push_back(id);
  return out;
}

[[nodiscard]] std::expected<void, DatabaseWorkerError> write_nodes(WriterContext& ctx,
                                                     const core::WorkspaceId& ws,
                                                     const core::KnowledgeBaseId& kb,
                                                     const std::unordered_map<Uuid, StoredNode>& stored,
                                                     std::span<const SnapshotNode* const> nodes,
                                                     const std::unordered_set<Uuid>& kept) {
  const std::vector<Uuid> gone = deletion_order(stored, kept);

  // 1. Park every node that leaves its place, so that no key is held twice
  //    while nodes move, arrive or go.
  for (const SnapshotNode* s : nodes) {
    auto found = stored.find(s->node.id.uuid());
    if (found != stored.end() && !same_placement(found->second, *s)) {
      PLATFORM_TRY_VOID(run(ctx, "UPDATE knowledge_nodes SET order_key=?2 WHERE id=?1",
                         s->node.id.bytes(), parked_key(s->node.id.uuid())));
    }
  }
  for (const Uuid& id : gone) {
    PLATFORM_TRY_VOID(run(ctx, "UPDATE knowledge_nodes SET order_key=?2 WHERE id=?1", id.bytes(),
                       parked_key(id)));
  }
  // 2. New nodes, parents first; kept nodes take their values. A node whose
  //    place changed loses its sync order row: it described the old place.
  for (const SnapshotNode* s : nodes) {
    const core::KnowledgeNode& n = s->node;
    std::optional<core::KnowledgeNodeId::Bytes> parent;
    if (n.parent_id) parent = n.parent_id->bytes();
    auto found = stored.find(n.id.uuid());
    if (found == stored.end()) {
      PLATFORM_TRY_VOID(run(ctx,
                         "INSERT INTO knowledge_nodes (id, workspace_id, knowledge_base_id, "
                         "parent_id, kind, name, icon_json, order_key, created_by, version, "
                         "created_at_ms, updated_at_ms, deleted_at_ms) VALUES "
                         "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
                         n.id.bytes(), ws.bytes(), kb.bytes(), parent, s->kind_text, s->name_text,
                         s->icon_json, s->order_key_text, n.created_by.bytes(), n.version.value(),
                         n.created_at_ms, n.updated_at_ms, n.deleted_at_ms));
      continue;
    }
    if (!same_placement(found->second, *s)) {
      PLATFORM_TRY_VOID(run(ctx, "UPDATE knowledge_nodes SET parent_id=?2, order_key=?3 WHERE id=?1",
                         n.id.bytes(), parent, s->order_key_text));
      PLATFORM_TRY_VOID(run(ctx, "DELETE FROM knowledge_node_sync_order WHERE node_id=?1", n.id.bytes()));
    }
    if (!same_attributes(found->second, *s)) {
      PLATFORM_TRY_VOID(run(ctx,
                         "UPDATE knowledge_nodes SET kind=?2, name=?3, icon_json=?4, created_by=?5, "
                         "version=?6, created_at_ms=?7, updated_at_ms=?8, deleted_at_ms=?9 WHERE id=?1",
                         n.id.bytes(), s->kind_text, s->name_text, s->icon_json, n.created_by.bytes(),
                         n.version.value(), n.created_at_ms, n.updated_at_ms, n.deleted_at_ms));
    }
  }
  // 3. Nodes the snapshot no longer has, children first; their document rows,
  //    links and sync order rows go with them.
  for (const Uuid& id : gone) {
    PLATFORM_TRY_VOID(run(ctx, "DELETE FROM knowledge_nodes WHERE id=?1", id.bytes()));
  }
  return {};
}

[[nodiscard]] std::expected<void, DatabaseWorkerError> write_documents(
    WriterContext& ctx, const std::unordered_map<Uuid, StoredDocument>& stored,
    const std::unordered_set<Uuid>& document_nodes, std::span<const SnapshotDocument> documents) {
  constexpr std::string_view kSubtypeRefusal = "document subtype requires a document knowledge node";
  std::unordered_set<Uuid> bound;
  bound.reserve(documents.size());
  for (const SnapshotDocument& doc : documents) {
    if (!bound.insert(doc.node_id).second) {
      return refuse("snapshot binds document node " + doc.node_id.to_string() + " twice");
    }
  }
  // Bindings the snapshot dropped (those of deleted nodes are gone already).
  for (const auto& [node_id, doc] : stored) {
    if (!bound.contains(node_id)) {
      PLATFORM_TRY_VOID(run(ctx, "DELETE FROM documents WHERE node_id=?1", node_id.bytes()));
    }
  }
  // A content id may pass from one kept binding to another: park the changing
  // ones first so that the uniqueness of content ids holds at every statement.
  std::vector<const SnapshotDocument*> changed;
  for (const SnapshotDocument& doc : documents) {
    auto found = stored.find(doc.node_id);
    if (found == stored.end()) continue;
    const StoredDocument& s = found->second;
    std::optional<std::string> cover;
    if (doc.cover) cover = blob_text(*doc.cover);
    if (s.content_id == blob_text(doc.content_id) && s.cover == cover &&
        s.content_version == static_cast<std::int64_t>(doc.content_version)) {
      continue;
    }
    // Updating keeps the row, so the insert trigger's kind check is made here.
    if (!document_nodes.contains(doc.node_id)) return refuse(std::string(kSubtypeRefusal));
    if (s.content_id != blob_text(doc.content_id)) {
      PLATFORM_TRY_VOID(run(ctx, "UPDATE documents SET content_id=randomblob(16) WHERE node_id=?1",
                         doc.node_id.bytes()));
    }
    changed.push_back(&doc);
  }
  for (const SnapshotDocument* doc : changed) {
    std::optional<Uuid::Bytes> cover;
    if (doc->cover) cover = doc->cover->bytes();
    PLATFORM_TRY_VOID(run(ctx,
                       "UPDATE documents SET content_id=?2, cover_asset_id=?3, content_version=?4 "
                       "WHERE node_id=?1",
                       doc->node_id.bytes(), doc->content_id.bytes(), cover, doc->content_version));
  }
  for (const SnapshotDocument& doc : documents) {
    if (stored.contains(doc.node_id)) continue;
    std::optional<Uuid::Bytes> cover;
    if (doc.cover) cover = doc.cover->bytes();
    PLATFORM_TRY_VOID(run(ctx,
                       "INSERT INTO documents (node_id, content_id, cover_asset_id, content_version) "
                       "VALUES (?1,?2,?3,?4)",
                       doc.node_id.bytes(), doc.content_id.bytes(), cover, doc.content_version));
  }
  return {};
}

}  // namespace

std::expected<void, DatabaseWorkerError> write_snapshot_rows(
    WriterContext& ctx, const core::WorkspaceId& workspace_id,
    const core::KnowledgeBaseId& knowledge_base_id, std::span<const SnapshotNode* const> nodes,
    std::span<const SnapshotDocument> documents) {
  PLATFORM_TRY(StoredRows stored, stored_rows(ctx, workspace_id, knowledge_base_id));
  std::unordered_set<Uuid> kept, document_nodes;
  kept.reserve(nodes.size());
  for (const SnapshotNode* s : nodes) {
    kept.insert(s->node.id.uuid());
    if (s->node.kind == core::KnowledgeNodeKind::Document) document_nodes.insert(s->node.id.uuid());
  }
  PLATFORM_TRY_VOID(write_nodes(ctx, workspace_id, knowledge_base_id, stored.nodes, nodes, kept));
  // Bindings of deleted nodes went with them; the rest are compared.
  std::erase_if(stored.documents, [&kept](const auto& entry) { return !kept.contains(entry.first); });
  return write_documents(ctx, stored.documents, document_nodes, documents);
}

}  // namespace brelo::storage_sqlite
