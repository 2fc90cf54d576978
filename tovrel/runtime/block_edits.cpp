// The smallest structural edits and the commits they share: one new empty
// paragraph, one removed block, payload replacement and block insertion. All
// of them reach the document through the local transaction path.
#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/local_transactions.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

namespace {

core::DocumentSelection collapsed(BlockId id, std::uint64_t offset) {
  core::TextPosition p{id, offset, core::TextAffinity::Downstream};
  return {p, p};
}

bool carries_editable_text(const core::BlockPayload& p) {
  return p.get_if<core::RichTextBody>() || p.get_if<core::CodeBody>() || p.get_if<core::HtmlBody>();
}

}  // namespace

std::uint64_t DocumentRuntime::subtree_end(std::uint64_t position) const {
  const auto& depths = structure_.index().depths;
  if (position >= depths.size()) return depths.size();
  const auto depth = depths[position];
  std::uint64_t p = position + 1;
  while (p < depths.size() && depths[p] > depth) ++p;
  return p;
}

std::expected<core::BlockIndexRecord, RuntimeError> DocumentRuntime::block_index_record(BlockId id) const {
  auto pos = structure_.index().position_of(id);
  if (!pos) return std::unexpected(runtime_error::MissingBlockInIndex{id});
  const auto& s = structure_.index();
  return core::BlockIndexRecord{s.ids[*pos], s.parents[*pos], s.depths[*pos], s.kind_tags[*pos], s.flags[*pos],
                                s.layout_metas[*pos]};
}

std::optional<core::DocumentSelection> DocumentRuntime::capture_selection_before() const {
  if (selection_.document_selection()) return selection_.document_selection();
  if (selection_.focused_block() && selection_.editing_session() &&
      selection_.editing_session()->surface == core::SurfaceId::block(*selection_.focused_block())) {
    if (auto caret = caret_text_position(*selection_.focused_block())) return core::DocumentSelection{*caret, *caret};
  }
  return std::nullopt;
}

std::vector<BlockId> DocumentRuntime::sorted_selected_blocks() const {
  return {selection_.selected_blocks().begin(), selection_.selected_blocks().end()};  // a std::set: already ascending
}

std::vector<BlockId> DocumentRuntime::child_ids(std::optional<BlockId> parent) const {
  // The structure is a valid pre-order tree: a block's children are the
  // blocks one level deeper inside its subtree, the roots those at depth 0.
  const auto& depths = structure_.index().depths;
  std::vector<BlockId> out;
  if (!parent) {
    for (std::size_t i = 0; i < structure_.index().len(); ++i)
      if (depths[i] == 0) out.push_back(structure_.index().ids[i]);
    return out;
  }
  const auto p = structure_.index().position_of(*parent);
  if (!p) return out;
  for (std::size_t i = *p + 1; i < structure_.index().len() && depths[i] > depths[*p]; ++i)
    if (structure_.index().parents[i] == parent) out.push_back(structure_.index().ids[i]);
  return out;
}

core::RichBlockKind DocumentRuntime::kind_at_position(std::uint64_t position) const {
  const BlockId id = structure_.index().ids[position];
  if (const ResidentPayload* r = resident(id)) return r->kind;
  return core::rich_block_kind_from_u16_tag(structure_.index().kind_tags[position]);
}

BlockId DocumentRuntime::new_block_id() {
  BlockId id = allocate_block_id();
  while (resident(id) != nullptr && id != UINT64_MAX) id = allocate_block_id();
  return id;
}

std::expected<void, RuntimeError> DocumentRuntime::place_edit_caret(BlockId id, std::uint64_t offset) {
  const ResidentPayload* r = resident(id);
  if (r == nullptr && !structure_.index().position_of(id)) return std::unexpected(runtime_error::MissingBlock{id});
  std::string text;
  if (auto m = data_.text_models().find(id); m != data_.text_models().end()) text = m->second.text;
  else if (r != nullptr) text = r->payload.plain_text();
  const std::uint64_t at = core::grapheme_snap_range(text, std::min<std::uint64_t>(offset, text.size()),
                                                     std::min<std::uint64_t>(offset, text.size())).first;
  selection_.focus_block(id, r != nullptr ? r->content_version : 0, at);
  return {};
}

