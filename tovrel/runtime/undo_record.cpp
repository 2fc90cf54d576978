// Recording into the undo history: structural steps (with the typing merge
// and out-of-line steps for large changes), text snapshots, and the trim that
// keeps the history inside its count and memory limits.
#include <algorithm>
#include <iterator>

#include "platform/base/saturating.h"
#include "platform/base/result.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/payload_install.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using O = core::TransactionOrigin;

namespace {

constexpr std::size_t kMaxUndoEntries = 100;
constexpr std::size_t kMaxSnapshotsPerBlock = 100;
constexpr std::size_t kMaxTextEvents = 1000;
constexpr std::uint64_t kTextHistoryBytes = 16777216;
constexpr std::uint64_t kSnapshotOverhead = 424;

std::uint64_t block_span(const core::EditOperation& op) {
  using E = core::EditOperation;
  if (const auto* o = std::get_if<E::InsertBlocks>(&op.value)) return o->blocks.size();
  if (const auto* o = std::get_if<E::DeleteBlockRange>(&op.value)) return o->range.end > o->range.start ? o->range.end - o->range.start : 0;
  if (const auto* o = std::get_if<E::MoveBlockRange>(&op.value)) return o->range.end > o->range.start ? o->range.end - o->range.start : 0;
  return 0;
}

void retire(UndoHistory& h, UndoEntry e) {
  if (e.kind != UndoEntry::Kind::Stored || !e.stored) return;
  for (const auto& r : h.retired_blobs) {
    if (r.snapshot_id == e.snapshot_id) return;
  }
  h.retired_blobs.push_back(RetiredUndoBlob{std::move(*e.stored), e.snapshot_id, e.block_count});
}

bool try_merge_typing(UndoHistory& h, const core::EditTransaction& t) {
  if (h.undo_entries.empty()) return false;
  UndoEntry& e = h.undo_entries.back();
  if (e.kind != UndoEntry::Kind::Inline || !e.transaction) return false;
  core::EditTransaction& et = *e.transaction;
  if (et.kind != core::TransactionKind::Typing) return false;
  const std::uint64_t gap = t.timestamp > et.timestamp ? t.timestamp - et.timestamp : 0;
  if (gap > h.typing_merge_window) return false;
  if (et.after_selection != t.before_selection) return false;
  if (et.ops->empty() || t.ops->empty()) return false;
  const auto* last = std::get_if<core::EditOperation::InsertText>(&et.ops->back().value);
  const auto* first = std::get_if<core::EditOperation::InsertText>(&t.ops->front().value);
  if (last == nullptr || first == nullptr || last->block_id != first->block_id ||
      first->offset != last->offset + last->text.size()) {
    return false;
  }
  // Forward operations go at the back: the first merge copies the list,
  // which is shared with the journal, into one of this entry's own; later
  // merges extend it in place as long as nobody else holds it (a copy of the
  // entry or a step being applied). Inverse operations belong in front of the
  // entry's: they are collected apart and folded in when the entry is sealed,
  // so a keystroke costs the same however long the run has grown.
  if (e.owns_operation_lists && et.ops.use_count() == 1) {
    auto& ops = const_cast<std::vector<core::EditOperation>&>(*et.ops);
    ops.insert(ops.end(), t.ops->begin(), t.ops->end());
  } else {
    auto ops = std::make_shared<std::vector<core::EditOperation>>();
    ops->reserve(et.ops->size() + t.ops->size());
    ops->insert(ops->end(), et.ops->begin(), et.ops->end());
    ops->insert(ops->end(), t.ops->begin(), t.ops->end());
    et.ops = std::move(ops);
    e.owns_operation_lists = true;
  }
  e.merged_inverse.insert(e.merged_inverse.end(), t.inverse_ops->rbegin(), t.inverse_ops->rend());
  et.timestamp = t.timestamp;
  et.after_selection = t.after_selection;
  et.after_anchor = t.after_anchor;
  for (BlockId b : t.affected_blocks) {
    if (std::find(et.affected_blocks.begin(), et.affected_blocks.end(), b) == et.affected_blocks.end()) {
      et.affected_blocks.push_back(b);
    }
  }
  return true;
}

bool remove_oldest_text_undo_event(std::vector<UndoEvent>& events,
                                   std::unordered_map<BlockId, std::vector<TextUndoSnapshot>>& map, bool only_block,
                                   BlockId block) {
  auto it = std::find_if(events.begin(), events.end(), [&](const UndoEvent& e) {
    return e.kind == UndoEvent::Kind::Text && (!only_block || e.block_id == block);
  });
  if (it == events.end()) return false;
  const BlockId b = it->block_id;
  events.erase(it);
  if (auto m = map.find(b); m != map.end()) {
    if (!m->second.empty()) m->second.erase(m->second.begin());
    if (m->second.empty()) map.erase(m);
  }
  return true;
}

std::size_t count_events(const std::vector<UndoEvent>& events, UndoEvent::Kind kind) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [&](const UndoEvent& e) { return e.kind == kind; }));
}

}  // namespace

