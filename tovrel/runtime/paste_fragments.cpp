// Pasting text copied across several blocks: the first fragment joins the
// focused block at the paste range, every further fragment becomes a new
// block after it, and the text after the range moves to the end of the last.
#include "tovrel/runtime/paste_fragments.h"

#include <algorithm>
#include <unordered_map>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using core::InlineSpan;

namespace {

std::uint64_t boundary_up(std::string_view text, std::uint64_t at) {
  return snap_range_to_char_boundaries(text, at, at).second;
}
std::uint64_t boundary_down(std::string_view text, std::uint64_t at) {
  return snap_range_to_char_boundaries(text, at, at).first;
}
std::vector<InlineSpan> concat(std::vector<InlineSpan> a, const std::vector<InlineSpan>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

PasteOutcome paste_text_fragments(DocumentRuntime& rt, const std::vector<core::ClipboardBlockFragment>& fragments) {
  std::optional<SelectionReplacementPlan> plan;
  if (rt.selection().document_selection() && rt.selection().document_selection()->anchor.block_id != rt.selection().document_selection()->focus.block_id) {
    PLATFORM_TRY(auto p, rt.build_selection_replacement(*rt.selection().document_selection()));
    plan = std::move(p);
  }
  std::optional<BlockId> target_id = plan ? std::optional(plan->start_block) : rt.selection().focused_block();
  if (!target_id) return std::unexpected(runtime_error::MissingFocusedBlock{});
  auto pos = rt.structure().index().position_of(*target_id);
  if (!pos) return std::unexpected(runtime_error::FocusedBlockMissingFromIndex{});
  const ResidentPayload* target = rt.resident(*target_id);
  if (target == nullptr) return std::unexpected(runtime_error::FocusedPayloadNotLoaded{});
  const auto* rich = target->payload.get_if<core::RichTextBody>();
  if (rich == nullptr) return false;
  const std::string text = core::rich_text_plain_text(rich->spans);

  std::uint64_t start = 0, end = 0;
  std::vector<InlineSpan> tail;
  if (plan) {
    const ResidentPayload* end_block = rt.resident(plan->end_block);
    if (end_block == nullptr) return std::unexpected(runtime_error::SelectionEndPayloadNotLoaded{});
    const auto* end_rich = end_block->payload.get_if<core::RichTextBody>();
    if (end_rich == nullptr) return false;
    const std::string end_text = core::rich_text_plain_text(end_rich->spans);
    start = boundary_down(text, plan->start_offset);
    end = boundary_down(end_text, plan->end_offset);
    tail = core::RichText::splice(end_rich->spans, 0, end, {});
  } else {
    const auto& sel = rt.selection().document_selection();
    if (rt.selection().focused_range() &&
        rt.selection().focused_range()->first < rt.selection().focused_range()->second) {
      start = boundary_up(text, rt.selection().focused_range()->first);
      end = boundary_up(text, rt.selection().focused_range()->second);
    } else if (sel && sel->anchor.block_id == *target_id && sel->focus.block_id == *target_id &&
               sel->anchor.offset != sel->focus.offset) {
      start = boundary_up(text, std::min(sel->anchor.offset, sel->focus.offset));
      end = boundary_up(text, std::max(sel->anchor.offset, sel->focus.offset));
    } else {
      std::tie(start, end) = rt.focused_caret_for_paste(*target_id, text);
    }
    tail = core::RichText::splice(rich->spans, 0, end, {});
  }
  const auto head = core::RichText::splice(rich->spans, start, text.size(), {});

  const auto& first = fragments.front();
  std::unordered_map<BlockId, BlockId> ids{{first.source_id, *target_id}};
  for (std::size_t i = 1; i < fragments.size(); ++i) ids.emplace(fragments[i].source_id, rt.new_block_id());

  core::RichBlockKind new_kind = target->kind;
  if (!plan && start == 0 && end == text.size() && first.starts_at_block_start && first.ends_at_block_end)
    new_kind = first.kind;
  core::BlockPayload new_payload = core::BlockPayload::rich_text(normalize_inline_spans(concat(head, first.spans)));

  const auto parent = rt.structure().index().parents[*pos];
  const auto depth = rt.structure().index().depths[*pos];
  std::vector<core::BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> payloads;
  for (std::size_t i = 1; i < fragments.size(); ++i) {
    const auto& f = fragments[i];
    std::optional<BlockId> p = parent;
    if (f.parent_source_id)
      if (auto it = ids.find(*f.parent_source_id); it != ids.end()) p = it->second;
    const int d = f.depth < first.depth ? depth : std::min(65535, int(depth) + int(f.depth) - int(first.depth));
    auto spans = i + 1 == fragments.size() ? concat(f.spans, tail) : f.spans;
    auto [rec, pay] = fresh_block_records(ids.at(f.source_id), p, static_cast<std::uint16_t>(d), f.kind,
                                          core::BlockPayload::rich_text(normalize_inline_spans(std::move(spans))));
    records.push_back(std::move(rec));
    payloads.push_back(std::move(pay));
  }
  const BlockId last = records.back().id;
  const std::uint64_t caret = core::rich_text_len(fragments.back().spans);

  std::vector<core::TransactionPrecondition> pre{
      {core::TransactionPrecondition::Kind::StructureVersion, rt.structure().index().structure_version, 0},
      {core::TransactionPrecondition::Kind::BlockContentVersion, *target_id, target->content_version}};
  block_absent_preconditions(pre, records);
  std::vector<core::EditOperation> ops{core::BlockEditOperation{
      core::block_op::ReplacePayload{*target_id, target->kind, target->payload, new_kind, new_payload}}};
  core::EditOperation restore{core::BlockEditOperation{
      core::block_op::ReplacePayload{*target_id, new_kind, new_payload, target->kind, target->payload}}};
  std::vector<core::EditOperation> inverse;
  if (!plan) {
    const std::uint64_t at = rt.subtree_end(*pos);
    const std::uint64_t n = records.size();
    ops.push_back(core::edit_op::InsertBlocks{at, std::move(records), std::move(payloads)});
    inverse.push_back(core::edit_op::DeleteBlockRange{{at, saturating_add<std::uint64_t>(at, n)}});
  } else {
    PLATFORM_TRY(auto cross, plan_cross_block_replacement(*plan, std::move(records), std::move(payloads)));
    for (auto& op : cross.ops) ops.push_back(std::move(op));
    inverse = std::move(cross.inverse_ops);
  }
  inverse.push_back(std::move(restore));
  const core::TextPosition after{last, caret, core::TextAffinity::Downstream};
  PLATFORM_TRY_VOID(rt.commit_local_structure_transaction(
      core::TransactionKind::Paste, core::TransactionOrigin::Import, std::move(ops), std::move(inverse), std::move(pre),
      rt.capture_selection_before(), core::DocumentSelection{after, after}, rt.sorted_selected_blocks(), {}));
  PLATFORM_TRY_VOID(rt.place_edit_caret(last, caret));
  return true;
}

}  // namespace tovrel::runtime