std::pair<core::BlockIndexRecord, core::BlockPayloadRecord> fresh_block_records(
    BlockId id, std::optional<BlockId> parent, std::uint16_t depth, core::RichBlockKind kind, core::BlockPayload payload) {
  core::BlockIndexRecord rec;
  rec.id = id;
  rec.parent_id = parent;
  rec.depth = depth;
  rec.kind_tag = core::rich_block_kind_u16_tag(kind);
  rec.layout_meta = {id, estimate_block_height(kind, payload, estimate_width_for(kind)), std::nullopt, 0, 0, true};
  return {rec, core::BlockPayloadRecord{id, 0, std::move(kind), std::move(payload)}};
}

PasteOutcome DocumentRuntime::set_block_content_local(BlockId id, core::TransactionKind kind,
                                                      core::TransactionOrigin origin, core::RichBlockKind new_kind,
                                                      core::BlockPayload new_payload) {
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingPayload{id});
  if (r->kind == new_kind && r->payload == new_payload) return false;
  std::optional<core::DocumentSelection> selection;
  if (carries_editable_text(r->payload)) {
    if (selection_.document_selection()) selection = selection_.document_selection();
    else if (selection_.focused_block() && selection_.editing_session() &&
             selection_.editing_session()->surface == core::SurfaceId::block(*selection_.focused_block()))
      if (auto caret = caret_text_position(*selection_.focused_block()))
        selection = core::DocumentSelection{*caret, *caret};
  }
  PayloadCommitRequest req;
  req.ops.push_back(core::BlockEditOperation{core::block_op::ReplacePayload{id, r->kind, r->payload, new_kind, new_payload}});
  req.inverse_ops.push_back(
      core::BlockEditOperation{core::block_op::ReplacePayload{id, std::move(new_kind), std::move(new_payload), r->kind, r->payload}});
  req.before_selection = selection;
  req.after_selection = selection;
  req.block_id = id;
  req.kind = kind;
  req.origin = origin;
  return commit_block_payload_local(std::move(req));
}

PasteOutcome DocumentRuntime::commit_block_payload_local(PayloadCommitRequest request) {
  if (request.ops.empty()) return false;
  if (request.inverse_ops.empty())
    return std::unexpected(runtime_error::LocalBlockTransactionWithoutInverse{});
  const ResidentPayload* r = resident(request.block_id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingContentVersion{request.block_id});
  const std::uint64_t version = r->content_version;
  selection_.clear_typing_marks();
  const std::uint64_t id = take_transaction_id();
  core::EditTransaction t =
      transaction_from_operations(id, request.kind, id, std::move(request.ops), std::move(request.inverse_ops));
  t.origin = request.origin;
  t.preconditions.push_back({core::TransactionPrecondition::Kind::BlockContentVersion, request.block_id, version});
  t.before_selection = std::move(request.before_selection);
  t.after_selection = std::move(request.after_selection);
  if (auto loc = locate_y(layout_.scroll().global_y)) {
    t.before_anchor = core::ScrollAnchor::make(loc->block_id, loc->block_offset, 0.0);
    t.after_anchor = t.before_anchor;
  }
  auto applied = apply_transaction(t, request.origin);
  if (!applied) return std::unexpected(runtime_error::Transaction{std::move(applied.error())});
  return true;
}

PasteOutcome DocumentRuntime::insert_blocks_local(BlockInsertionRequest request) {
  if (request.records.empty()) return false;
  if (request.records.size() != request.payloads.size())
    return std::unexpected(runtime_error::InsertionCountMismatch{request.records.size(), request.payloads.size()});
  std::vector<core::TransactionPrecondition> pre{
      {core::TransactionPrecondition::Kind::StructureVersion, structure_.index().structure_version, 0}};
  block_absent_preconditions(pre, request.records);
  const std::uint64_t n = request.records.size();
  std::vector<core::EditOperation> ops{
      core::edit_op::InsertBlocks{request.position, std::move(request.records), std::move(request.payloads)}};
  std::vector<core::EditOperation> inverse{
      core::edit_op::DeleteBlockRange{{request.position, saturating_add<std::uint64_t>(request.position, n)}}};
  return commit_local_structure_transaction(request.kind, request.origin, std::move(ops), std::move(inverse),
                                            std::move(pre), std::move(request.before_selection),
                                            std::move(request.after_selection), sorted_selected_blocks(), {});
}

