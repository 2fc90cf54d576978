// Pasting the editor's own clipboard content: inline runs and document links
// into the text being edited (a block's text, a table cell, an image caption
// or a collection title; a caption or title takes any content as plain runs,
// a title on one line), whole blocks after the paste anchor with fresh ids,
// tables into the edited table's cells. Each paste is one undoable
// transaction. Clipboard content is outside input: it passes the clipboard
// checks before anything is built from it, and a refused paste changes nothing.
#include <algorithm>
#include <unordered_map>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "tovrel/core/debug_render.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/paste_fragments.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

namespace {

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

// Normal form with an empty text as no span at all, the form a span
// replacement reads a surface's whole text back in.
std::vector<core::InlineSpan> staged_form(std::vector<core::InlineSpan> spans) {
  spans = normalize_inline_spans(std::move(spans));
  if (spans.size() == 1 && spans.front().text.empty()) spans.clear();
  return spans;
}

// The selection as one run list: fragments joined by an unmarked line feed,
// blocks and tables as their plain text.
std::vector<core::InlineSpan> flatten_selection(const core::ClipboardSelection& selection) {
  if (const auto* i = std::get_if<core::InlineSelection>(&selection)) return i->spans;
  if (const auto* l = std::get_if<core::DocumentLinkSelection>(&selection))
    return {core::InlineSpan{l->label, {core::InlineMark::document_link(l->href)}}};
  if (const auto* f = std::get_if<core::TextFragmentsSelection>(&selection)) {
    std::vector<core::InlineSpan> out;
    for (std::size_t k = 0; k < f->fragments.size(); ++k) {
      if (k > 0) out.push_back(core::InlineSpan{"\n", {}});
      out.insert(out.end(), f->fragments[k].spans.begin(), f->fragments[k].spans.end());
    }
    return out;
  }
  if (const auto* b = std::get_if<core::BlocksSelection>(&selection)) {
    std::string text;
    for (std::size_t k = 0; k < b->blocks.size(); ++k) {
      if (k > 0) text += '\n';
      text += b->blocks[k].payload.plain_text();
    }
    return {core::InlineSpan{std::move(text), {}}};
  }
  return {core::InlineSpan{core::table_rows_plain_text(std::get<core::TableSelection>(selection).table.rows), {}}};
}

// A single-line surface: every carriage return and line feed becomes a blank.
std::vector<core::InlineSpan> single_line(std::vector<core::InlineSpan> spans) {
  for (auto& s : spans) std::replace_if(s.text.begin(), s.text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return spans;
}

// A span replacement writes a surface back in normal form. A surface stored in
// another form (an empty caption or cell as no span at all, neighbours with
// equal marks kept apart) would come back changed from undoing the paste, so
// its undo puts the whole payload back instead.
std::optional<core::EditOperation> exact_restore(const ResidentPayload& r, const core::SurfaceId& surface,
                                                 const std::vector<core::InlineSpan>& new_spans) {
  core::BlockPayload after = r.payload;
  auto target = surface_spans(after, surface);
  if (!target || normalize_inline_spans(**target) == **target) return std::nullopt;
  **target = normalize_inline_spans(new_spans);
  return core::EditOperation{core::BlockEditOperation{core::block_op::ReplacePayload{
      r.block_id, r.kind, std::move(after), r.kind, r.payload}}};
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
  // Both lists in the form the span replacement reads a surface back.
  old_spans = staged_form(std::move(old_spans));
  new_spans = staged_form(std::move(new_spans));
  if (old_spans == new_spans) return false;
  if (surface.kind == core::SurfaceId::Kind::Ephemeral)
    return std::unexpected(runtime_error::EphemeralSurfaceTransaction{});
  const ResidentPayload* r = resident(surface.block_id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingContentVersion{surface.block_id});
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
  if (auto restore = exact_restore(*r, surface, new_spans)) inverse = {std::move(*restore)};
  core::EditTransaction t = transaction_from_operations(id, kind, id, std::move(ops), std::move(inverse));
  t.origin = origin;
  t.preconditions.push_back({core::TransactionPrecondition::Kind::BlockContentVersion, surface.block_id, r->content_version});
  t.before_selection = before;
  t.after_selection = after;
  if (auto loc = locate_y(layout_.scroll().global_y)) {
    t.before_anchor = core::ScrollAnchor::make(loc->block_id, loc->block_offset, 0.0);
    t.after_anchor = t.before_anchor;
  }
  auto applied = apply_transaction(t, origin);
  if (!applied) return std::unexpected(runtime_error::Transaction{std::move(applied.error())});
  return true;
}

PasteOutcome DocumentRuntime::replace_focused_range_with_rich_text_spans(const std::vector<core::InlineSpan>& spans) {
  if (spans.empty() || selection_.table_cell_focus() || !selection_.focused_block()) return false;
  auto edit = resolve_platform_edit_surface(std::nullopt);
  if (!edit || edit->surface.kind != core::SurfaceId::Kind::Block) return false;
  const BlockId id = edit->surface.block_id;
  if (id != *selection_.focused_block())
    return std::unexpected(runtime_error::FocusedTargetMismatch{*selection_.focused_block(), id});
  auto target = resolve_text_target(edit->surface);
  if (!target || !target->rich) return false;
  const std::uint64_t caret = saturating_add<std::uint64_t>(edit->start, core::rich_text_len(spans));
  commit_pending_selection();
  auto next = replace_range_with_spans(target->spans, {edit->start, edit->end}, spans);
  PLATFORM_TRY(bool changed, commit_surface_rich_text(edit->surface, std::move(target->spans), std::move(next),
                                                   core::TransactionKind::Paste, core::TransactionOrigin::Import, true,
                                                   caret));
  if (!changed) return false;
  selection_.clear_text_selection();
  if (!selection_.editing_session()) {
    // A focused block without a session gets one, with the caret after the paste.
    PLATFORM_TRY_VOID(place_edit_caret(id, caret));
  } else {
    selection_.collapse_session_caret(edit->surface, caret);
  }
  if (input_trace_on()) {
    const ResidentPayload* r = resident(id);
    const auto model = data_.text_models().find(id);
    trace_input_runtime(
        "replace_focused_range_with_rich_text_spans.end",
        fmt::format("block={} caret_after={} content_version={} text_len={}", id,
                    platform::base::debug(selection_.focused_block() == id ? std::optional(caret) : std::nullopt),
                    r != nullptr ? r->content_version : 0,
                    model != data_.text_models().end() ? model->second.text.size() : 0));
  }
  return true;
}

PasteOutcome DocumentRuntime::paste_inline_spans(const std::vector<core::InlineSpan>& spans) {
  const auto surface = editing_surface();
  const bool auxiliary = surface && is_auxiliary_surface(*surface);
  if (!auxiliary && !selection_.table_cell_focus()) return replace_focused_range_with_rich_text_spans(spans);
  if (!auxiliary) {
    // The edited table cell, at its own text selection.
    const TableCellFocus f = *selection_.table_cell_focus();
    const auto cell = core::SurfaceId::table_cell(f.block_id, f.row, f.column);
    auto edit = resolve_platform_edit_surface(std::nullopt);
    auto target = resolve_text_target(cell);
    if (!edit || !target) return std::unexpected(runtime_error::MissingTableTextSurface{cell});
    const std::uint64_t caret = saturating_add<std::uint64_t>(edit->start, core::rich_text_len(spans));
    auto next = replace_range_with_spans(target->spans, {edit->start, edit->end}, spans);
    commit_pending_selection();
    PLATFORM_TRY(bool changed, commit_surface_rich_text(cell, std::move(target->spans), std::move(next),
                                                     core::TransactionKind::Paste, core::TransactionOrigin::Import,
                                                     true, caret));
    if (!changed) return false;
    selection_.place_table_cell_caret(caret);
    if (selection_.focused_block()) selection_.collapse_session_caret(cell, caret);
    return true;
  }
  auto edit = resolve_platform_edit_surface(std::nullopt);
  if (!edit) return false;
  auto target = resolve_text_target(edit->surface);
  if (!target) return std::unexpected(runtime_error::MissingTextSurface{edit->surface});
  const std::uint64_t caret = saturating_add<std::uint64_t>(edit->start, core::rich_text_len(spans));
  auto next = replace_range_with_spans(target->spans, {edit->start, edit->end}, spans);
  commit_pending_selection();
  PLATFORM_TRY(bool changed, commit_surface_rich_text(edit->surface, std::move(target->spans), std::move(next),
                                                   core::TransactionKind::Paste, core::TransactionOrigin::Import, true,
                                                   caret));
  if (!changed) return false;
  if (selection_.focused_block()) selection_.collapse_session_caret(std::nullopt, caret);
  return true;
}

PasteOutcome DocumentRuntime::paste_clipboard_selection(const core::ClipboardSelection& selection) {
  if (!selection_passes_checks(selection)) return std::unexpected(runtime_error::PasteRefused{});
  // A caption or a collection title takes any content as plain runs.
  if (auto surface = editing_surface(); surface && is_auxiliary_surface(*surface)) {
    auto spans = flatten_selection(selection);
    if (surface->kind == core::SurfaceId::Kind::CollectionTitle) spans = single_line(std::move(spans));
    return paste_inline_spans(spans);
  }
  if (const auto* i = std::get_if<core::InlineSelection>(&selection)) return paste_inline_spans(i->spans);
  if (std::holds_alternative<core::DocumentLinkSelection>(selection)) return paste_inline_spans(flatten_selection(selection));
  if (const auto* f = std::get_if<core::TextFragmentsSelection>(&selection)) {
    if (selection_.table_cell_focus()) return paste_inline_spans(flatten_selection(selection));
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
  for (BlockId id : selection_.selected_blocks())
    if (auto p = structure_.index().position_of(id); p && (!best || *p > *best)) best = p;
  if (best) anchor = structure_.index().ids[*best];
  else if (selection_.focused_block()) anchor = selection_.focused_block();
  else if (structure_.index().len() > 0) anchor = structure_.index().ids.back();
  if (!anchor) return std::unexpected(runtime_error::NoPasteAnchor{});
  auto pos = structure_.index().position_of(*anchor);
  if (!pos) return std::unexpected(runtime_error::PasteAnchorMissing{});
  const auto anchor_parent = structure_.index().parents[*pos];
  const auto anchor_depth = structure_.index().depths[*pos];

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
        if (it == ids.end()) return std::unexpected(runtime_error::ClipboardMissingColumn{c.block_id});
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
  PLATFORM_TRY_VOID(insert_blocks_local(std::move(req)));
  PLATFORM_TRY_VOID(place_edit_caret(first, first_len.value_or(0)));
  return true;
}

}  // namespace tovrel::runtime
