// DocumentRuntime::apply_transaction: preconditions, staging and validation
// may refuse; installation, content commit, repair, history, revision and
// journal follow. Structural operations edit the structure index in place
// under a journal, so a refusal (including a failed update of the derived
// indexes) rolls the structure back exactly and a transaction costs what it
// changes, not the size of the document.
#include <algorithm>
#include <unordered_set>

#include "platform/base/format.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"
#include "tovrel/runtime/layout_trace.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using core::TransactionPrecondition;

namespace {

std::optional<std::string> check_precondition(const DocumentRuntime& rt, const TransactionPrecondition& p) {
  using K = TransactionPrecondition::Kind;
  switch (p.kind) {
    case K::DocumentRevision:
      if (rt.data().revision() != p.value)
        return fmt::format("document revision is {}, expected {}", rt.data().revision(), p.value);
      return std::nullopt;
    case K::StructureVersion: {
      const auto v = rt.structure().index().structure_version;
      if (v != p.value) return fmt::format("structure version is {}, expected {}", v, p.value);
      return std::nullopt;
    }
    case K::BlockContentVersion: {
      const ResidentPayload* r = rt.resident(p.value);
      if (r != nullptr && r->content_version == p.version) return std::nullopt;
      const std::string current = r ? fmt::format("Some({})", r->content_version) : std::string("None");
      return fmt::format("block {} content version is {}, expected {}", p.value, current, p.version);
    }
    case K::BlockExists:
      if (!rt.structure().index().position_of(p.value)) return fmt::format("block {} does not exist", p.value);
      return std::nullopt;
    case K::BlockAbsent:
      if (rt.structure().index().position_of(p.value)) return fmt::format("block {} already exists", p.value);
      return std::nullopt;
  }
  return std::nullopt;
}

std::string structure_index_error_text(const StructureIndexError& e) {
  if (e.kind == StructureIndexError::Kind::DuplicateBlockId) {
    return fmt::format("duplicate block id in document index: {}", e.record_id);
  }
  return fmt::format("block index record {} has layout meta for block {}", e.record_id, e.meta_block_id);
}

bool is_default_attrs(const core::BlockAttrs& a) { return a == core::BlockAttrs{}; }

}  // namespace

