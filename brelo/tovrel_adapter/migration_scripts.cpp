// brelo/tovrel_adapter/migration_scripts.cpp — the twenty schema scripts of the content store.
//
// These texts are a stored format: their SHA-384 checksums are recorded in
// every database's ledger, so a released script never changes. They are kept
// here with LF line ends and compiled into CR LF texts (the form that is
// hashed and run) by embedded_migrations().
#include "brelo/tovrel_adapter/migrations.h"

namespace brelo::tovrel_adapter::detail {

// Version N is entry N - 1.
extern const MigrationSource kMigrationSources[20] = {
    {1, "initial", R"SQL(CREATE TABLE workspaces (
    id BLOB NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE documents (
    id BLOB NOT NULL PRIMARY KEY,
    workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    title TEXT NOT NULL DEFAULT '',
    structure_version INTEGER NOT NULL DEFAULT 1,
    content_version INTEGER NOT NULL DEFAULT 1,
    layout_version INTEGER NOT NULL DEFAULT 0,
    schema_version INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER
);

CREATE TABLE blocks (
    id BLOB NOT NULL,
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    parent_id BLOB,
    sort_key TEXT NOT NULL,
    depth INTEGER NOT NULL DEFAULT 0,
    kind_tag INTEGER NOT NULL,
    flags INTEGER NOT NULL DEFAULT 0,
    content_version INTEGER NOT NULL DEFAULT 1,
    structure_version INTEGER NOT NULL DEFAULT 1,
    estimated_height REAL NOT NULL DEFAULT 24,
    measured_height REAL,
    width_bucket INTEGER NOT NULL DEFAULT 0,
    layout_version INTEGER NOT NULL DEFAULT 0,
    layout_dirty INTEGER NOT NULL DEFAULT 1 CHECK (layout_dirty IN (0, 1)),
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    PRIMARY KEY (document_id, id)
);

CREATE INDEX idx_sqlite_blocks_document_sort ON blocks(document_id, sort_key) WHERE deleted_at IS NULL;

CREATE TABLE block_attrs (
    document_id BLOB NOT NULL,
    block_id BLOB NOT NULL,
    attrs_json TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, block_id),
    FOREIGN KEY (document_id, block_id) REFERENCES blocks(document_id, id) ON DELETE CASCADE
);

CREATE TABLE block_payloads (
    block_id BLOB NOT NULL,
    document_id BLOB NOT NULL,
    kind_json TEXT NOT NULL,
    payload_json TEXT NOT NULL,
    plain_text TEXT NOT NULL DEFAULT '',
    content_version INTEGER NOT NULL DEFAULT 1,
    byte_len INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, block_id),
    FOREIGN KEY (document_id, block_id) REFERENCES blocks(document_id, id) ON DELETE CASCADE
);

CREATE INDEX idx_sqlite_payloads_document ON block_payloads(document_id);

CREATE TABLE block_layout (
    document_id BLOB NOT NULL,
    block_id BLOB NOT NULL,
    layout_key_hash TEXT NOT NULL,
    estimated_height REAL NOT NULL,
    measured_height REAL,
    content_version INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, block_id, layout_key_hash),
    FOREIGN KEY (document_id, block_id) REFERENCES blocks(document_id, id) ON DELETE CASCADE
);

CREATE TABLE page_layout (
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    structure_version INTEGER NOT NULL,
    layout_key_hash TEXT NOT NULL,
    page_policy_version INTEGER NOT NULL,
    page_index INTEGER NOT NULL,
    height REAL NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, structure_version, layout_key_hash, page_policy_version, page_index)
);

CREATE TABLE document_index_snapshot (
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    visible_index_version INTEGER NOT NULL,
    structure_version INTEGER NOT NULL,
    snapshot_json TEXT NOT NULL,
    block_count INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, visible_index_version, structure_version)
);

CREATE TABLE edit_transactions (
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    transaction_id TEXT NOT NULL,
    transaction_json TEXT NOT NULL,
    structure_version INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, transaction_id)
);

