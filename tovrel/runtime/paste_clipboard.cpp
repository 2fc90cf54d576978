// Pasting the editor's own clipboard content: inline runs and document links
// into the focused text, whole blocks after the paste anchor with fresh ids,
// tables into the edited table's cells. Clipboard content is outside input:
// it passes the clipboard checks before anything is built from it, and a
// refused paste changes nothing.
#include <algorithm>
#include <unordered_map>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/paste_fragments.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

namespace {

constexpr std::string_view kRefused = "clipboard content was refused by the paste checks";

bool spans_safe(const std::vector<core::InlineSpan>& spans) {
  for (const auto& s : spans)
    for (const auto& m : s.marks)
      if (m.has_href() && !core::is_safe_link_target(m.value)) return false;
  return true;
}

bool selection_passes_checks(const core::ClipboardSelection& selection) {
  if (const auto* i = std::get_if<core::InlineSelection>(&selection)) return spans_safe(i->spans);
  if (const auto* l = std::get_if<core::DocumentLinkSelection>(&selection)) return core::is_safe_link_target(l->href);
  if (const auto* f = std::get_if<core::TextFragmentsSelection>(&selection))
    return core::fragments_within_clipboard_limits(f->fragments) && core::fragments_form_tree(f->fragments);
  if (const auto* b = std::get_if<core::BlocksSelection>(&selection))
    return core::blocks_within_clipboard_limits(b->blocks) && core::blocks_form_tree(b->blocks);
  core::ClipboardCounts counts;
  return core::table_within_clipboard_limits(std::get<core::TableSelection>(selection).table, counts);
}

std::optional<std::uint64_t> editable_text_len(const core::BlockPayload& p) {
  if (const auto* r = p.get_if<core::RichTextBody>()) return core::rich_text_len(r->spans);
  if (const auto* c = p.get_if<core::CodeBody>()) return c->text.size();
  if (const auto* h = p.get_if<core::HtmlBody>()) return h->html.size();
  return std::nullopt;
}

}  // namespace

PasteOutcome DocumentRuntime::commit_surface_rich_text(const core::SurfaceId& surface,
                                                       std::vector<core::InlineSpan> old_spans,
                                                       std::vector<core::InlineSpan> new_spans,
                                                       core::TransactionKind kind, core::TransactionOrigin origin,
                                                       bool place_caret, std::uint64_t caret) {
  if (old_spans == new_spans) return false;
  if (surface.kind == core::SurfaceId::Kind::Ephemeral)
    return std::unexpected(std::string("ephemeral surfaces cannot create document transactions"));
  const ResidentPayload* r = resident(surface.block_id);
  if (r == nullptr) return std::unexpected(fmt::format("missing content version for block {}", surface.block_id));
  std::optional<core::DocumentSelection> before, after;
  if (surface.kind == core::SurfaceId::Kind::Block) {
    before = capture_selection_before();
    after = before;
    if (place_caret) {
      core::TextPosition p{surface.block_id, caret, core::TextAffinity::Downstream};
      after = core::DocumentSelection{p, p};
    }
  }
  const std::uint64_t id = take_transaction_id();
  std::vector<core::EditOperation> ops{core::TextEditOperation{core::text_op::ReplaceSpans{
      surface, {0, core::rich_text_len(old_spans)}, old_spans, new_spans}}};
  std::vector<core::EditOperation> inverse{core::TextEditOperation{core::text_op::ReplaceSpans{
      surface, {0, core::rich_text_len(new_spans)}, new_spans, old_spans}}};
  core::EditTransaction t = transaction_from_operations(id, kind, id, std::move(ops), std::move(inverse));
  t.origin = origin;
  t.preconditions.push_back({core::TransactionPrecondition::Kind::BlockContentVersion, surface.block_id, r->content_version});
  t.before_selection = before;
  t.after_selection = after;
  if (auto loc = locate_y(scroll_state.global_y)) {
    t.before_anchor = core::ScrollAnchor::make(loc->block_id, loc->block_offset, 0.0);
    t.after_anchor = t.before_anchor;
  }
  auto applied = apply_transaction(t, origin);
  if (!applied) return std::unexpected(transaction_error_text(applied.error()));
  return true;
}

PasteOutcome DocumentRuntime::replace_focused_range_with_rich_text_spans(const std::vector<core::InlineSpan>& spans) {
  if (spans.empty() || table_cell_focus || !focused_block) return false;
  const BlockId id = *focused_block;
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return false;
  const auto* rich = r->payload.get_if<core::RichTextBody>();
  if (rich == nullptr) return false;
  const std::string text = core::rich_text_plain_text(rich->spans);
  auto range = focused_selection_range();
  auto [start, end] = range ? snap_range_to_char_boundaries(text, range->first, range->second)
                            : focused_caret_for_paste(id, text);
  const std::uint64_t caret = saturating_add<std::uint64_t>(start, core::rich_text_len(spans));
  auto next = normalize_inline_spans(core::RichText::splice(rich->spans, start, end, spans));
  // The whole text is replaced; its before spans in the form the staging reads them back.
  auto before_spans = normalize_inline_spans(rich->spans);
  if (before_spans.size() == 1 && before_spans[0].text.empty()) before_spans.clear();
  BRELO_TRY(bool changed, commit_surface_rich_text(core::SurfaceId::block(id), std::move(before_spans), std::move(next),
                                                   core::TransactionKind::Paste, core::TransactionOrigin::Import, true,
                                                   caret));
  if (!changed) return false;
  BRELO_TRY_VOID(place_edit_caret(id, caret));
  return true;
}