namespace {

// What a refused derived-index update must not lose: the derived indexes are
// rebuilt from the restored structure, the viewport state is put back.
struct ViewportKeep {
  ScrollState scroll_state;
  std::uint64_t window_start = 0, window_len = 0;
  explicit ViewportKeep(const DocumentRuntime& rt)
      : scroll_state(rt.layout().scroll()),
        window_start(rt.payloads().residency().window_start),
        window_len(rt.payloads().residency().window_len) {}
  void restore(DocumentRuntime& rt) const {
    (void)rt.rebuild_derived_indexes();  // the structure it derives from was installed before
    rt.layout().set_scroll(scroll_state);
    RuntimeParts::payloads(rt).set_window(window_start, window_len);
  }
};

void trace_structure_rebuild(const StructureIndex& idx) {
  if (!layout_trace_on()) return;
  layout_trace_print("structure.rebuild", fmt::format("sv={} blocks={}", idx.structure_version, idx.len()));
}

void finish_structure_install(DocumentRuntime& rt) {
  RuntimeParts::payloads(rt).set_window(0, rt.structure().visible().count());
  rt.selection().clear_selected_blocks();
}

// The message of the first fault in document order, as the full walk and the
// index build name it; none when the structure is well-formed after all.
std::optional<std::string> first_structure_fault(const StructureIndex& idx) {
  if (auto ok = validate_structure(idx); !ok) return std::move(ok.error());
  for (std::size_t i = 0; i < idx.len(); ++i) {
    if (idx.layout_metas[i].block_id != idx.ids[i]) {
      return structure_index_error_text(
          {StructureIndexError::Kind::LayoutMetaBlockIdMismatch, idx.ids[i], idx.layout_metas[i].block_id});
    }
  }
  return std::nullopt;
}

// The edited structure already is the runtime's: check what changed, then
// bring the derived indexes along. A refusal leaves the editor to roll back.
// Refusals are text: they become the message of `InvalidStructure`.
std::expected<void, std::string> install_in_place(DocumentRuntime& rt, StructureEditor& e) {
  StructureIndex& idx = RuntimeParts::structure(rt).edit_index();
  e.sync_positions();
  const bool verified = idx.tree_verified;
  bool valid = false;
  if (verified) {
    valid = edits_keep_structure_valid(e);
  } else {
    // Parents and depths of the stored structure were never walked.
    valid = validate_structure(idx, false).has_value();
    for (BlockId id : e.inserted_ids()) {
      auto p = e.position_of(id);
      valid = valid && (!p || idx.layout_metas[*p].block_id == id);
    }
  }
  if (!valid) {
    if (auto fault = first_structure_fault(idx)) return std::unexpected(std::move(*fault));
  }
  const ViewportKeep keep(rt);
  const std::uint64_t version = idx.structure_version;
  idx.structure_version = saturating_add<std::uint64_t>(version, 1);
  idx.tree_verified = true;
  trace_structure_rebuild(idx);
  if (auto ok = rt.update_derived_indexes(e.splices()); !ok) {
    e.rollback();
    idx.structure_version = version;
    idx.tree_verified = verified;
    keep.restore(rt);
    return std::unexpected(display(ok.error()));
  }
  e.release();
  finish_structure_install(rt);
  return {};
}

// A transaction that may have put one id in twice edited a private copy:
// validate it whole, build its index and rebuild everything derived.
std::expected<void, std::string> install_copy(DocumentRuntime& rt, const StructureEditor& e) {
  const auto records = e.index().index_records();
  auto links = validate_structure(records, false);
  StructureIndex& idx = RuntimeParts::structure(rt).edit_index();
  auto built = links ? rebuild_structure_index(idx, rt.data().document_id(), records,
                                               saturating_add<std::uint64_t>(idx.structure_version, 1))
                     : std::unexpected(StructureIndexError{});
  if (!links || !built) {
    if (auto ok = validate_structure(records); !ok) return std::unexpected(std::move(ok.error()));
    return std::unexpected(structure_index_error_text(built.error()));
  }
  const ViewportKeep keep(rt);
  StructureIndex previous = std::move(idx);
  idx = std::move(*built);
  idx.tree_verified = true;
  trace_structure_rebuild(idx);
  if (auto ok = rt.rebuild_derived_indexes(); !ok) {
    idx = std::move(previous);
    restore_positions(idx);  // the new index took over the map
    keep.restore(rt);
    return std::unexpected(display(ok.error()));
  }
  finish_structure_install(rt);
  return {};
}

// An insertion carrying one id twice: the id map cannot say which is first.
bool may_repeat_an_id(const std::vector<core::EditOperation>& ops) {
  for (const auto& op : ops) {
    const auto* o = std::get_if<core::EditOperation::InsertBlocks>(&op.value);
    if (o == nullptr || o->blocks.size() < 2) continue;
    std::unordered_set<BlockId> ids;
    ids.reserve(o->blocks.size());
    for (const auto& b : o->blocks) {
      if (!ids.insert(b.id).second) return true;
    }
  }
  return false;
}

void remove_resident_block(PayloadResidency& res, BlockId id) {
  res.in_flight_ids.erase(id);
  res.in_flight.erase(id);
  res.clear_missing(id);
  res.loaded_versions.erase(id);
  res.forget_pending(id);
  res.remove_resident(id);
}

void commit_staged_content(DocumentRuntime& rt, TransactionStaging& s) {
  DocumentData& data = RuntimeParts::data(rt);
  PayloadResidency& residency = RuntimeParts::payloads(rt).edit_residency();
  for (BlockId id : s.touched) {
    if (s.deleted.contains(id)) continue;
    auto it = s.blocks.find(id);
    if (it == s.blocks.end()) continue;
    StagedBlock block = std::move(it->second);
    s.blocks.erase(it);
    block.content_version = saturating_add<std::uint64_t>(block.content_version, 1);
    if (block.kind.is(core::RichBlockKind::Variant::Table)) {
      block = rt.rebuild_table_runtime(std::move(block));
    } else {
      data.drop_table(id);
      if (!s.inserted.contains(id)) data.update_text_model(block);
    }
    const std::uint64_t version = block.content_version;
    const std::uint64_t bytes = resident_block_estimated_bytes(block);
    residency.record_resident(std::make_shared<const ResidentPayload>(std::move(block)), bytes);
    if (rt.selection().editing_session() && rt.selection().focused_block() == id) {
      rt.selection().set_focused_content_version(version);
    }
  }
  // Blocks whose owned records changed (collection rows, comments, assets)
  // without their payload being staged still get a new content version.
  for (BlockId id : s.content_changed) {
    if (s.touched.contains(id) || s.deleted.contains(id)) continue;
    const ResidentPayload* r = rt.resident(id);
    if (r == nullptr) continue;
    ResidentPayload next = *r;
    next.content_version = saturating_add<std::uint64_t>(next.content_version, 1);
    const std::uint64_t bytes = resident_block_estimated_bytes(next);
    residency.record_resident(std::make_shared<const ResidentPayload>(std::move(next)), bytes);
  }
  for (BlockId id : s.deleted) {
    remove_resident_block(residency, id);
    data.forget_block(id);
  }
  for (auto& [id, attrs] : s.attrs) {
    // A block deleted by the same transaction keeps nothing behind.
    if (s.deleted.contains(id)) continue;
    if (is_default_attrs(attrs)) {
      data.set_block_attrs(id, std::nullopt);
    } else {
      data.set_block_attrs(id, core::StoredBlockAttrs(std::move(attrs)));
    }
  }
  for (auto& [cid, list] : s.collection_records) data.set_collection_records(cid, std::move(list));
  for (auto& [tid, thread] : s.comment_threads) data.set_comment_thread(tid, std::move(thread));
  for (auto& [aid, asset] : s.assets) data.set_asset(aid, std::move(asset));
  for (auto& [bid, set] : s.block_assets) {
    if (s.deleted.contains(bid)) continue;
    data.set_block_assets(bid, std::move(set));
  }
}

// Restores the table-cell focus at (row, column) when the cell has text.
void restore_table_cell_focus(DocumentRuntime& rt, BlockId block, std::uint64_t row, std::uint64_t column,
                              std::uint64_t offset) {
  auto it = rt.data().table_runtimes().find(block);
  std::optional<std::string> text;
  if (it != rt.data().table_runtimes().end() && it->second && it->second->payload) {
    text = core::TablePayload::cell_plain_text(it->second->payload->rows, row, column);
  }
  if (!text) {
    rt.selection().set_table_cell_focus(std::nullopt);
    return;
  }
  const auto snapped = core::grapheme_snap_range(*text, offset, offset).first;
  TableCellFocus f;
  f.block_id = block;
  f.row = row;
  f.column = column;
  f.caret_offset = snapped;
  f.caret_slots[0] = f.caret_slots[1] = snapped;
  rt.selection().set_table_cell_focus(f);
  rt.selection().set_table_cell_text_selection(std::nullopt);
}

std::uint64_t moved_index(std::uint64_t x, std::uint64_t from, std::uint64_t to) {
  if (x == from) return to;
  if (from < to && from < x && x <= to) return x - 1;
  if (to < from && to <= x && x < from) return x + 1;
  return x;
}

void repair_table_cell_focus(DocumentRuntime& rt, const std::vector<core::EditOperation>& ops) {
  using T = core::TableEditOperation;
  for (const auto& op : ops) {
    const auto* table_op = std::get_if<T>(&op.value);
    if (table_op == nullptr) continue;
    std::visit(
        [&](const auto& o) {
          using O = std::decay_t<decltype(o)>;
          auto pass = [&](auto&& body) {
            if (!rt.selection().table_cell_focus() || rt.selection().table_cell_focus()->block_id != o.block_id) return;
            body(rt.selection().table_cell_focus()->row, rt.selection().table_cell_focus()->column,
                 rt.selection().table_cell_focus()->caret_offset);
          };
          auto dims = [&]() -> std::optional<std::pair<std::uint64_t, std::uint64_t>> {
            auto it = rt.data().table_runtimes().find(o.block_id);
            if (it == rt.data().table_runtimes().end() || !it->second || !it->second->payload) return std::nullopt;
            const auto& t = *it->second->payload;
            std::uint64_t cols = t.columns.size();
            for (const auto& r : t.rows) cols = std::max<std::uint64_t>(cols, r.cells.size());
            if (t.rows.empty() || cols == 0) return std::nullopt;
            return std::pair<std::uint64_t, std::uint64_t>{t.rows.size(), cols};
          };
          if constexpr (std::is_same_v<O, T::InsertRows>) {
            for (std::size_t k = 0; k < o.rows.size(); ++k) {
              pass([&](auto r, auto c, auto off) { restore_table_cell_focus(rt, o.block_id, r >= o.index ? saturating_add<std::uint64_t>(r, 1) : r, c, off); });
            }
          } else if constexpr (std::is_same_v<O, T::InsertColumns>) {
            for (std::size_t k = 0; k < o.columns.size(); ++k) {
              pass([&](auto r, auto c, auto off) { restore_table_cell_focus(rt, o.block_id, r, c >= o.index ? saturating_add<std::uint64_t>(c, 1) : c, off); });
            }
          } else if constexpr (std::is_same_v<O, T::DeleteRows> || std::is_same_v<O, T::DeleteColumns>) {
            std::size_t passes = 0;
            if constexpr (std::is_same_v<O, T::DeleteRows>) passes = o.rows.size();
            else passes = o.columns.size();
            for (std::size_t k = 0; k < passes; ++k) {
              pass([&](auto r, auto c, auto off) {
                auto d = dims();
                if (!d) {
                  rt.selection().set_table_cell_focus(std::nullopt);
                  return;
                }
                const auto [R, C] = *d;
                if constexpr (std::is_same_v<O, T::DeleteRows>) {
                  r = r > o.index ? r - 1 : std::min(r, R - 1);
                  c = std::min(c, C - 1);
                } else {
                  c = c > o.index ? c - 1 : std::min(c, C - 1);
                  r = std::min(r, R - 1);
                }
                restore_table_cell_focus(rt, o.block_id, r, c, off);
              });
            }
          } else if constexpr (std::is_same_v<O, T::MoveRows>) {
            if (o.count == 1) pass([&](auto r, auto c, auto off) { restore_table_cell_focus(rt, o.block_id, moved_index(r, o.from, o.to), c, off); });
          } else if constexpr (std::is_same_v<O, T::MoveColumns>) {
            if (o.count == 1) pass([&](auto r, auto c, auto off) { restore_table_cell_focus(rt, o.block_id, r, moved_index(c, o.from, o.to), off); });
          } else if constexpr (std::is_same_v<O, T::MergeCells>) {
            pass([&](auto r, auto c, auto) {
              const auto& g = o.range;
              if (g.start_row <= r && r <= g.end_row && g.start_col <= c && c <= g.end_col) {
                restore_table_cell_focus(rt, o.block_id, g.start_row, g.start_col, 0);
              }
            });
          }
        },
        table_op->value);
  }
}

void clear_dangling_focus(DocumentRuntime& rt) {
  const auto& idx = rt.structure().index();
  rt.selection().drop_dangling([&](BlockId id) { return idx.position_of(id).has_value(); });
}

}  // namespace