CREATE TABLE persistence_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    task_kind TEXT NOT NULL,
    task_json TEXT NOT NULL,
    state TEXT NOT NULL,
    attempt_count INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE runtime_snapshots (
    document_id BLOB NOT NULL PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
    structure_version INTEGER NOT NULL,
    content_version INTEGER NOT NULL,
    snapshot_json TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)SQL"},
    {2, "page layout snapshot", R"SQL(CREATE TABLE page_layout_v2 (
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    visible_index_version INTEGER NOT NULL,
    structure_version INTEGER NOT NULL,
    layout_key_hash TEXT NOT NULL,
    page_policy_version INTEGER NOT NULL,
    page_index INTEGER NOT NULL,
    block_start_index INTEGER NOT NULL,
    block_count INTEGER NOT NULL,
    first_block_id BLOB,
    last_block_id BLOB,
    height REAL NOT NULL,
    measured_ratio REAL NOT NULL DEFAULT 0,
    confidence INTEGER NOT NULL DEFAULT 0,
    max_error_hint REAL NOT NULL DEFAULT 0,
    dirty INTEGER NOT NULL DEFAULT 0 CHECK (dirty IN (0, 1)),
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, visible_index_version, structure_version, layout_key_hash, page_policy_version, page_index)
);

INSERT INTO page_layout_v2 (
    document_id, visible_index_version, structure_version, layout_key_hash, page_policy_version,
    page_index, block_start_index, block_count, height, updated_at
)
SELECT document_id, 0, structure_version, layout_key_hash, page_policy_version,
       page_index, 0, 0, height, updated_at
FROM page_layout;

DROP TABLE page_layout;

ALTER TABLE page_layout_v2 RENAME TO page_layout;

CREATE INDEX idx_sqlite_page_layout_lookup ON page_layout(
    document_id, visible_index_version, structure_version, layout_key_hash, page_policy_version, page_index
);
)SQL"},
    {3, "operation journal", R"SQL(CREATE TABLE operation_journal (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id BLOB NOT NULL,
    transaction_id INTEGER NOT NULL,
    schema_major INTEGER NOT NULL,
    schema_minor INTEGER NOT NULL,
    envelope_json TEXT NOT NULL,
    origin TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE INDEX idx_journal_document ON operation_journal(document_id, id);

-- The save and the append look a transaction up by (document, transaction id).
CREATE INDEX idx_journal_document_transaction ON operation_journal(document_id, transaction_id);

CREATE TABLE sync_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    journal_id INTEGER NOT NULL REFERENCES operation_journal(id) ON DELETE CASCADE,
    document_id BLOB NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'inflight', 'acked', 'rejected')),
    attempt_count INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    updated_at INTEGER NOT NULL
);

CREATE INDEX idx_outbox_document_state ON sync_outbox(document_id, state, id);

-- Pruning asks, per journal row, whether an outbox row still refers to it.
CREATE INDEX idx_outbox_journal ON sync_outbox(journal_id);

CREATE TABLE journal_checkpoints (
    document_id BLOB NOT NULL PRIMARY KEY,
    journal_id INTEGER NOT NULL,
    materialized_checksum INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE TABLE crash_marker (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    started_at INTEGER NOT NULL,
    clean_shutdown INTEGER NOT NULL DEFAULT 0 CHECK (clean_shutdown IN (0, 1))
);
)SQL"},
    {4, "undo blobs", R"SQL(CREATE TABLE undo_blobs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id BLOB NOT NULL,
    snapshot_id INTEGER NOT NULL,
    block_count INTEGER NOT NULL,
    codec TEXT NOT NULL DEFAULT 'operation-envelope-json-v1',
    payload BLOB NOT NULL,
    checksum TEXT NOT NULL,
    encoded_len INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    last_accessed_at INTEGER NOT NULL,
    UNIQUE (document_id, snapshot_id)
);

