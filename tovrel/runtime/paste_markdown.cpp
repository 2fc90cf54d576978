// Pasting parsed Markdown at the caret or over the selection: the target
// block is split at the caret, its first part merges with the first pasted
// block, the rest follows as new blocks, and the text after the caret joins
// the last pasted block that holds text. One local structure transaction.
#include <algorithm>

#include "platform/base/debug_format.h"
#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "platform/base/trace.h"
#include "tovrel/core/debug_render.h"
#include "tovrel/runtime/diagnostics_log.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using core::InlineSpan;

namespace {

struct PastePlan {
  core::RichBlockKind target_kind;
  core::BlockPayload target_payload;
  BlockId caret_block = 0;
  std::uint64_t caret_offset = 0;
  std::vector<core::BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> payloads;
};

struct TargetPlace {
  BlockId id = 0;
  std::optional<BlockId> parent;
  std::uint16_t depth = 0;
  core::RichBlockKind kind;
  core::BlockPayload payload;
};

// Markdown paste traces: "[tovrel][markdown][<event>] <text>" on standard
// error and in the diagnostics file. Callers test the switch first, so a
// switched-off trace formats nothing.
bool markdown_trace_on() {
  return platform::base::trace_enabled("TOVREL_TRACE_MARKDOWN", platform::base::TraceRule::ExactTruthy);
}
void markdown_trace(std::string_view event, std::string_view text) {
  trace_line(fmt::format("[tovrel][markdown][{}] {}", event, text));
}

std::vector<InlineSpan> concat(std::vector<InlineSpan> a, const std::vector<InlineSpan>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

core::BlockPayload merge_prefix(const std::vector<InlineSpan>& prefix, core::BlockPayload payload) {
  if (auto* r = payload.get_if<core::RichTextBody>()) return core::BlockPayload::rich_text(normalize_inline_spans(concat(prefix, r->spans)));
  const std::string p = core::rich_text_plain_text(prefix);
  if (p.empty()) return payload;
  if (auto* c = payload.get_if<core::CodeBody>()) {
    c->text = p + c->text;
    return payload;
  }
  if (auto* h = payload.get_if<core::HtmlBody>()) {
    h->html = p + h->html;
    return payload;
  }
  return core::BlockPayload::rich_text({{p + payload.plain_text(), {}}});
}

void append_spans_to_payload(core::BlockPayload& payload, const std::vector<InlineSpan>& spans) {
  if (auto* r = payload.get_if<core::RichTextBody>()) r->spans = normalize_inline_spans(concat(std::move(r->spans), spans));
  else if (auto* c = payload.get_if<core::CodeBody>()) c->text += core::rich_text_plain_text(spans);
  else if (auto* h = payload.get_if<core::HtmlBody>()) h->html += core::rich_text_plain_text(spans);
}

core::BlockPayload normalize_spans_for_payload(const core::BlockPayload& like, const std::vector<InlineSpan>& spans) {
  if (const auto* c = like.get_if<core::CodeBody>()) return core::CodeBody{c->language, core::rich_text_plain_text(spans)};
  if (const auto* h = like.get_if<core::HtmlBody>()) return core::HtmlBody{core::rich_text_plain_text(spans), h->sanitized};
  return core::BlockPayload::rich_text(normalize_inline_spans(spans));
}

void push_records(PastePlan& plan, NewBlock& b, std::uint64_t document_id) {
  (void)document_id;  // the structure index stamps its own document id
  core::BlockIndexRecord rec;
  rec.id = b.id;
  rec.parent_id = b.parent;
  rec.depth = b.depth;
  rec.kind_tag = core::rich_block_kind_u16_tag(b.kind);
  rec.layout_meta = {b.id, estimate_block_height(b.kind, b.payload, estimate_width_for(b.kind)), std::nullopt, 0, 0, true};
  plan.records.push_back(std::move(rec));
  plan.payloads.push_back({b.id, 0, std::move(b.kind), std::move(b.payload)});
}

PastePlan merge_planner(std::vector<NewBlock> blocks, const TargetPlace& t, const std::vector<InlineSpan>& prefix,
                        const std::vector<InlineSpan>& suffix, std::uint64_t document_id) {
  const BlockId first_id = blocks.front().id;
  std::unordered_set<BlockId> pasted;
  for (const auto& b : blocks) pasted.insert(b.id);
  auto map = [&](BlockId id) { return id == first_id ? t.id : id; };
  for (auto& b : blocks) {
    if (b.parent && pasted.contains(*b.parent)) {
      b.parent = map(*b.parent);
      b.depth = b.parent == t.parent ? t.depth : static_cast<std::uint16_t>(std::min<int>(65535, int(t.depth) + b.depth));
    } else {
      b.parent = t.parent;
      b.depth = t.depth;
    }
    b.id = map(b.id);
  }
  PastePlan plan;
  NewBlock first = std::move(blocks.front());
  blocks.erase(blocks.begin());
  plan.target_kind = std::move(first.kind);
  plan.target_payload = merge_prefix(prefix, std::move(first.payload));
  auto holder = std::find_if(blocks.rbegin(), blocks.rend(), [](const NewBlock& b) { return !is_non_text_kind(b.kind); });
  if (holder != blocks.rend()) {
    plan.caret_block = holder->id;
    plan.caret_offset = holder->payload.plain_text().size();
    append_spans_to_payload(holder->payload, suffix);
  } else {
    append_spans_to_payload(plan.target_payload, suffix);
    plan.caret_block = t.id;
    plan.caret_offset = plan.target_payload.plain_text().size();
  }
  for (auto& b : blocks) push_records(plan, b, document_id);
  return plan;
}

PastePlan table_planner(DocumentRuntime& rt, std::vector<NewBlock> blocks, const TargetPlace& t,
                        const std::vector<InlineSpan>& prefix, const std::vector<InlineSpan>& suffix) {
  PastePlan plan;
  if (core::rich_text_plain_text(prefix).empty()) {
    plan.target_kind = std::move(blocks.front().kind);
    plan.target_payload = std::move(blocks.front().payload);
    blocks.erase(blocks.begin());
  } else {
    plan.target_kind = t.kind;
    plan.target_payload = normalize_spans_for_payload(t.payload, prefix);
  }
  BlockId largest = blocks.empty() ? t.id : 0;
  for (auto& b : blocks) {
    b.parent = t.parent;
    b.depth = t.depth;
    largest = std::max(largest, b.id);
  }
  const bool suffix_nonempty = !core::rich_text_plain_text(suffix).empty();
  if (suffix_nonempty || (!blocks.empty() && is_non_text_kind(blocks.back().kind))) {
    BlockId id = saturating_add<BlockId>(largest, 1);
    // A trailing id that is already taken would make the whole paste fail.
    if (rt.has_block(id)) id = rt.new_block_id();
    NewBlock tail = new_block_record(id, core::RichBlockKind::paragraph(), core::BlockPayload::rich_text(normalize_inline_spans(suffix)));
    tail.parent = t.parent;
    tail.depth = t.depth;
    blocks.push_back(std::move(tail));
  }
  auto holder = std::find_if(blocks.rbegin(), blocks.rend(), [](const NewBlock& b) { return !is_non_text_kind(b.kind); });
  plan.caret_block = holder != blocks.rend() ? holder->id : t.id;
  plan.caret_offset =
      holder == blocks.rbegin() && holder != blocks.rend() && suffix_nonempty ? core::rich_text_plain_text(suffix).size() : 0;
  for (auto& b : blocks) push_records(plan, b, rt.data().document_id());
  return plan;
}

}  // namespace

PasteOutcome DocumentRuntime::paste_markdown(const MarkdownPasteDocument& document, core::TransactionKind kind,
                                             core::TransactionOrigin origin) {
  std::optional<core::DocumentSelection> before = selection_.document_selection();
  if (!before && selection_.focused_block() && selection_.editing_session() &&
      selection_.editing_session()->surface == core::SurfaceId::block(*selection_.focused_block()))
    if (auto caret = caret_text_position(*selection_.focused_block())) before = core::DocumentSelection{*caret, *caret};
  const auto before_blocks = sorted_selected_blocks();

  std::optional<SelectionReplacementPlan> cross;
  if (selection_.document_selection() && selection_.document_selection()->anchor.block_id != selection_.document_selection()->focus.block_id) {
    PLATFORM_TRY(auto plan, build_selection_replacement(*selection_.document_selection()));
    cross = std::move(plan);
  }
  std::optional<BlockId> target_id;
  if (cross) target_id = cross->start_block;
  else if (selection_.editing_session() && selection_.focused_block()) target_id = selection_.focused_block();
  else {
    std::optional<std::size_t> best;
    for (BlockId id : selection_.selected_blocks())
      if (auto p = structure_.index().position_of(id); p && (!best || *p < *best)) best = p;
    if (best) target_id = structure_.index().ids[*best];
  }
  if (!target_id) return std::unexpected(runtime_error::MissingFocusedBlock{});
  auto pos = structure_.index().position_of(*target_id);
  if (!pos) return std::unexpected(runtime_error::FocusedBlockMissingFromIndex{});
  const ResidentPayload* target = resident(*target_id);
  if (target == nullptr) return std::unexpected(runtime_error::MissingPayload{*target_id});
  if (is_non_text_kind(target->kind)) return false;
  PLATFORM_TRY(auto spans, paste_target_spans(target->payload));
  const std::uint64_t len = core::rich_text_len(spans);
  const std::string text = core::rich_text_plain_text(spans);

  std::vector<InlineSpan> prefix, suffix;
  if (!cross) {
    std::pair<std::uint64_t, std::uint64_t> range;
    if (auto r = focused_selection_range()) range = snap_range_to_char_boundaries(text, r->first, r->second);
    else range = focused_caret_for_paste(*target_id, text);
    prefix = core::RichText::splice(spans, range.first, len, {});
    suffix = core::RichText::splice(spans, 0, range.second, {});
  } else {
    const ResidentPayload* end = resident(cross->end_block);
    if (end == nullptr) return std::unexpected(runtime_error::SelectionEndPayloadNotHydrated{});
    PLATFORM_TRY(auto end_spans, paste_target_spans(end->payload));
    const std::string end_text = core::rich_text_plain_text(end_spans);
    const auto s = snap_range_to_char_boundaries(text, cross->start_offset, cross->start_offset).first;
    const auto e = snap_range_to_char_boundaries(end_text, cross->end_offset, cross->end_offset).first;
    prefix = core::RichText::splice(spans, s, len, {});
    suffix = core::RichText::splice(end_spans, 0, e, {});
  }
  if (markdown_trace_on()) {
    std::vector<core::RichBlockKind> kinds;
    for (const NewBlock& b : document.blocks) kinds.push_back(b.kind);
    markdown_trace("parse.result", fmt::format("block={} blocks={} roots={} kinds={}", *target_id, document.blocks.size(),
                                               document.root_ids.size(), platform::base::debug(kinds)));
  }
  if (document.blocks.empty()) return false;

  TargetPlace place{*target_id, structure_.index().parents[*pos], structure_.index().depths[*pos], target->kind,
                    target->payload};
  const bool has_table = std::any_of(document.blocks.begin(), document.blocks.end(),
                                     [](const NewBlock& b) { return b.kind.is(core::RichBlockKind::Variant::Table); });
  PastePlan plan = has_table ? table_planner(*this, document.blocks, place, prefix, suffix)
                             : merge_planner(document.blocks, place, prefix, suffix, data_.document_id());

  std::vector<core::TransactionPrecondition> pre{
      {core::TransactionPrecondition::Kind::StructureVersion, structure_.index().structure_version, 0},
      {core::TransactionPrecondition::Kind::BlockContentVersion, *target_id, target->content_version}};
  block_absent_preconditions(pre, plan.records);

  std::vector<core::EditOperation> ops{core::BlockEditOperation{
      core::block_op::ReplacePayload{*target_id, target->kind, target->payload, plan.target_kind, plan.target_payload}}};
  std::vector<core::EditOperation> inverse;
  core::EditOperation restore{core::BlockEditOperation{
      core::block_op::ReplacePayload{*target_id, plan.target_kind, plan.target_payload, target->kind, target->payload}}};
  if (!cross) {
    if (!plan.records.empty()) {
      const std::uint64_t at = subtree_end(*pos);
      const std::uint64_t n = plan.records.size();
      ops.push_back(core::edit_op::InsertBlocks{at, std::move(plan.records), std::move(plan.payloads)});
      inverse.push_back(core::edit_op::DeleteBlockRange{{at, saturating_add<std::uint64_t>(at, n)}});
    }
  } else {
    PLATFORM_TRY(auto cross_ops, plan_cross_block_replacement(*cross, std::move(plan.records), std::move(plan.payloads)));
    for (auto& op : cross_ops.ops) ops.push_back(std::move(op));
    inverse = std::move(cross_ops.inverse_ops);
  }
  inverse.push_back(std::move(restore));

  const core::TextPosition caret{plan.caret_block, plan.caret_offset, core::TextAffinity::Downstream};
  PLATFORM_TRY_VOID(commit_local_structure_transaction(kind, origin, std::move(ops), std::move(inverse), std::move(pre),
                                                    before, core::DocumentSelection{caret, caret}, before_blocks, {}));
  PLATFORM_TRY_VOID(place_edit_caret(plan.caret_block, plan.caret_offset));
  if (markdown_trace_on()) {
    const std::optional<BlockId> focus = selection_.editing_session() ? selection_.focused_block() : std::nullopt;
    markdown_trace("apply.done", fmt::format("current_block={} total_blocks={} focus={}", *target_id,
                                             structure_.index().len(), platform::base::debug(focus)));
  }
  return true;
}

}  // namespace tovrel::runtime
