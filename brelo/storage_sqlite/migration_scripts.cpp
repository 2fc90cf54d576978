// The nine schema migrations of the product database, as SQL batches.
#include "brelo/storage_sqlite/migrations.h"

namespace brelo::storage_sqlite {
namespace {

constexpr const char* kProductSchema = R"sql(
CREATE TABLE app_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;

CREATE TABLE accounts (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  avatar_url TEXT,
  version INTEGER NOT NULL CHECK (version >= 0),
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL
) STRICT;

CREATE TABLE workspaces (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  name TEXT NOT NULL,
  owner_account_id BLOB NOT NULL REFERENCES accounts(id),
  version INTEGER NOT NULL CHECK (version >= 0),
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL,
  deleted_at_ms INTEGER,
  UNIQUE (id, owner_account_id)
) STRICT;

CREATE TABLE workspace_members (
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  account_id BLOB NOT NULL REFERENCES accounts(id),
  role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'member', 'guest')),
  joined_at_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, account_id)
) STRICT, WITHOUT ROWID;
CREATE UNIQUE INDEX workspace_single_owner ON workspace_members(workspace_id) WHERE role = 'owner';
CREATE INDEX workspace_members_account ON workspace_members(account_id, workspace_id);

CREATE TABLE knowledge_bases (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  icon_json TEXT,
  order_key TEXT NOT NULL,
  visibility TEXT NOT NULL CHECK (visibility IN ('workspace', 'restricted', 'private')),
  version INTEGER NOT NULL CHECK (version >= 0),
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL,
  deleted_at_ms INTEGER,
  UNIQUE (id, workspace_id),
  UNIQUE (workspace_id, order_key)
) STRICT;

CREATE TABLE knowledge_base_members (
  knowledge_base_id BLOB NOT NULL REFERENCES knowledge_bases(id) ON DELETE CASCADE,
  account_id BLOB NOT NULL REFERENCES accounts(id),
  role TEXT NOT NULL CHECK (role IN ('admin', 'editor', 'viewer')),
  created_at_ms INTEGER NOT NULL,
  PRIMARY KEY (knowledge_base_id, account_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE knowledge_nodes (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  knowledge_base_id BLOB NOT NULL,
  parent_id BLOB,
  kind TEXT NOT NULL CHECK (kind IN ('folder', 'document')),
  name TEXT NOT NULL,
  icon_json TEXT,
  order_key TEXT NOT NULL,
  created_by BLOB NOT NULL REFERENCES accounts(id),
  version INTEGER NOT NULL CHECK (version >= 0),
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL,
  deleted_at_ms INTEGER,
  UNIQUE (id, knowledge_base_id, workspace_id),
  FOREIGN KEY (knowledge_base_id, workspace_id)
    REFERENCES knowledge_bases(id, workspace_id) ON DELETE CASCADE,
  FOREIGN KEY (parent_id, knowledge_base_id, workspace_id)
    REFERENCES knowledge_nodes(id, knowledge_base_id, workspace_id)
) STRICT;
CREATE UNIQUE INDEX knowledge_nodes_sibling_order
  ON knowledge_nodes(knowledge_base_id, parent_id, order_key) WHERE parent_id IS NOT NULL;
CREATE UNIQUE INDEX knowledge_nodes_root_order
  ON knowledge_nodes(knowledge_base_id, order_key) WHERE parent_id IS NULL;
CREATE INDEX knowledge_nodes_tree
  ON knowledge_nodes(workspace_id, knowledge_base_id, parent_id, order_key);
CREATE INDEX knowledge_nodes_recent ON knowledge_nodes(workspace_id, updated_at_ms DESC);
CREATE INDEX knowledge_nodes_trash ON knowledge_nodes(workspace_id, deleted_at_ms);

CREATE TABLE documents (
  node_id BLOB PRIMARY KEY REFERENCES knowledge_nodes(id) ON DELETE CASCADE,
  content_id BLOB NOT NULL UNIQUE CHECK (length(content_id) = 16),
  cover_asset_id BLOB,
  content_version INTEGER NOT NULL DEFAULT 0 CHECK (content_version >= 0)
) STRICT;
CREATE TRIGGER documents_require_document_node
BEFORE INSERT ON documents
WHEN COALESCE((SELECT kind FROM knowledge_nodes WHERE id = NEW.node_id), '') <> 'document'
BEGIN
  SELECT RAISE(ABORT, 'document subtype requires a document knowledge node');
END;

CREATE TABLE favorites (
  account_id BLOB NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  document_node_id BLOB NOT NULL REFERENCES documents(node_id) ON DELETE CASCADE,
  order_key TEXT NOT NULL,
  created_at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, document_node_id),
  UNIQUE (account_id, workspace_id, order_key)
) STRICT, WITHOUT ROWID;
-- Deleting a document cascades here by document alone; without this index
-- each deleted document would scan the whole table.
CREATE INDEX favorites_document ON favorites(document_node_id);

CREATE TABLE recent_documents (
  account_id BLOB NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  document_node_id BLOB NOT NULL REFERENCES documents(node_id) ON DELETE CASCADE,
  opened_at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, document_node_id)
) STRICT, WITHOUT ROWID;
CREATE INDEX recent_documents_list ON recent_documents(account_id, workspace_id, opened_at_ms DESC);
CREATE INDEX recent_documents_document ON recent_documents(document_node_id);

