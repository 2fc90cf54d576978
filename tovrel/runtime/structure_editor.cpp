#include "tovrel/runtime/structure_editor.h"

#include <algorithm>
#include <cstdlib>

namespace tovrel::runtime {

namespace {

// Calls `f` with every column of `idx`.
template <typename F>
void for_each_column(StructureIndex& idx, F&& f) {
  f(idx.ids);
  f(idx.parents);
  f(idx.depths);
  f(idx.kind_tags);
  f(idx.flags);
  f(idx.layout_metas);
}

// Moves v[from, from + count) to start at `to` (counted after the removal).
// The shorter of the moved stretch and the gap it crosses goes through a
// buffer and the longer one shifts in one pass (a plain rotate swaps element
// by element, several times slower on long columns).
template <typename T>
void move_stretch(std::vector<T>& v, std::size_t from, std::size_t count, std::size_t to) {
  if (to == from || count == 0) return;
  const auto b = v.begin();
  const auto d = [](std::size_t k) { return static_cast<std::ptrdiff_t>(k); };
  // The two adjacent stretches that trade places: [lo, mid) and [mid, hi).
  const std::size_t lo = std::min(from, to), mid = to < from ? from : from + count, hi = std::max(from, to) + count;
  if (mid - lo <= hi - mid) {
    std::vector<T> tmp(std::make_move_iterator(b + d(lo)), std::make_move_iterator(b + d(mid)));
    std::move(b + d(mid), b + d(hi), b + d(lo));
    std::move(tmp.begin(), tmp.end(), b + d(hi - tmp.size()));
  } else {
    std::vector<T> tmp(std::make_move_iterator(b + d(mid)), std::make_move_iterator(b + d(hi)));
    std::move_backward(b + d(lo), b + d(mid), b + d(hi));
    std::move(tmp.begin(), tmp.end(), b + d(lo));
  }
}

}  // namespace

StructureEditor::StructureEditor(StructureIndex& index, Mode mode) : live_(&index), cur_(&index), mode_(mode) {
  if (mode_ == Mode::PrivateCopy) {
    copy_.emplace();
    copy_->ids = index.ids;
    copy_->parents = index.parents;
    copy_->depths = index.depths;
    copy_->kind_tags = index.kind_tags;
    copy_->flags = index.flags;
    copy_->layout_metas = index.layout_metas;
    copy_->document_id = index.document_id;
    copy_->structure_version = index.structure_version;
    cur_ = &*copy_;
  }
  len_at_sync_ = cur_->len();
}

StructureEditor::~StructureEditor() {
  if (!released_) rollback();
}

std::optional<std::size_t> StructureEditor::position_of(BlockId id) {
  StructureIndex& x = *cur_;
  if (mode_ == Mode::PrivateCopy) {
    for (std::size_t i = 0; i < x.ids.size(); ++i) {
      if (x.ids[i] == id) return i;
    }
    return std::nullopt;
  }
  auto it = x.positions.find(id);
  if (it == x.positions.end()) return std::nullopt;
  if (it->second < x.ids.size() && x.ids[it->second] == id) return it->second;
  sync_positions();
  return it->second;  // the node stays where it is; only its value moved
}

void StructureEditor::mark_dirty(std::size_t lo, std::size_t hi_after) {
  const std::size_t len = cur_->len();
  const std::size_t suffix = len - std::min(hi_after, len);
  if (!dirty_) {
    dirty_ = true;
    dirty_lo_ = lo;
    clean_suffix_ = suffix;
  } else {
    dirty_lo_ = std::min(dirty_lo_, lo);
    clean_suffix_ = std::min(clean_suffix_, suffix);
  }
  touched_lo_ = touched_lo_ ? std::min(*touched_lo_, lo) : lo;
}

void StructureEditor::note_successor(std::size_t p) {
  if (p < cur_->len()) check_.push_back(cur_->ids[p]);
}

void StructureEditor::sync_positions() {
  if (!dirty_ || mode_ == Mode::PrivateCopy) return;
  StructureIndex& x = *cur_;
  const std::size_t len = x.len();
  const std::size_t hi = len == len_at_sync_ ? len - std::min(clean_suffix_, len) : len;
  for (std::size_t i = dirty_lo_; i < hi; ++i) x.positions.find(x.ids[i])->second = i;
  dirty_ = false;
  len_at_sync_ = len;
}

void StructureEditor::insert(std::size_t p, std::span<const core::BlockIndexRecord> records) {
  if (mode_ == Mode::InPlace) {
    journal_.push_back(Inserted{p, records.size()});
    for (std::size_t k = 0; k < records.size(); ++k) cur_->positions.emplace(records[k].id, p + k);
  }
  raw_insert(p, records);
  if (mode_ == Mode::InPlace) mark_dirty(p, p + records.size());
  splices_.push_back({p, 0, records.size()});
  for (const auto& r : records) {
    check_.push_back(r.id);
    inserted_.push_back(r.id);
  }
  note_successor(p + records.size());
}

void StructureEditor::erase(std::size_t p, std::size_t count) {
  if (mode_ == Mode::InPlace) {
    Erased e{p, {}};
    e.records.reserve(count);
    for (std::size_t k = p; k < p + count; ++k) {
      e.records.push_back(record(k));
      cur_->positions.erase(cur_->ids[k]);
    }
    journal_.push_back(std::move(e));
  }
  raw_erase(p, count);
  if (mode_ == Mode::InPlace) mark_dirty(p, p);
  splices_.push_back({p, count, 0});
  note_successor(p);
}

void StructureEditor::move(std::size_t from, std::size_t count, std::size_t to) {
  if (count == 0 || from == to) return;
  note_successor(from + count);
  if (mode_ == Mode::InPlace) journal_.push_back(Moved{from, count, to});
  raw_move(from, count, to);
  if (mode_ == Mode::InPlace) mark_dirty(std::min(from, to), std::max(from, to) + count);
  splices_.push_back({from, count, 0});
  splices_.push_back({to, 0, count});
  check_.push_back(cur_->ids[to]);
  note_successor(to + count);
}

void StructureEditor::assign(std::size_t p, const core::BlockIndexRecord& r) {
  assign_within_splice(p, r);
  splices_.push_back({p, 1, 1});
  note_successor(p + 1);
}

void StructureEditor::assign_within_splice(std::size_t p, const core::BlockIndexRecord& r) {
  // Overwrites keep the id: the map stays as it is.
  if (cur_->ids[p] != r.id) std::abort();
  if (mode_ == Mode::InPlace) journal_.push_back(Assigned{p, record(p)});
  raw_assign(p, r);
  check_.push_back(r.id);
}

void StructureEditor::raw_insert(std::size_t p, std::span<const core::BlockIndexRecord> records) {
  const std::size_t n = records.size();
  const auto at = static_cast<std::ptrdiff_t>(p);
  for_each_column(*cur_, [&](auto& col) { col.insert(col.begin() + at, n, {}); });
  for (std::size_t k = 0; k < n; ++k) cur_->set_record(p + k, records[k]);
}

void StructureEditor::raw_erase(std::size_t p, std::size_t count) {
  const auto a = static_cast<std::ptrdiff_t>(p), b = static_cast<std::ptrdiff_t>(p + count);
  for_each_column(*cur_, [&](auto& col) { col.erase(col.begin() + a, col.begin() + b); });
}

void StructureEditor::raw_move(std::size_t from, std::size_t count, std::size_t to) {
  for_each_column(*cur_, [&](auto& col) { move_stretch(col, from, count, to); });
}

void StructureEditor::raw_assign(std::size_t p, const core::BlockIndexRecord& r) { cur_->set_record(p, r); }

void StructureEditor::rollback() {
  if (mode_ == Mode::InPlace && !journal_.empty()) {
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
      if (auto* e = std::get_if<Inserted>(&*it)) {
        raw_erase(e->p, e->count);
      } else if (auto* e = std::get_if<Erased>(&*it)) {
        raw_insert(e->p, e->records);
      } else if (auto* e = std::get_if<Moved>(&*it)) {
        raw_move(e->to, e->count, e->from);
      } else {
        const auto& a = std::get<Assigned>(*it);
        raw_assign(a.p, a.old);
      }
    }
    // Membership: drop what came in, then refill every position an edit could
    // have shifted (positions below the lowest edit never moved).
    StructureIndex& x = *cur_;
    for (BlockId id : inserted_) x.positions.erase(id);
    if (touched_lo_) {
      for (std::size_t i = *touched_lo_; i < x.len(); ++i) x.positions.insert_or_assign(x.ids[i], i);
    }
  }
  if (mode_ == Mode::PrivateCopy) {
    copy_.reset();
    cur_ = live_;
  }
  journal_.clear();
  splices_.clear();
  check_.clear();
  inserted_.clear();
  dirty_ = false;
  touched_lo_.reset();
  len_at_sync_ = cur_->len();
  released_ = true;
}

}  // namespace tovrel::runtime