std::expected<AppliedTransaction, TransactionError> DocumentRuntime::apply_transaction(
    const core::EditTransaction& t, core::TransactionOrigin origin) {
  // 1. preconditions against the runtime as it is.
  for (std::size_t p = 0; p < t.preconditions.size(); ++p) {
    if (auto m = check_precondition(*this, t.preconditions[p])) return std::unexpected(transaction_error::PreconditionFailed{p, *m});
  }
  // 2-3. staging: structural operations edit the structure index in place,
  // journaled; the staging rolls them back unless the installation keeps them.
  const auto& ops = *t.ops;
  TransactionStaging s(structure_.edit_index(),
                       may_repeat_an_id(ops) ? StructureEditor::Mode::PrivateCopy : StructureEditor::Mode::InPlace);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (auto ok = stage_operation(*this, s, ops[i]); !ok) {
      return std::unexpected(transaction_error::OperationPreconditionFailed{i, std::move(ok.error())});
    }
  }
  // 4. layout invalidation.
  for (BlockId id : s.content_changed) {
    if (s.deleted.contains(id)) continue;
    if (core::BlockIndexRecord* r = s.find_record(id)) {
      r->layout_meta.layout_version = saturating_add<std::uint64_t>(r->layout_meta.layout_version, 1);
      r->layout_meta.dirty = true;
    }
  }
  // 4-5. validation and installation. Without a structural change the
  // records are the installed, valid ones: only the layout metadata of the
  // changed blocks goes back in place.
  if (s.structure_changed) {
    s.flush_record_edits();
    auto ok = s.editor().in_place() ? install_in_place(*this, s.editor()) : install_copy(*this, s.editor());
    if (!ok) return std::unexpected(transaction_error::InvalidStructure{std::move(ok.error())});
  } else {
    for (BlockId id : s.content_changed) {
      auto p = structure_.index().position_of(id);
      if (!p) continue;
      if (const core::BlockIndexRecord* r = s.find_record(id)) {
        structure_.set_layout_meta(*p, r->layout_meta);
        note_stale_layout(id);
      }
    }
  }
  // 6. content, attributes, domain maps.
  std::set<BlockId> changed = s.content_changed;
  changed.insert(s.deleted.begin(), s.deleted.end());
  commit_staged_content(*this, s);
  // 7. focus.
  repair_table_cell_focus(*this, ops);
  clear_dangling_focus(*this);
  // 8-9. changed blocks and range.
  for (const auto& op : ops) {
    for (BlockId id : touched_blocks(op)) changed.insert(id);
  }
  AppliedTransaction out;
  out.changed_blocks.assign(changed.begin(), changed.end());
  std::optional<std::size_t> lo, hi;
  for (BlockId id : out.changed_blocks) {
    if (auto p = structure_.index().position_of(id)) {
      lo = lo ? std::min(*lo, *p) : *p;
      hi = hi ? std::max(*hi, *p) : *p;
    }
  }
  if (lo) out.changed_range = std::pair<std::uint64_t, std::uint64_t>{*lo, saturating_add<std::uint64_t>(*hi, 1)};
  // 10. stale measured heights dropped, changed tables measured again.
  remeasure_changed_tables(*this, out.changed_blocks);
  // 11. version lists.
  for (BlockId id : out.changed_blocks) {
    if (const ResidentPayload* r = resident(id)) out.content_versions.emplace_back(id, r->content_version);
    if (auto p = structure_.index().position_of(id)) {
      out.layout_versions.emplace_back(id, structure_.index().layout_metas[*p].layout_version);
    }
  }
  // 12. history.
  out.history_recorded = record_structural_undo_step(*this, t, origin);
  // 13. revision and title.
  if (!out.changed_blocks.empty() || s.structure_changed) {
    data_.mark_index_dirty();
    data_.bump_revision();
    refresh_title();
  }
  // 14. journal.
  if (origin != core::TransactionOrigin::Migration && !ops.empty()) {
    core::EditTransaction journaled = t;
    journaled.origin = origin;
    history_.journal(std::move(journaled));
  }
  // 15. ids.
  data_.note_transaction(t.id, true);
  out.transaction_id = t.id;
  out.revision = data_.revision();
  out.structure_version = structure_.index().structure_version;
  out.structure_changed = s.structure_changed;
  return out;
}

}  // namespace tovrel::runtime