-- A tag name is unique among the live tags of a workspace; a deleted tag
-- gives its name back so that it can be used again.
CREATE TABLE tags (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color INTEGER NOT NULL,
  version INTEGER NOT NULL CHECK (version >= 0),
  deleted_at_ms INTEGER,
  UNIQUE (id, workspace_id)
) STRICT;
CREATE UNIQUE INDEX tags_live_name ON tags(workspace_id, name) WHERE deleted_at_ms IS NULL;

CREATE TABLE document_tags (
  workspace_id BLOB NOT NULL,
  document_node_id BLOB NOT NULL REFERENCES documents(node_id) ON DELETE CASCADE,
  tag_id BLOB NOT NULL,
  created_at_ms INTEGER NOT NULL,
  PRIMARY KEY (document_node_id, tag_id),
  FOREIGN KEY (tag_id, workspace_id) REFERENCES tags(id, workspace_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE assets (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  sha256 BLOB NOT NULL CHECK (length(sha256) = 32),
  media_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL CHECK (byte_size >= 0),
  local_path TEXT,
  remote_key TEXT,
  upload_state TEXT NOT NULL
    CHECK (upload_state IN ('local_pending', 'uploading', 'uploaded', 'failed', 'deleted')),
  created_at_ms INTEGER NOT NULL,
  deleted_at_ms INTEGER,
  UNIQUE (id, workspace_id),
  UNIQUE (workspace_id, sha256)
) STRICT;

CREATE TABLE document_assets (
  workspace_id BLOB NOT NULL,
  document_node_id BLOB NOT NULL REFERENCES documents(node_id) ON DELETE CASCADE,
  block_id BLOB NOT NULL CHECK (length(block_id) = 16),
  asset_id BLOB NOT NULL,
  role TEXT NOT NULL,
  PRIMARY KEY (document_node_id, block_id, asset_id, role),
  FOREIGN KEY (asset_id, workspace_id) REFERENCES assets(id, workspace_id)
) STRICT, WITHOUT ROWID;

CREATE TRIGGER favorites_require_same_workspace BEFORE INSERT ON favorites
WHEN (SELECT workspace_id FROM knowledge_nodes WHERE id = NEW.document_node_id) <> NEW.workspace_id
BEGIN SELECT RAISE(ABORT, 'favorite crosses workspace boundary'); END;
CREATE TRIGGER recents_require_same_workspace BEFORE INSERT ON recent_documents
WHEN (SELECT workspace_id FROM knowledge_nodes WHERE id = NEW.document_node_id) <> NEW.workspace_id
BEGIN SELECT RAISE(ABORT, 'recent document crosses workspace boundary'); END;
CREATE TRIGGER document_tags_require_same_workspace BEFORE INSERT ON document_tags
WHEN (SELECT workspace_id FROM knowledge_nodes WHERE id = NEW.document_node_id) <> NEW.workspace_id
BEGIN SELECT RAISE(ABORT, 'document tag crosses workspace boundary'); END;
CREATE TRIGGER document_assets_require_same_workspace BEFORE INSERT ON document_assets
WHEN (SELECT workspace_id FROM knowledge_nodes WHERE id = NEW.document_node_id) <> NEW.workspace_id
BEGIN SELECT RAISE(ABORT, 'document asset crosses workspace boundary'); END;
)sql";

constexpr const char* kEditorSchema = R"sql(
CREATE TABLE editor_documents (
  content_id BLOB PRIMARY KEY CHECK (length(content_id) = 16),
  schema_version INTEGER NOT NULL CHECK (schema_version > 0),
  structure_version INTEGER NOT NULL DEFAULT 0 CHECK (structure_version >= 0),
  content_version INTEGER NOT NULL DEFAULT 0 CHECK (content_version >= 0),
  layout_version INTEGER NOT NULL DEFAULT 0 CHECK (layout_version >= 0),
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL
) STRICT;

CREATE TABLE editor_block_index (
  content_id BLOB NOT NULL REFERENCES editor_documents(content_id) ON DELETE CASCADE,
  block_id BLOB NOT NULL CHECK (length(block_id) = 16),
  parent_block_id BLOB,
  kind TEXT NOT NULL,
  order_key TEXT NOT NULL,
  structure_version INTEGER NOT NULL CHECK (structure_version >= 0),
  PRIMARY KEY (content_id, block_id),
  UNIQUE (content_id, parent_block_id, order_key)
) STRICT, WITHOUT ROWID;
CREATE INDEX editor_block_index_window ON editor_block_index(content_id, parent_block_id, order_key);

CREATE TABLE editor_block_payloads (
  content_id BLOB NOT NULL,
  block_id BLOB NOT NULL,
  payload BLOB NOT NULL,
  content_version INTEGER NOT NULL CHECK (content_version >= 0),
  PRIMARY KEY (content_id, block_id),
  FOREIGN KEY (content_id, block_id)
    REFERENCES editor_block_index(content_id, block_id) ON DELETE CASCADE
) STRICT, WITHOUT ROWID;

CREATE TABLE editor_block_attrs (
  content_id BLOB NOT NULL,
  block_id BLOB NOT NULL,
  attrs BLOB NOT NULL,
  content_version INTEGER NOT NULL CHECK (content_version >= 0),
  PRIMARY KEY (content_id, block_id),
  FOREIGN KEY (content_id, block_id)
    REFERENCES editor_block_index(content_id, block_id) ON DELETE CASCADE
) STRICT, WITHOUT ROWID;

CREATE TABLE editor_page_layout (
  content_id BLOB NOT NULL REFERENCES editor_documents(content_id) ON DELETE CASCADE,
  page_key TEXT NOT NULL,
  layout BLOB NOT NULL,
  layout_version INTEGER NOT NULL CHECK (layout_version >= 0),
  PRIMARY KEY (content_id, page_key)
) STRICT, WITHOUT ROWID;

CREATE TABLE editor_operations (
  operation_id BLOB PRIMARY KEY CHECK (length(operation_id) = 16),
  content_id BLOB NOT NULL REFERENCES editor_documents(content_id) ON DELETE CASCADE,
  base_version INTEGER NOT NULL CHECK (base_version >= 0),
  committed_version INTEGER NOT NULL CHECK (committed_version > base_version),
  payload BLOB NOT NULL,
  committed_at_ms INTEGER NOT NULL
) STRICT;
CREATE INDEX editor_operations_document ON editor_operations(content_id, committed_version);
)sql";

