// Undo and redo: the newest event decides whether a text snapshot or a
// structural step is taken. A step moves to the other side only once it has
// been applied; a refusal leaves it (and its event) where it was, so the same
// command can be retried, and an applied step is reported applied even when
// restoring the selection afterwards fails.
#include <algorithm>

#include "platform/base/result.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"
#include "tovrel/runtime/local_transactions.h"

namespace tovrel::runtime {

namespace {

using Snapshots = std::unordered_map<BlockId, std::vector<TextUndoSnapshot>>;

// Puts a snapshot's text state back: the payload through a transaction (so the
// change is versioned and journaled), then caret and scroll.
std::expected<void, RuntimeError> restore_text_snapshot(DocumentRuntime& rt, const TextUndoSnapshot& s,
                                                       core::TransactionOrigin origin) {
  const ResidentPayload* r = rt.resident(s.block_id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingPayload{s.block_id});
  if (!(r->kind == s.kind) || !(r->payload == s.payload)) {
    core::block_op::ReplacePayload op{s.block_id, r->kind, r->payload, s.kind, s.payload};
    core::block_op::ReplacePayload inv{s.block_id, s.kind, s.payload, r->kind, r->payload};
    const std::uint64_t id = rt.take_transaction_id();
    auto t = transaction_from_operations(id, core::TransactionKind::Typing, id, {core::BlockEditOperation{op}},
                                         {core::BlockEditOperation{inv}});
    t.origin = origin;
    if (auto ok = rt.apply_transaction(t, origin); !ok) return std::unexpected(runtime_error::Transaction{std::move(ok.error())});
  }
  if (s.focused && rt.selection().focused_block() == s.block_id) {
    rt.selection().restore_session_range(s.surface, s.range_start, s.range_end, s.backward);
  }
  if (s.pending_selection) rt.selection().set_document_selection(s.pending_selection);
  if (s.scroll_anchor || rt.layout().scroll().global_y != s.scroll_y) {
    PLATFORM_TRY_VOID(rt.apply_scroll_anchor(s.scroll_anchor, s.scroll_y));
  }
  return {};
}

std::expected<HistoryStepResult, RuntimeError> text_step(DocumentRuntime& rt, BlockId b, Snapshots& from, Snapshots& to,
                                                        std::vector<UndoEvent>& from_events,
                                                        std::vector<UndoEvent>& to_events,
                                                        core::TransactionOrigin origin) {
  auto it = from.find(b);
  if (it == from.end() || it->second.empty()) return HistoryStepResult{};  // the event is simply consumed
  const UndoEvent event{UndoEvent::Kind::Text, b};
  auto current = rt.capture_text_undo_snapshot(b);
  if (!current) {
    from_events.push_back(event);
    return std::unexpected(current.error());
  }
  const TextUndoSnapshot target = it->second.back();
  if (auto ok = restore_text_snapshot(rt, target, origin); !ok) {
    from_events.push_back(event);
    return std::unexpected(ok.error());
  }
  // Maps may have been reshaped by the restore's own bookkeeping: look again.
  if (auto again = from.find(b); again != from.end() && !again->second.empty()) {
    again->second.pop_back();
    if (again->second.empty()) from.erase(again);
  }
  to[b].push_back(std::move(*current));
  to_events.push_back(event);
  rt.trim_undo_history();
  return HistoryStepResult{true, std::nullopt};
}

std::expected<void, RuntimeError> apply_history_selection(DocumentRuntime& rt, const core::EditTransaction& t,
                                                         bool after) {
  const auto& sel = after ? t.after_selection : t.before_selection;
  const auto& blocks = after ? t.after_selected_blocks : t.before_selected_blocks;
  const auto& anchor = after ? t.after_anchor : t.before_anchor;
  if (sel) {
    for (BlockId b : {sel->anchor.block_id, sel->focus.block_id}) {
      if (!rt.resident(b)) return std::unexpected(runtime_error::MissingPayload{b});
    }
    rt.selection().set_document_selection(sel);
  }
  rt.selection().set_selected_blocks(std::set<BlockId>(blocks.begin(), blocks.end()));
  if (anchor) PLATFORM_TRY_VOID(rt.apply_scroll_anchor(anchor, rt.layout().scroll().global_y));
  return {};
}

std::expected<HistoryStepResult, RuntimeError> structural_step(DocumentRuntime& rt, bool is_undo) {
  UndoHistory& h = RuntimeParts::history(rt).edit_undo();
  auto& from = is_undo ? h.undo_entries : h.redo_entries;
  auto& to = is_undo ? h.redo_entries : h.undo_entries;
  auto& from_events = is_undo ? h.undo_events : h.redo_events;
  auto& to_events = is_undo ? h.redo_events : h.undo_events;
  const UndoEvent event{UndoEvent::Kind::Structural, 0};
  if (from.empty()) return HistoryStepResult{};
  UndoEntry& e = from.back();
  if (!e.transaction) {
    from_events.push_back(event);
    return std::unexpected(runtime_error::ExternalHistoryNeedsHydration{is_undo});
  }
  // The step is applied as a transaction of its own: a fresh id (the store
  // keys journal records by id) and none of the original's preconditions,
  // which described the document before the step, not the one it undoes.
  seal_typing_merge(e);
  core::EditTransaction t = *e.transaction;
  if (is_undo) std::swap(t.ops, t.inverse_ops);
  t.preconditions.clear();
  t.id = rt.take_transaction_id();
  const auto origin = is_undo ? core::TransactionOrigin::Undo : core::TransactionOrigin::Redo;
  if (auto ok = rt.apply_transaction(t, origin); !ok) {
    from_events.push_back(event);
    return std::unexpected(runtime_error::Transaction{std::move(ok.error())});
  }
  UndoEntry moved = std::move(e);
  from.pop_back();
  to.push_back(std::move(moved));
  to_events.push_back(event);
  HistoryStepResult out{true, std::nullopt};
  if (auto ok = apply_history_selection(rt, *to.back().transaction, !is_undo); !ok) out.restore_error = std::move(ok.error());
  return out;
}

std::expected<HistoryStepResult, RuntimeError> history_step(DocumentRuntime& rt, bool is_undo) {
  rt.selection().clear_typing_marks();
  UndoHistory& h = RuntimeParts::history(rt).edit_undo();
  auto& events = is_undo ? h.undo_events : h.redo_events;
  if (events.empty()) return HistoryStepResult{};
  const UndoEvent e = events.back();
  events.pop_back();
  if (e.kind == UndoEvent::Kind::Text) {
    return is_undo ? text_step(rt, e.block_id, h.text_undo, h.text_redo, h.undo_events, h.redo_events,
                               core::TransactionOrigin::Undo)
                   : text_step(rt, e.block_id, h.text_redo, h.text_undo, h.redo_events, h.undo_events,
                               core::TransactionOrigin::Redo);
  }
  return structural_step(rt, is_undo);
}

template <class F>
UndoEntry* find_entry(UndoHistory& h, F&& match) {
  for (auto* q : {&h.undo_entries, &h.redo_entries}) {
    for (auto& e : *q) {
      if (match(e)) return &e;
    }
  }
  return nullptr;
}

}  // namespace

std::expected<HistoryStepResult, RuntimeError> DocumentRuntime::undo() { return history_step(*this, true); }
std::expected<HistoryStepResult, RuntimeError> DocumentRuntime::redo() { return history_step(*this, false); }

std::optional<UndoEntry> DocumentRuntime::take_pending_undo_snapshot() {
  UndoEntry* e =
      find_entry(history_.edit_undo(), [](const UndoEntry& x) { return x.kind == UndoEntry::Kind::PendingSnapshot; });
  if (e == nullptr) return std::nullopt;
  seal_typing_merge(*e);
  UndoEntry out = *e;
  e->kind = UndoEntry::Kind::SnapshotInFlight;
  e->transaction.reset();
  return out;
}

void DocumentRuntime::mark_undo_snapshot_stored(std::uint64_t snapshot_id, std::uint64_t block_count, UndoBlobRef ref) {
  UndoEntry* e = find_entry(history_.edit_undo(), [&](const UndoEntry& x) {
    return x.kind == UndoEntry::Kind::SnapshotInFlight && x.snapshot_id == snapshot_id && x.block_count == block_count;
  });
  if (e != nullptr) {
    e->kind = UndoEntry::Kind::Stored;
    e->stored = std::move(ref);
    return;
  }
  for (const auto& r : history_.undo().retired_blobs) {
    if (r.snapshot_id == snapshot_id) return;
  }
  history_.edit_undo().retired_blobs.push_back(RetiredUndoBlob{std::move(ref), snapshot_id, block_count});
}

void DocumentRuntime::hydrate_undo_snapshot(std::uint64_t snapshot_id, std::uint64_t block_count,
                                            core::EditTransaction transaction) {
  UndoEntry* e = find_entry(history_.edit_undo(), [&](const UndoEntry& x) {
    return x.kind == UndoEntry::Kind::SnapshotInFlight && x.snapshot_id == snapshot_id && x.block_count == block_count;
  });
  if (e == nullptr) return;
  e->kind = UndoEntry::Kind::PendingSnapshot;
  e->transaction = std::move(transaction);
  e->owns_operation_lists = false;
  e->merged_inverse.clear();
}

std::expected<void, RuntimeError> DocumentRuntime::install_loaded_undo_blob(std::uint64_t snapshot_id,
                                                                           core::EditTransaction transaction) {
  UndoEntry* e = find_entry(history_.edit_undo(), [&](const UndoEntry& x) {
    return x.kind == UndoEntry::Kind::Stored && x.snapshot_id == snapshot_id;
  });
  if (e == nullptr) return std::unexpected(runtime_error::UndoReferenceChanged{});
  e->kind = UndoEntry::Kind::PendingSnapshot;
  e->stored.reset();
  e->transaction = std::move(transaction);
  e->owns_operation_lists = false;
  e->merged_inverse.clear();
  return {};
}

}  // namespace tovrel::runtime
