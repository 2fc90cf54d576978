// tovrel/runtime/structure_editor.h — editing a structure index in place, undoably.
//
// A structural transaction edits the runtime's own structure columns instead
// of copying the whole structure: every change is journaled (removed records,
// old field values) so a refused transaction is rolled back exactly, and is
// described as StructureSplices for the derived indexes. The id → position
// map is kept exact in membership (inserted ids added, removed ids dropped)
// but positions are brought up to date lazily: a lookup verifies the stored
// position against the ids column and refreshes only the stretch that moved.
//
// When an edit may put the same id into the structure twice, the editor works
// on a private copy instead, where lookups scan for the first record with an
// id (the map cannot hold two positions); the caller installs that copy whole.
//
//   StructureEditor e(rt.structure_index, StructureEditor::Mode::InPlace);
//   e.insert(3, records);            // splice {3, 0, n}
//   e.erase(7, 1);                   // splice {7, 1, 0}
//   e.release();                     // keep; otherwise the destructor rolls back
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/structure_index.h"
#include "tovrel/runtime/structure_splice.h"

namespace tovrel::runtime {

class StructureEditor {
 public:
  enum class Mode { InPlace, PrivateCopy };
  StructureEditor(StructureIndex& index, Mode mode);
  ~StructureEditor();
  StructureEditor(const StructureEditor&) = delete;
  StructureEditor& operator=(const StructureEditor&) = delete;

  bool in_place() const { return mode_ == Mode::InPlace; }
  // The columns as edited so far (the runtime's own index when in place).
  const StructureIndex& index() const { return *cur_; }
  std::size_t size() const { return cur_->len(); }
  core::BlockIndexRecord record(std::size_t p) const { return cur_->record(p); }

  // The first record with this id.
  std::optional<std::size_t> position_of(BlockId id);
  bool contains(BlockId id) { return position_of(id).has_value(); }

  // Splices: `records` go in at `p`; `count` records at `p` go out; `count`
  // records at `from` move so that they start at `to` counted after their
  // removal; the record at `p` is overwritten (same id).
  void insert(std::size_t p, std::span<const core::BlockIndexRecord> records);
  void erase(std::size_t p, std::size_t count);
  void move(std::size_t from, std::size_t count, std::size_t to);
  void assign(std::size_t p, const core::BlockIndexRecord& r);
  // Overwrites records inside a stretch an earlier splice already reported.
  void assign_within_splice(std::size_t p, const core::BlockIndexRecord& r);

  const std::vector<StructureSplice>& splices() const { return splices_; }
  // Ids whose records were inserted or edited, and ids of records whose
  // predecessor changed: the only records whose parent/depth check can
  // differ from the structure's state before the edits.
  const std::vector<BlockId>& ids_to_check() const { return check_; }
  // Ids inserted by the edits (their layout metadata must name them).
  const std::vector<BlockId>& inserted_ids() const { return inserted_; }

  // Makes every position in the map exact.
  void sync_positions();
  // Undoes every edit (columns and map) and forgets the journal.
  void rollback();
  // Keeps the edits: the destructor no longer rolls back.
  void release() { released_ = true; }

 private:
  struct Inserted { std::size_t p, count; };
  struct Erased { std::size_t p; std::vector<core::BlockIndexRecord> records; };
  struct Moved { std::size_t from, count, to; };
  struct Assigned { std::size_t p; core::BlockIndexRecord old; };
  using Entry = std::variant<Inserted, Erased, Moved, Assigned>;

  void raw_insert(std::size_t p, std::span<const core::BlockIndexRecord> records);
  void raw_erase(std::size_t p, std::size_t count);
  void raw_move(std::size_t from, std::size_t count, std::size_t to);
  void raw_assign(std::size_t p, const core::BlockIndexRecord& r);
  // Positions [lo, end - clean suffix) may be stale after an edit of [lo, hi).
  void mark_dirty(std::size_t lo, std::size_t hi_after);
  void note_successor(std::size_t p);

  StructureIndex* live_;
  StructureIndex* cur_;
  std::optional<StructureIndex> copy_;
  Mode mode_;
  bool released_ = false;
  std::vector<Entry> journal_;
  std::vector<StructureSplice> splices_;
  std::vector<BlockId> check_;
  std::vector<BlockId> inserted_;
  // Map staleness since the last sync.
  bool dirty_ = false;
  std::size_t dirty_lo_ = 0, clean_suffix_ = 0, len_at_sync_ = 0;
  // Lowest position any edit touched (rollback refreshes the map from there).
  std::optional<std::size_t> touched_lo_;
};

}  // namespace tovrel::runtime