constexpr const char* kSyncSchema = R"sql(
CREATE TABLE outbox (
  operation_id BLOB PRIMARY KEY CHECK (length(operation_id) = 16),
  workspace_id BLOB REFERENCES workspaces(id) ON DELETE CASCADE,
  aggregate_kind TEXT NOT NULL,
  aggregate_id BLOB NOT NULL CHECK (length(aggregate_id) = 16),
  event_type TEXT NOT NULL,
  envelope_json TEXT NOT NULL CHECK (json_valid(envelope_json)),
  created_at_ms INTEGER NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0),
  next_attempt_at_ms INTEGER,
  acknowledged_at_ms INTEGER
) STRICT;
CREATE INDEX outbox_pending ON outbox(next_attempt_at_ms, created_at_ms)
  WHERE acknowledged_at_ms IS NULL;

CREATE TABLE sync_cursors (
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  device_id BLOB NOT NULL CHECK (length(device_id) = 16),
  remote_cursor TEXT NOT NULL,
  pulled_at_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, device_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE sync_conflicts (
  id BLOB PRIMARY KEY CHECK (length(id) = 16),
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  aggregate_kind TEXT NOT NULL,
  aggregate_id BLOB NOT NULL CHECK (length(aggregate_id) = 16),
  local_payload_json TEXT NOT NULL CHECK (json_valid(local_payload_json)),
  remote_payload_json TEXT NOT NULL CHECK (json_valid(remote_payload_json)),
  created_at_ms INTEGER NOT NULL,
  resolved_at_ms INTEGER
) STRICT;

CREATE TABLE sync_quarantine (
  operation_id BLOB PRIMARY KEY CHECK (length(operation_id) = 16),
  workspace_id BLOB,
  raw_payload BLOB NOT NULL,
  stable_error_code TEXT NOT NULL,
  quarantined_at_ms INTEGER NOT NULL
) STRICT;
)sql";

