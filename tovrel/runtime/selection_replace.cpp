// Replacing a selection that runs across several blocks, and the small
// helpers every paste shares: editable spans, character snapping, the caret
// of a paste and the BlockAbsent preconditions of new blocks.
#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "platform/base/utf8.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::is_utf8_continuation;
using platform::base::saturating_add;
using V = core::RichBlockKind::Variant;

std::expected<std::vector<core::InlineSpan>, RuntimeError> paste_target_spans(const core::BlockPayload& payload) {
  if (const auto* r = payload.get_if<core::RichTextBody>()) return r->spans;
  if (const auto* c = payload.get_if<core::CodeBody>()) return std::vector<core::InlineSpan>{{c->text, {}}};
  if (const auto* h = payload.get_if<core::HtmlBody>()) return std::vector<core::InlineSpan>{{h->html, {}}};
  return std::unexpected(runtime_error::PasteTargetNotText{});
}

std::pair<std::uint64_t, std::uint64_t> snap_range_to_char_boundaries(std::string_view text, std::uint64_t start,
                                                                      std::uint64_t end) {
  start = std::min<std::uint64_t>(start, text.size());
  end = std::min<std::uint64_t>(end, text.size());
  while (start > 0 && start < text.size() && is_utf8_continuation(static_cast<unsigned char>(text[start]))) --start;
  while (end < text.size() && is_utf8_continuation(static_cast<unsigned char>(text[end]))) ++end;
  return {start, std::max(start, end)};
}

void block_absent_preconditions(std::vector<core::TransactionPrecondition>& out,
                                const std::vector<core::BlockIndexRecord>& records) {
  for (const auto& r : records) out.push_back({core::TransactionPrecondition::Kind::BlockAbsent, r.id, 0});
}

std::optional<std::string> non_blank_text(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  // ASCII white space, NEL, NBSP, the U+2000 block, line/paragraph separators,
  // narrow NBSP, medium math space, ideographic space and U+1680.
  static constexpr std::string_view kSpaces[] = {"\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002",
                                                 "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
                                                 "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f",
                                                 "\u3000"};
  std::string_view s = *text;
  for (bool moved = true; moved && !s.empty();) {
    moved = false;
    if (std::string_view(" \t\n\r\f\v").find(s.front()) != std::string_view::npos) {
      s.remove_prefix(1);
      moved = true;
      continue;
    }
    for (auto sp : kSpaces)
      if (s.starts_with(sp)) {
        s.remove_prefix(sp.size());
        moved = true;
        break;
      }
  }
  if (s.empty()) return std::nullopt;
  return text;
}

bool is_non_text_kind(const core::RichBlockKind& kind) {
  switch (kind.variant()) {
    case V::ColumnsGroup: case V::Column: case V::Image: case V::Video: case V::File: case V::Attachment:
    case V::Whiteboard: case V::MindMap: case V::Divider: case V::Separator: case V::Unknown:
      return true;
    default:
      return false;
  }
}

std::expected<CrossBlockOperations, RuntimeError> plan_cross_block_replacement(
    const SelectionReplacementPlan& plan, std::vector<core::BlockIndexRecord> records,
    std::vector<core::BlockPayloadRecord> payloads) {
  if (records.size() != payloads.size())
    return std::unexpected(runtime_error::CrossBlockCountMismatch{});
  records.insert(records.end(), plan.preserved_records.begin(), plan.preserved_records.end());
  payloads.insert(payloads.end(), plan.preserved_payloads.begin(), plan.preserved_payloads.end());
  const std::uint64_t at = plan.removal_index;
  CrossBlockOperations out;
  out.ops.push_back(core::edit_op::DeleteBlockRange{{at, saturating_add<std::uint64_t>(at, plan.removed_records.size())}});
  if (!records.empty()) {
    out.inverse_ops.push_back(core::edit_op::DeleteBlockRange{{at, saturating_add<std::uint64_t>(at, records.size())}});
    out.ops.push_back(core::edit_op::InsertBlocks{at, std::move(records), std::move(payloads)});
  }
  out.inverse_ops.push_back(core::edit_op::InsertBlocks{at, plan.removed_records, plan.removed_payloads});
  return out;
}