CREATE INDEX idx_undo_blobs_document_access ON undo_blobs(document_id, last_accessed_at DESC, id DESC);
)SQL"},
    {5, "sync inbox ack", R"SQL(CREATE TABLE sync_inbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id BLOB NOT NULL,
    batch_id TEXT NOT NULL,
    server_cursor TEXT NOT NULL,
    envelope_json TEXT NOT NULL,
    received_at INTEGER NOT NULL,
    applied_at INTEGER,
    UNIQUE (document_id, batch_id)
);

CREATE INDEX idx_inbox_document_pending ON sync_inbox(document_id, applied_at, id);

CREATE TABLE sync_ack_cursors (
    document_id BLOB NOT NULL PRIMARY KEY,
    pushed_outbox_id INTEGER,
    pulled_cursor TEXT,
    updated_at INTEGER NOT NULL
);
)SQL"},
    {6, "local query index", R"SQL(CREATE VIRTUAL TABLE block_fts USING fts5(
    workspace_id UNINDEXED,
    document_id UNINDEXED,
    block_id UNINDEXED,
    content_version UNINDEXED,
    plain_text,
    tokenize = 'unicode61'
);

CREATE TABLE block_fts_state (
    document_id BLOB NOT NULL,
    block_id BLOB NOT NULL,
    content_version INTEGER NOT NULL,
    indexed_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, block_id),
    FOREIGN KEY (document_id, block_id) REFERENCES blocks(document_id, id) ON DELETE CASCADE
);

CREATE TABLE document_links (
    source_document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    source_block_id BLOB NOT NULL,
    target_document_id BLOB NOT NULL,
    target_block_id BLOB,
    link_kind TEXT NOT NULL CHECK (link_kind IN ('inline_link', 'embed')),
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (source_document_id, source_block_id) REFERENCES blocks(document_id, id) ON DELETE CASCADE
);

CREATE UNIQUE INDEX idx_document_links_identity ON document_links(
    source_document_id, source_block_id, target_document_id, COALESCE(hex(target_block_id), ''), link_kind
);

CREATE INDEX idx_document_links_target ON document_links(target_document_id, target_block_id);
)SQL"},
    {7, "asset manifest", R"SQL(CREATE TABLE assets (
    id BLOB NOT NULL PRIMARY KEY,
    workspace_id BLOB NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    file_name TEXT NOT NULL,
    media_type TEXT NOT NULL,
    size_bytes INTEGER NOT NULL CHECK (size_bytes >= 0),
    local_source TEXT NOT NULL,
    content_hash TEXT,
    state TEXT NOT NULL CHECK (state IN ('local_pending', 'uploading', 'ready', 'failed', 'deleted')),
    canonical_asset_id BLOB,
    upload_session_id TEXT,
    uploaded_bytes INTEGER NOT NULL DEFAULT 0 CHECK (uploaded_bytes >= 0),
    remote_object_key TEXT,
    public_url TEXT,
    attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0),
    last_error TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER
);

CREATE INDEX idx_assets_workspace_state ON assets(workspace_id, state, updated_at);

CREATE INDEX idx_assets_workspace_hash ON assets(workspace_id, content_hash)
    WHERE content_hash IS NOT NULL AND deleted_at IS NULL;

CREATE TABLE block_assets (
    document_id BLOB NOT NULL,
    block_id BLOB NOT NULL,
    asset_id BLOB NOT NULL REFERENCES assets(id) ON DELETE RESTRICT,
    role TEXT NOT NULL DEFAULT 'main',
    created_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, block_id, asset_id, role),
    FOREIGN KEY (document_id, block_id) REFERENCES blocks(document_id, id) ON DELETE CASCADE
);

CREATE INDEX idx_block_assets_asset ON block_assets(asset_id);
)SQL"},
    {8, "fts rowid projection", R"SQL(DELETE FROM block_fts;

DELETE FROM block_fts_state;

ALTER TABLE block_fts_state ADD COLUMN fts_rowid INTEGER;

CREATE UNIQUE INDEX idx_block_fts_state_rowid ON block_fts_state(fts_rowid) WHERE fts_rowid IS NOT NULL;
)SQL"},
    {9, "brelo content identity", R"SQL(CREATE TABLE brelo_content_document_bindings (
    runtime_document_id INTEGER PRIMARY KEY AUTOINCREMENT,
    content_document_id BLOB NOT NULL UNIQUE CHECK (length(content_document_id) = 16),
    created_at INTEGER NOT NULL,
    CHECK (runtime_document_id > 0)
) STRICT;