PasteOutcome DocumentRuntime::paste_inline_spans(const std::vector<core::InlineSpan>& spans) {
  // Captions, collection titles and table cells take their text through the
  // platform edit surface, which is not wired into this runtime yet.
  auto surface = editing_surface();
  if (surface && (surface->kind == core::SurfaceId::Kind::ImageCaption ||
                  surface->kind == core::SurfaceId::Kind::CollectionTitle))
    return false;
  if (table_cell_focus) return false;
  return replace_focused_range_with_rich_text_spans(spans);
}

PasteOutcome DocumentRuntime::paste_clipboard_selection(const core::ClipboardSelection& selection) {
  if (!selection_passes_checks(selection)) return std::unexpected(std::string(kRefused));
  if (const auto* i = std::get_if<core::InlineSelection>(&selection)) return paste_inline_spans(i->spans);
  if (const auto* l = std::get_if<core::DocumentLinkSelection>(&selection))
    return paste_inline_spans({core::InlineSpan{l->label, {core::InlineMark::document_link(l->href)}}});
  if (const auto* f = std::get_if<core::TextFragmentsSelection>(&selection)) {
    if (f->fragments.empty()) return false;
    if (f->fragments.size() == 1) return replace_focused_range_with_rich_text_spans(f->fragments.front().spans);
    return paste_text_fragments(*this, f->fragments);
  }
  if (const auto* t = std::get_if<core::TableSelection>(&selection)) {
    if (t->table.rows.empty() || t->table.column_count() == 0) return false;
    const std::uint64_t rows = t->table.rows.size();
    return paste_table_into_cells(TableClipboard{t->table, core::table_rows_plain_text(t->table.rows),
                                                 core::TableRange{0, 0, rows - 1, t->table.column_count() - 1}});
  }
  const auto& blocks = std::get<core::BlocksSelection>(selection).blocks;
  if (blocks.empty()) return false;
  auto before = capture_selection_before();
  std::optional<BlockId> anchor;
  std::optional<std::size_t> best;
  for (BlockId id : selected_blocks)
    if (auto p = structure_index.position_of(id); p && (!best || *p > *best)) best = p;
  if (best) anchor = structure_index.ids[*best];
  else if (focused_block) anchor = focused_block;
  else if (structure_index.len() > 0) anchor = structure_index.ids.back();
  if (!anchor) return std::unexpected(std::string("document has no paste anchor"));
  auto pos = structure_index.position_of(*anchor);
  if (!pos) return std::unexpected(std::string("paste anchor is missing"));
  const auto anchor_parent = structure_index.parents[*pos];
  const auto anchor_depth = structure_index.depths[*pos];

  std::unordered_map<BlockId, BlockId> ids;
  for (const auto& b : blocks) ids.emplace(b.source_id, new_block_id());
  std::optional<std::uint16_t> base;
  for (const auto& b : blocks)
    if (!b.parent_source_id) base = std::min<std::uint16_t>(base.value_or(b.depth), b.depth);
  const std::uint16_t base_depth = base.value_or(blocks.front().depth);

  BlockInsertionRequest req;
  req.position = subtree_end(*pos);
  req.kind = core::TransactionKind::Paste;
  req.origin = core::TransactionOrigin::Import;
  req.before_selection = before;
  for (const auto& b : blocks) {
    core::BlockPayload payload = b.payload;
    if (auto* cols = payload.get_if<core::ColumnsGroupPayload>())
      for (auto& c : cols->columns) {
        auto it = ids.find(c.block_id);
        if (it == ids.end()) return std::unexpected(fmt::format("columns clipboard is missing referenced column {}", c.block_id));
        c.block_id = it->second;
      }
    std::optional<BlockId> parent = anchor_parent;
    if (b.parent_source_id)
      if (auto it = ids.find(*b.parent_source_id); it != ids.end()) parent = it->second;
    const int depth = std::max(0, int(b.depth) - int(base_depth)) + int(anchor_depth);
    auto [rec, pay] = fresh_block_records(ids.at(b.source_id), parent, static_cast<std::uint16_t>(std::min(depth, 65535)),
                                          b.kind, std::move(payload));
    req.records.push_back(std::move(rec));
    req.payloads.push_back(std::move(pay));
  }
  const BlockId first = req.records.front().id;
  const auto first_len = editable_text_len(req.payloads.front().payload);
  if (first_len) {
    core::TextPosition p{first, *first_len, core::TextAffinity::Downstream};
    req.after_selection = core::DocumentSelection{p, p};
  }
  BRELO_TRY_VOID(insert_blocks_local(std::move(req)));
  BRELO_TRY_VOID(place_edit_caret(first, first_len.value_or(0)));
  return true;
}

}  // namespace tovrel::runtime