void seal_typing_merge(UndoEntry& entry) {
  if (entry.merged_inverse.empty()) return;
  if (!entry.transaction) {
    entry.merged_inverse.clear();
    return;
  }
  const auto& older = *entry.transaction->inverse_ops;
  auto inverse = std::make_shared<std::vector<core::EditOperation>>();
  inverse->reserve(entry.merged_inverse.size() + older.size());
  std::move(entry.merged_inverse.rbegin(), entry.merged_inverse.rend(), std::back_inserter(*inverse));
  inverse->insert(inverse->end(), older.begin(), older.end());
  entry.transaction->inverse_ops = std::move(inverse);
  entry.merged_inverse.clear();
}

void clear_redo_side(UndoHistory& h) {
  h.text_redo.clear();
  h.redo_events.clear();
  while (!h.redo_entries.empty()) {
    UndoEntry e = std::move(h.redo_entries.front());
    h.redo_entries.pop_front();
    retire(h, std::move(e));
  }
}

bool record_structural_undo_step(DocumentRuntime& rt, const core::EditTransaction& t, core::TransactionOrigin origin) {
  const bool recordable = origin == O::User || origin == O::Ime || origin == O::Ai || origin == O::Plugin ||
                          origin == O::Host || origin == O::Import;
  if (!recordable || t.inverse_ops->empty()) return false;
  UndoHistory& h = RuntimeParts::history(rt).edit_undo();
  clear_redo_side(h);
  const bool merged = t.kind == core::TransactionKind::Typing && try_merge_typing(h, t);
  if (!merged) {
    // The previous newest entry can take no more keystrokes.
    if (!h.undo_entries.empty()) seal_typing_merge(h.undo_entries.back());
    std::uint64_t span = 0;
    for (const auto& op : *t.ops) span = std::max(span, block_span(op));
    UndoEntry e;
    e.transaction = t;
    if (span > h.inline_block_limit) {
      e.kind = UndoEntry::Kind::PendingSnapshot;
      e.snapshot_id = h.next_snapshot_id;
      e.block_count = span;
      h.next_snapshot_id = saturating_add<std::uint64_t>(h.next_snapshot_id, 1);
    }
    h.undo_entries.push_back(std::move(e));
  }
  while (h.undo_entries.size() > kMaxUndoEntries) {
    UndoEntry e = std::move(h.undo_entries.front());
    h.undo_entries.pop_front();
    retire(h, std::move(e));
  }
  h.undo_events.push_back(UndoEvent{UndoEvent::Kind::Structural, 0});
  rt.trim_undo_history();
  return true;
}

std::uint64_t DocumentRuntime::text_history_bytes() const {
  std::uint64_t total = 0;
  for (const auto* map : {&history_.undo().text_undo, &history_.undo().text_redo}) {
    for (const auto& [id, list] : *map) {
      for (const auto& s : list) {
        const std::uint64_t bytes = s.estimated_bytes != 0 ? s.estimated_bytes : estimated_payload_bytes(s.payload);
        total = saturating_add(total, saturating_add(bytes, kSnapshotOverhead));
      }
    }
  }
  return total;
}