CREATE UNIQUE INDEX idx_brelo_content_document_runtime ON brelo_content_document_bindings(runtime_document_id);
)SQL"},
    {10, "height calibration", R"SQL(CREATE TABLE height_calibration (
    document_id BLOB NOT NULL,
    layout_key_hash TEXT NOT NULL,
    kind_tag INTEGER NOT NULL,
    length_bucket INTEGER NOT NULL,
    sample_count INTEGER NOT NULL DEFAULT 0 CHECK (sample_count >= 0),
    ratio_sum REAL NOT NULL DEFAULT 0.0,
    ratio_sq_sum REAL NOT NULL DEFAULT 0.0,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, layout_key_hash, kind_tag, length_bucket)
);

CREATE INDEX idx_height_calibration_lookup ON height_calibration(document_id, layout_key_hash, kind_tag, length_bucket);
)SQL"},
    {11, "brelo crdt sync", R"SQL(CREATE TABLE brelo_crdt_documents (
    document_id BLOB NOT NULL PRIMARY KEY,
    content_document_id BLOB NOT NULL UNIQUE CHECK (length(content_document_id) = 16),
    workspace_id BLOB NOT NULL CHECK (length(workspace_id) = 16),
    local_peer_id INTEGER NOT NULL CHECK (local_peer_id > 0),
    crdt_snapshot BLOB NOT NULL,
    version_vector BLOB NOT NULL,
    last_journal_id INTEGER NOT NULL DEFAULT 0 CHECK (last_journal_id >= 0),
    next_producer_sequence INTEGER NOT NULL DEFAULT 1 CHECK (next_producer_sequence > 0),
    updated_at INTEGER NOT NULL
);

CREATE INDEX idx_brelo_crdt_documents_workspace ON brelo_crdt_documents(workspace_id, content_document_id);

CREATE TABLE brelo_crdt_delta_outbox (
    document_id BLOB NOT NULL REFERENCES brelo_crdt_documents(document_id) ON DELETE CASCADE,
    producer_sequence INTEGER NOT NULL CHECK (producer_sequence > 0),
    through_journal_id INTEGER NOT NULL CHECK (through_journal_id > 0),
    from_version_vector BLOB NOT NULL,
    crdt_updates BLOB NOT NULL,
    payload_sha256 BLOB NOT NULL CHECK (length(payload_sha256) = 32),
    state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'inflight', 'acked', 'rejected')),
    attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0),
    last_error TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, producer_sequence)
);

CREATE INDEX idx_brelo_crdt_delta_outbox_claim ON brelo_crdt_delta_outbox(document_id, state, producer_sequence);

CREATE TABLE brelo_crdt_producer_cursors (
    document_id BLOB NOT NULL REFERENCES brelo_crdt_documents(document_id) ON DELETE CASCADE,
    producer_device_id BLOB NOT NULL CHECK (length(producer_device_id) = 16),
    producer_sequence INTEGER NOT NULL CHECK (producer_sequence >= 0),
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, producer_device_id)
);

CREATE TABLE brelo_crdt_remote_inbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    document_id BLOB NOT NULL REFERENCES brelo_crdt_documents(document_id) ON DELETE CASCADE,
    entry_key TEXT NOT NULL UNIQUE,
    producer_device_id BLOB NOT NULL CHECK (length(producer_device_id) = 16),
    source_journal_id INTEGER NOT NULL CHECK (source_journal_id > 0),
    envelope_json TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'applying', 'applied', 'quarantined')),
    attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0),
    last_error TEXT,
    received_at INTEGER NOT NULL,
    applied_at INTEGER
);

