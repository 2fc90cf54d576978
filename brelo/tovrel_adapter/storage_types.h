// brelo/tovrel_adapter/storage_types.h — the records that cross the storage port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brelo/tovrel_adapter/layout_key.h"
#include "brelo/tovrel_adapter/storage_error.h"
#include "tovrel/core/block_attrs.h"
#include "tovrel/core/block_records.h"
#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/repository_records.h"
#include "tovrel/core/versioned_envelope.h"

namespace brelo::tovrel_adapter {

using tovrel::core::BlockIndexRecord;
using tovrel::core::BlockPayloadRecord;
using tovrel::core::EditTransaction;
using tovrel::core::StoredBlockAttrs;
using tovrel::core::VersionedEnvelope;

struct DocumentLoadRequest {
  std::uint64_t document_id = 0;
  std::size_t initial_window_blocks = 0;
  std::uint64_t visible_index_version = 0;
  LayoutKey layout_key;
  std::uint64_t page_policy_version = 0;
};

// A document's metadata row; the repository snapshot carries the same record.
using StoredDocumentMetadata = tovrel::core::RepositoryDocumentMetadata;

struct LoadedDocument {
  StoredDocumentMetadata metadata;
  std::vector<BlockIndexRecord> records;
  std::vector<std::pair<std::uint64_t, StoredBlockAttrs>> block_attrs;
  std::vector<BlockPayloadRecord> payloads;
  std::optional<StoredPageLayout> page_layout;
  std::size_t initial_window = 0;
  std::size_t layout_hits = 0;
  bool from_snapshot = false;
  // 1 + the highest transaction id stored for the document (journal or
  // materialised log), 1 when none: where the runtime's transaction ids
  // continue, so a reopened document never reuses an id the journal holds.
  std::uint64_t next_transaction_id = 1;
};

struct LoadProgress {
  std::uint64_t step = 0;
  std::uint64_t total_steps = 7;
  std::uint8_t stage = 0;
};

class LoadProgressObserver {
 public:
  virtual ~LoadProgressObserver() = default;
  virtual void on_load_started() {}
  virtual void on_load_progress(const LoadProgress& progress) = 0;
};

struct PayloadLoad {
  std::vector<BlockPayloadRecord> found;
  std::vector<std::uint64_t> missing;
};

struct DocumentSaveRequest {
  std::uint64_t document_id = 0;
  std::uint64_t structure_version = 0;
  std::optional<LayoutKey> layout_key;
  std::vector<BlockIndexRecord> records;
  std::vector<std::pair<std::uint64_t, StoredBlockAttrs>> block_attrs;
  std::vector<BlockPayloadRecord> payloads;
  std::vector<EditTransaction> transactions;
  std::optional<std::string> icon_json;
  std::optional<std::string> cover_json;
  std::optional<StoredPageLayout> page_layout;
};

struct DocumentSaveOutcome {
  bool structure_written = false;
  std::uint64_t structure_version = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> payload_versions;
};

struct JournalAppendOutcome {
  std::optional<std::int64_t> last_journal_id;
  std::uint64_t appended = 0;
};

struct PendingJournalEntry {
  std::uint64_t journal_id = 0;
  std::uint64_t transaction_id = 0;
  VersionedEnvelope envelope;
  friend bool operator==(const PendingJournalEntry&, const PendingJournalEntry&) = default;
};

struct UndoBlobHandle {
  std::string storage_key;
  std::string checksum;
  std::uint64_t snapshot_id = 0;
  std::uint64_t encoded_len = 0;
  std::uint64_t block_count = 0;
  friend bool operator==(const UndoBlobHandle&, const UndoBlobHandle&) = default;
};

struct StoredMaterializedCheckpoint {
  std::string format = "tovrel-materialized-checkpoint";
  std::uint32_t version = 1;
  std::uint64_t journal_sequence = 0;
  StoredDocumentMetadata metadata;
  std::vector<BlockIndexRecord> records;
  std::vector<std::pair<std::uint64_t, tovrel::core::BlockAttrs>> block_attrs;
  std::vector<BlockPayloadRecord> payloads;
  friend bool operator==(const StoredMaterializedCheckpoint&, const StoredMaterializedCheckpoint&) = default;
};

struct CheckpointRecovery {
  StoredMaterializedCheckpoint checkpoint;
  std::int64_t materialized_checksum = 0;
  std::vector<PendingJournalEntry> journal_tail;
};

struct StorageCapabilities {
  bool first = true;
  bool journal = true;
};

}  // namespace brelo::tovrel_adapter