void DocumentRuntime::trim_undo_history() {
  UndoHistory& h = history_.edit_undo();
  while (count_events(h.undo_events, UndoEvent::Kind::Text) > kMaxTextEvents) {
    if (!remove_oldest_text_undo_event(h.undo_events, h.text_undo, false, 0)) break;
  }
  while (count_events(h.undo_events, UndoEvent::Kind::Structural) > h.undo_entries.size()) {
    auto it = std::find_if(h.undo_events.begin(), h.undo_events.end(),
                           [](const UndoEvent& e) { return e.kind == UndoEvent::Kind::Structural; });
    h.undo_events.erase(it);
  }
  while (text_history_bytes() > kTextHistoryBytes) {
    std::size_t snapshots = 0;
    for (const auto* map : {&h.text_undo, &h.text_redo}) {
      for (const auto& [id, list] : *map) snapshots += list.size();
    }
    if (snapshots < 2) break;
    if (!remove_oldest_text_undo_event(h.undo_events, h.text_undo, false, 0) &&
        !remove_oldest_text_undo_event(h.redo_events, h.text_redo, false, 0)) {
      break;
    }
  }
}

std::expected<TextUndoSnapshot, RuntimeError> DocumentRuntime::capture_text_undo_snapshot(BlockId id) const {
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingPayload{id});
  TextUndoSnapshot s;
  s.block_id = id;
  s.kind = r->kind;
  s.payload = r->payload;
  if (s.kind.is(core::RichBlockKind::Variant::Table)) {
    if (auto it = data_.table_runtimes().find(id);
        it != data_.table_runtimes().end() && it->second && it->second->payload) {
      s.payload = *it->second->payload;
    }
  }
  s.estimated_bytes = estimated_payload_bytes(s.payload);
  s.content_version = r->content_version;
  if (selection_.editing_session() && selection_.focused_block() == id) {
    s.focused = true;
    s.surface = selection_.editing_session()->surface;
    s.range_start = selection_.editing_session()->range_start;
    s.range_end = selection_.editing_session()->range_end;
    s.backward = selection_.editing_session()->backward;
  }
  if (selection_.table_cell_focus() && selection_.table_cell_focus()->block_id == id)
    s.table_cell = selection_.table_cell_focus();
  if (selection_.document_selection() && selection_.document_selection()->focus.block_id == id)
    s.pending_selection = selection_.document_selection();
  s.scroll_anchor = layout_.scroll().anchor;
  s.scroll_y = layout_.scroll().global_y;
  return s;
}

namespace {
bool same_snapshot(const TextUndoSnapshot& a, const TextUndoSnapshot& b) {
  return a.block_id == b.block_id && a.content_version == b.content_version && a.kind == b.kind &&
         a.payload == b.payload && a.focused == b.focused && a.surface == b.surface &&
         a.table_cell == b.table_cell && a.range_start == b.range_start && a.range_end == b.range_end && a.backward == b.backward &&
         a.affinity == b.affinity && a.pending_selection == b.pending_selection && a.scroll_anchor == b.scroll_anchor && a.scroll_y == b.scroll_y;
}
}  // namespace

std::expected<void, RuntimeError> DocumentRuntime::record_text_undo_snapshot(BlockId id) {
  PLATFORM_TRY(TextUndoSnapshot snap, capture_text_undo_snapshot(id));
  UndoHistory& h = history_.edit_undo();
  auto& list = h.text_undo[id];
  if (!list.empty() && same_snapshot(list.back(), snap)) return {};
  list.push_back(std::move(snap));
  h.undo_events.push_back(UndoEvent{UndoEvent::Kind::Text, id});
  clear_redo_side(h);
  while (h.text_undo[id].size() > kMaxSnapshotsPerBlock) {
    if (!remove_oldest_text_undo_event(h.undo_events, h.text_undo, true, id)) break;
  }
  trim_undo_history();
  return {};
}

}  // namespace tovrel::runtime