std::expected<BlockId, RuntimeError> DocumentRuntime::insert_paragraph_after(BlockId anchor) {
  auto before = capture_selection_before();
  auto pos = structure_.index().position_of(anchor);
  if (!pos) return std::unexpected(runtime_error::BlockMissingFromIndex{anchor});
  const BlockId id = new_block_id();
  auto [rec, payload] = fresh_block_records(id, structure_.index().parents[*pos], structure_.index().depths[*pos],
                                            core::RichBlockKind::paragraph(), core::BlockPayload::rich_text({{}}));
  BlockInsertionRequest req{{std::move(rec)}, {std::move(payload)}, subtree_end(*pos),
                            core::TransactionKind::BlockStructureChange, core::TransactionOrigin::User,
                            before, collapsed(id, 0)};
  PLATFORM_TRY_VOID(insert_blocks_local(std::move(req)));
  PLATFORM_TRY_VOID(place_edit_caret(id, 0));
  return id;
}

std::expected<bool, RuntimeError> DocumentRuntime::remove_block_and_refocus(BlockId id) {
  if (structure_.visible().ids.size() > 1) {
    auto pos = structure_.index().position_of(id);
    if (!pos) return false;
    if (subtree_end(*pos) > *pos + 1) return false;
    const auto& vis = structure_.visible().ids;
    auto it = std::find(vis.begin(), vis.end(), id);
    if (it == vis.end()) return std::unexpected(runtime_error::NoAdjacentBlockForDelete{});
    const std::size_t v = static_cast<std::size_t>(it - vis.begin());
    std::optional<BlockId> target;
    if (v > 0) target = vis[v - 1];
    else if (v + 1 < vis.size()) target = vis[v + 1];
    if (!target) return std::unexpected(runtime_error::NoAdjacentBlockForDelete{});
    const ResidentPayload* r = resident(*target);
    return delete_block_local(id, *target, r != nullptr ? r->payload.plain_text().size() : 0);
  }
  PLATFORM_TRY_VOID(reset_sole_block(id));
  return true;
}

std::expected<void, RuntimeError> DocumentRuntime::reset_sole_block(BlockId id) {
  core::RichBlockKind kind = core::RichBlockKind::paragraph();
  const auto current = block_kind(id);
  if (structure_.index().len() > 0 && structure_.index().ids[0] == id && current &&
      current->is(core::RichBlockKind::Variant::Heading) && current->level() == 1)
    kind = core::RichBlockKind::heading(1);
  PLATFORM_TRY_VOID(set_block_content_local(id, core::TransactionKind::BlockStructureChange, core::TransactionOrigin::User, kind,
                                    core::BlockPayload::rich_text({{}})));
  return place_edit_caret(id, 0);
}

std::expected<bool, RuntimeError> DocumentRuntime::delete_block_local(BlockId id, BlockId focus_target,
                                                                     std::uint64_t offset) {
  auto pos = structure_.index().position_of(id);
  if (!pos) return std::unexpected(runtime_error::MissingBlock{id});
  PLATFORM_TRY(auto record, block_index_record(id));
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingPayload{id});
  auto before = capture_selection_before();
  auto selected = sorted_selected_blocks();
  std::vector<core::EditOperation> ops{core::edit_op::DeleteBlockRange{{*pos, *pos + 1}}};
  std::vector<core::EditOperation> inverse{core::edit_op::InsertBlocks{*pos, {std::move(record)}, {*r}}};
  std::vector<core::TransactionPrecondition> pre{
      {core::TransactionPrecondition::Kind::StructureVersion, structure_.index().structure_version, 0}};
  PLATFORM_TRY_VOID(commit_local_structure_transaction(core::TransactionKind::BlockStructureChange, core::TransactionOrigin::User,
                                               std::move(ops), std::move(inverse), std::move(pre), before,
                                               collapsed(focus_target, offset), std::move(selected), {}));
  PLATFORM_TRY_VOID(place_edit_caret(focus_target, offset));
  return true;
}

}  // namespace tovrel::runtime