CREATE INDEX idx_brelo_crdt_remote_inbox_pending ON brelo_crdt_remote_inbox(document_id, state, id);
)SQL"},
    {12, "page chrome metadata", R"SQL(ALTER TABLE documents ADD COLUMN icon_json TEXT;

ALTER TABLE documents ADD COLUMN cover_json TEXT;
)SQL"},
    {13, "crdt convergence", R"SQL(ALTER TABLE brelo_crdt_remote_inbox ADD COLUMN convergence_transaction_json TEXT;
)SQL"},
    {14, "crdt snapshot manifests", R"SQL(CREATE TABLE brelo_crdt_snapshot_manifests (
    document_id BLOB NOT NULL PRIMARY KEY REFERENCES brelo_crdt_documents(document_id) ON DELETE CASCADE,
    generation INTEGER NOT NULL CHECK (generation > 0),
    covered_frontier_json TEXT NOT NULL,
    version_vector BLOB NOT NULL,
    snapshot_sha256 BLOB NOT NULL CHECK (length(snapshot_sha256) = 32),
    updated_at INTEGER NOT NULL
);
)SQL"},
    {15, "seed boundary", R"SQL(ALTER TABLE brelo_crdt_documents
    ADD COLUMN seeded_up_to_journal_id INTEGER NOT NULL DEFAULT 0 CHECK (seeded_up_to_journal_id >= 0);

UPDATE brelo_crdt_documents
SET seeded_up_to_journal_id = COALESCE(
    (SELECT MAX(outbox.journal_id) FROM sync_outbox AS outbox
     WHERE outbox.document_id = brelo_crdt_documents.document_id),
    0)
WHERE last_journal_id = 0 AND next_producer_sequence = 1;
)SQL"},
    {16, "gc plans", R"SQL(CREATE TABLE brelo_crdt_gc_plans (
    document_id BLOB NOT NULL REFERENCES brelo_crdt_documents(document_id) ON DELETE CASCADE,
    generation INTEGER NOT NULL CHECK (generation > 0),
    planned_at INTEGER NOT NULL,
    eligible_at INTEGER NOT NULL,
    covered_frontier_json TEXT NOT NULL,
    candidates_json TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'executing', 'executed', 'superseded')),
    executed_at INTEGER,
    audit TEXT,
    PRIMARY KEY (document_id, generation)
);

CREATE INDEX idx_brelo_crdt_gc_plans_ready ON brelo_crdt_gc_plans(document_id, state, eligible_at);
)SQL"},
    {17, "asset gc plans", R"SQL(CREATE TABLE brelo_asset_gc_plans (
    workspace_id BLOB NOT NULL,
    generation INTEGER NOT NULL CHECK (generation > 0),
    planned_at INTEGER NOT NULL,
    eligible_at INTEGER NOT NULL,
    candidates_json TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('pending', 'executing', 'executed', 'superseded')),
    executed_at INTEGER,
    audit TEXT,
    PRIMARY KEY (workspace_id, generation)
);

CREATE INDEX idx_asset_gc_plans_ready ON brelo_asset_gc_plans(workspace_id, state, eligible_at);
)SQL"},
    {18, "document metadata assets", R"SQL(CREATE TABLE document_assets (
    document_id BLOB NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    asset_id BLOB NOT NULL REFERENCES assets(id) ON DELETE RESTRICT,
    role TEXT NOT NULL CHECK (role IN ('page_cover', 'page_icon')),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, role)
);

CREATE INDEX idx_document_assets_asset ON document_assets(asset_id);
)SQL"},
    {19, "quick notes", R"SQL(CREATE TABLE brelo_quick_notes (
    id TEXT NOT NULL PRIMARY KEY,
    workspace_id TEXT NOT NULL,
    markdown TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE INDEX idx_brelo_quick_notes_workspace_created ON brelo_quick_notes(workspace_id, created_at DESC);
)SQL"},
    {20, "remove quick notes", R"SQL(DROP TABLE IF EXISTS brelo_quick_notes;
)SQL"},
};

}  // namespace brelo::tovrel_adapter::detail