constexpr const char* kSearchSchema = R"sql(
CREATE VIRTUAL TABLE search_documents USING fts5(
  workspace_id UNINDEXED,
  knowledge_base_id UNINDEXED,
  document_node_id UNINDEXED,
  block_id UNINDEXED,
  title,
  tags,
  heading,
  body,
  caption,
  tokenize = 'unicode61 remove_diacritics 2'
);

CREATE TABLE search_index_state (
  content_id BLOB PRIMARY KEY CHECK (length(content_id) = 16),
  indexed_content_version INTEGER NOT NULL CHECK (indexed_content_version >= 0),
  indexed_at_ms INTEGER NOT NULL
) STRICT;
)sql";

constexpr const char* kLoroSnapshots = R"sql(
-- Local store of document CRDT snapshots, so that start-up need not fetch
-- each one from object storage.
CREATE TABLE loro_snapshots (
  content_id BLOB PRIMARY KEY CHECK (length(content_id) = 16),
  raw_snapshot BLOB NOT NULL,
  version_vector BLOB NOT NULL,
  saved_at_ms INTEGER NOT NULL
) STRICT;

-- Document metadata.
CREATE TABLE loro_doc_meta (
  content_id BLOB PRIMARY KEY CHECK (length(content_id) = 16),
  peer_id INTEGER NOT NULL,
  last_flush_at_ms INTEGER NOT NULL,
  last_delta_at_ms INTEGER,
  CONSTRAINT fk_content FOREIGN KEY (content_id)
    REFERENCES editor_documents(content_id) ON DELETE CASCADE
) STRICT;

-- Local operation log for crash recovery, not for remote sync.
CREATE TABLE loro_local_ops (
  content_id BLOB NOT NULL CHECK (length(content_id) = 16)
    REFERENCES editor_documents(content_id) ON DELETE CASCADE,
  counter INTEGER NOT NULL,
  op_blob BLOB NOT NULL,
  committed_at_ms INTEGER NOT NULL,
  PRIMARY KEY (content_id, counter)
) STRICT, WITHOUT ROWID;
)sql";

constexpr const char* kCloudSyncV2 = R"sql(
CREATE TABLE sync_device_state (
  workspace_id BLOB PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
  device_id BLOB NOT NULL UNIQUE CHECK (length(device_id) = 16),
  next_metadata_sequence INTEGER NOT NULL DEFAULT 1 CHECK (next_metadata_sequence > 0),
  hlc_physical_ms INTEGER NOT NULL DEFAULT 0,
  hlc_logical INTEGER NOT NULL DEFAULT 0 CHECK (hlc_logical >= 0),
  created_at_ms INTEGER NOT NULL
) STRICT;

