// brelo/storage_sqlite/snapshot_rows.h — writing a checked snapshot over the
// stored rows of one knowledge base.
//
// The import replaces the node set and the document bindings of a knowledge
// base. It does so by difference, not by delete-and-insert: unchanged rows are
// not written, changed rows are updated in place, and only the rows the
// snapshot no longer has are deleted. Rows that hang on kept documents (tags,
// favourites, recent entries, asset bindings) are thereby left alone, and a
// sync that brings back a mostly unchanged tree costs a read instead of
// rewriting ten thousand rows and their cascades.
//
//   PLATFORM_TRY_VOID(write_snapshot_rows(ctx, ws, kb, nodes_parents_first, documents));
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "brelo/core/knowledge_node.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

// A node as the snapshot gives it, checked, with the texts stored unchanged.
struct SnapshotNode {
  core::KnowledgeNode node;
  std::string kind_text;
  std::string name_text;
  std::string order_key_text;
  std::optional<std::string> icon_json;
};

struct SnapshotDocument {
  platform::base::Uuid node_id;
  platform::base::Uuid content_id;
  std::optional<platform::base::Uuid> cover;
  std::uint64_t content_version = 0;
};

// Makes the stored nodes and documents of (workspace_id, knowledge_base_id)
// equal to `nodes` (every parent before its children) and `documents`, inside
// the caller's transaction. A node that keeps its id keeps its row; a stored
// node the snapshot lacks is deleted with what hangs on it.
[[nodiscard]] std::expected<void, DatabaseWorkerError> write_snapshot_rows(
    WriterContext& ctx, const core::WorkspaceId& workspace_id, const core::KnowledgeBaseId& knowledge_base_id,
    std::span<const SnapshotNode* const> nodes, std::span<const SnapshotDocument> documents);

}  // namespace brelo::storage_sqlite