std::expected<SelectionReplacementPlan, RuntimeError> DocumentRuntime::build_selection_replacement(
    const core::DocumentSelection& selection) const {
  auto ordered = core::order_selection_endpoints(selection, structure_.index().positions);
  if (const auto* missing = std::get_if<std::uint64_t>(&ordered))
    return std::unexpected(runtime_error::UnknownSelectionBlock{*missing});
  const auto& o = std::get<core::OrderedSelection>(ordered);
  auto start = structure_.index().position_of(o.start.block_id);
  if (!start) return std::unexpected(runtime_error::SelectionStartMissing{});
  auto end = structure_.index().position_of(o.end.block_id);
  if (!end) return std::unexpected(runtime_error::SelectionEndMissing{});
  if (*start >= *end) return std::unexpected(runtime_error::CrossBlockNotOrdered{});

  std::uint64_t range_end = *end + 1;
  for (std::uint64_t p = *start + 1; p < range_end; ++p) range_end = std::max(range_end, subtree_end(p));

  SelectionReplacementPlan plan;
  plan.start_block = o.start.block_id;
  plan.start_offset = o.start.offset;
  plan.start_affinity = o.start.affinity;
  plan.end_block = o.end.block_id;
  plan.end_offset = o.end.offset;
  plan.end_affinity = o.end.affinity;
  plan.backwards = o.backwards;
  plan.removal_index = *start + 1;
  std::unordered_set<BlockId> preserved_ids;
  const auto start_parent = structure_.index().parents[*start];
  const auto start_depth = structure_.index().depths[*start];
  std::uint16_t base_depth = 0;
  for (std::uint64_t p = *start + 1; p < range_end; ++p) {
    PLATFORM_TRY(auto record, block_index_record(structure_.index().ids[p]));
    const ResidentPayload* r = resident(record.id);
    if (r == nullptr) return std::unexpected(runtime_error::SelectedPayloadNotHydrated{record.id});
    plan.removed_records.push_back(record);
    plan.removed_payloads.push_back(*r);
    if (p <= *end) continue;
    if (record.parent_id && preserved_ids.contains(*record.parent_id)) {
      const int d = std::max(0, int(record.depth) - int(base_depth)) + int(start_depth);
      record.depth = static_cast<std::uint16_t>(std::min(d, 65535));
    } else {
      base_depth = record.depth;
      record.parent_id = start_parent;
      record.depth = start_depth;
    }
    preserved_ids.insert(record.id);
    plan.preserved_records.push_back(std::move(record));
    plan.preserved_payloads.push_back(*r);
  }
  return plan;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> DocumentRuntime::focused_selection_range() const {
  if (!selection_.editing_session() || !selection_.focused_block()) return std::nullopt;
  const auto& s = *selection_.editing_session();
  if (s.range_start != s.range_end) return std::pair{std::min(s.range_start, s.range_end), std::max(s.range_start, s.range_end)};
  if (selection_.document_selection() &&
      selection_.document_selection()->anchor.block_id == *selection_.focused_block() &&
      selection_.document_selection()->focus.block_id == *selection_.focused_block() &&
      selection_.document_selection()->anchor.offset != selection_.document_selection()->focus.offset) {
    const auto a = selection_.document_selection()->anchor.offset, f = selection_.document_selection()->focus.offset;
    return std::pair{std::min(a, f), std::max(a, f)};
  }
  return std::nullopt;
}

std::pair<std::uint64_t, std::uint64_t> DocumentRuntime::focused_caret_for_paste(BlockId id, std::string_view text) const {
  std::uint64_t caret = text.size();
  if (selection_.editing_session() && selection_.focused_block() == id) caret = selection_.editing_session()->caret();
  caret = std::min<std::uint64_t>(caret, text.size());
  return snap_range_to_char_boundaries(text, caret, caret);
}

}  // namespace tovrel::runtime
