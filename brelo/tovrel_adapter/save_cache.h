// brelo/tovrel_adapter/save_cache.h — what the last committed save of each document wrote.
//
// A keystroke changes one payload and perhaps one block's height; rewriting
// every block row, layout row and the whole index snapshot for it would cost
// far more than the edit. The structure save therefore remembers, per document,
// the block list and identity it last committed, and on the next save writes
// only the rows whose values differ. The stored rows end up exactly as a full
// rewrite would leave them (apart from the time stamps of untouched rows).
//
// The cache lives in the file's WriterMutex and is read and written only by the
// holder of the writer lock; any failed or unusual save drops the document's
// entry, so the next save is a full one.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "brelo/tovrel_adapter/layout_key.h"
#include "tovrel/core/block_records.h"

namespace brelo::tovrel_adapter {

struct SavedDocumentState {
  std::uint64_t structure_version = 0;
  std::optional<LayoutKey> layout_key;
  std::vector<tovrel::core::BlockIndexRecord> records;
  // Index of each record's id in `records`.
  std::unordered_map<std::uint64_t, std::size_t> position;
};

struct SaveCache {
  std::unordered_map<std::uint64_t, SavedDocumentState> documents;
  // Per document, the journal id up to which a prune has already examined
  // every row: the rows it kept have outbox rows, which this store never
  // removes, so the next prune of the document starts above it.
  std::unordered_map<std::uint64_t, std::uint64_t> pruned_through;
};

}  // namespace brelo::tovrel_adapter