CREATE TABLE metadata_outbox_publications (
  operation_id BLOB PRIMARY KEY REFERENCES outbox(operation_id) ON DELETE CASCADE,
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  device_id BLOB NOT NULL CHECK (length(device_id) = 16),
  producer_sequence INTEGER NOT NULL CHECK (producer_sequence > 0),
  state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'acked', 'rejected')),
  last_error TEXT,
  updated_at_ms INTEGER NOT NULL,
  UNIQUE (workspace_id, device_id, producer_sequence)
) STRICT;
CREATE INDEX metadata_publications_pending
  ON metadata_outbox_publications(workspace_id, state, producer_sequence);

CREATE TABLE metadata_device_cursors (
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  producer_device_id BLOB NOT NULL CHECK (length(producer_device_id) = 16),
  contiguous_sequence INTEGER NOT NULL DEFAULT 0 CHECK (contiguous_sequence >= 0),
  updated_at_ms INTEGER NOT NULL,
  PRIMARY KEY (workspace_id, producer_device_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE sync_inbox_v2 (
  operation_id BLOB PRIMARY KEY CHECK (length(operation_id) = 16),
  workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  producer_device_id BLOB NOT NULL CHECK (length(producer_device_id) = 16),
  producer_sequence INTEGER NOT NULL CHECK (producer_sequence > 0),
  envelope_json TEXT NOT NULL CHECK (json_valid(envelope_json)),
  received_at_ms INTEGER NOT NULL,
  applied_at_ms INTEGER NOT NULL,
  UNIQUE (workspace_id, producer_device_id, producer_sequence)
) STRICT;

CREATE TABLE metadata_aggregate_clocks (
  aggregate_id BLOB PRIMARY KEY CHECK (length(aggregate_id) = 16),
  aggregate_version INTEGER NOT NULL CHECK (aggregate_version >= 0),
  hlc_physical_ms INTEGER NOT NULL,
  hlc_logical INTEGER NOT NULL CHECK (hlc_logical >= 0),
  hlc_device_id BLOB NOT NULL CHECK (length(hlc_device_id) = 16),
  operation_id BLOB NOT NULL CHECK (length(operation_id) = 16)
) STRICT;

CREATE TABLE knowledge_node_sync_order (
  node_id BLOB PRIMARY KEY REFERENCES knowledge_nodes(id) ON DELETE CASCADE,
  declared_order_key TEXT NOT NULL,
  tie_breaker BLOB NOT NULL CHECK (length(tie_breaker) = 16)
) STRICT;
)sql";

constexpr const char* kTagTimestamps = R"sql(
ALTER TABLE tags ADD COLUMN created_at_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tags ADD COLUMN updated_at_ms INTEGER NOT NULL DEFAULT 0;
)sql";

// Earlier builds wrote outbox rows with a minimal envelope (an event type and
// a node id) and no schema_version. The metadata sync reader rejects such rows
// and would stall on them; their changes are already in the local tree
// tables, so they are dropped rather than synced again.
constexpr const char* kCleanupStaleOutbox = R"sql(
DELETE FROM outbox WHERE envelope_json NOT LIKE '%"schema_version"%';
)sql";

constexpr const char* kWorkspaceIcon = R"sql(
ALTER TABLE workspaces ADD COLUMN icon_json TEXT;
)sql";

constexpr ProductMigration kMigrations[] = {
    {1, "product_schema", kProductSchema},
    {2, "editor_schema", kEditorSchema},
    {3, "sync_schema", kSyncSchema},
    {4, "search_schema", kSearchSchema},
    {5, "loro_snapshots", kLoroSnapshots},
    {6, "cloud_sync_v2", kCloudSyncV2},
    {7, "tag_timestamps", kTagTimestamps},
    {8, "cleanup_stale_outbox_envelopes", kCleanupStaleOutbox},
    {9, "workspace_icon", kWorkspaceIcon},
};

}  // namespace

std::span<const ProductMigration> product_migrations() { return kMigrations; }

}  // namespace brelo::storage_sqlite
