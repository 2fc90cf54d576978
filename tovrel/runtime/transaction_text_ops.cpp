// Text, payload and attribute operations of a transaction: byte-offset
// insertion and deletion, span replacement on every text surface, whole
// payload replacement with a before check, and attribute replacement.
#include <cmath>

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/height_model.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

namespace {

using core::InlineSpan;

StageResult check_offset(std::string_view text, std::uint64_t offset) {
  if (offset > text.size()) return std::unexpected(fmt::format("offset {} beyond text length {}", offset, text.size()));
  if (!is_char_boundary(text, offset)) return std::unexpected(fmt::format("offset {} is not a char boundary", offset));
  return {};
}

std::string no_text_edits(const StagedBlock& b) {
  return fmt::format("block {} payload {} does not accept text edits", b.block_id, payload_discriminant(b.payload));
}

StageResult check_text_range(std::string_view text, core::Range r) {
  if (r.end < r.start || r.end > text.size()) {
    return std::unexpected(fmt::format("text range {}..{} is invalid for {} bytes", r.start, r.end, text.size()));
  }
  if (!is_char_boundary(text, r.start) || !is_char_boundary(text, r.end)) {
    return std::unexpected(fmt::format("text range {}..{} is not on UTF-8 boundaries", r.start, r.end));
  }
  return {};
}

StageResult replace_spans_in_plain_text(std::string& text, const core::TextEditOperation::ReplaceSpans& o) {
  PLATFORM_TRY_VOID(check_text_range(text, o.range));
  if (core::rich_text_has_marks(o.old_spans) || core::rich_text_has_marks(o.new_spans)) {
    return std::unexpected(std::string("code and HTML text surfaces do not accept inline marks"));
  }
  if (core::rich_text_plain_text(o.old_spans) != std::string_view(text).substr(o.range.start, o.range.end - o.range.start)) {
    return std::unexpected(std::string("text replacement before spans no longer match before state"));
  }
  text.replace(o.range.start, o.range.end - o.range.start, core::rich_text_plain_text(o.new_spans));
  return {};
}

// The spans inside [start, end), clipped, marks kept, normalised; none for an
// empty range.
std::vector<InlineSpan> spans_in_range(const std::vector<InlineSpan>& spans, std::uint64_t start, std::uint64_t end) {
  std::vector<InlineSpan> out;
  if (start >= end) return out;
  std::uint64_t o = 0;
  for (const auto& s : spans) {
    const std::uint64_t a = std::max(start, o), b = std::min(end, o + s.text.size());
    if (a < b) out.push_back(InlineSpan{s.text.substr(a - o, b - a), s.marks});
    o += s.text.size();
  }
  out = normalize_inline_spans(std::move(out));
  if (out.size() == 1 && out[0].text.empty()) out.clear();
  return out;
}

std::optional<std::uint64_t> text_like_len(const core::BlockPayload& p) {
  if (const auto* r = p.get_if<core::RichTextBody>()) return core::rich_text_len(r->spans);
  if (const auto* c = p.get_if<core::CodeBody>()) return c->text.size();
  if (const auto* h = p.get_if<core::HtmlBody>()) return h->html.size();
  return std::nullopt;
}

double replaced_height(const core::BlockIndexRecord& rec, const core::block_op::ReplacePayload& o) {
  const auto& m = rec.layout_meta;
  if (o.before_kind == o.after_kind && m.measured_height && std::isfinite(*m.measured_height) &&
      *m.measured_height > 0.0) {
    const auto model = block_height_model(o.after_kind);
    const auto b = text_like_len(o.before_payload), a = text_like_len(o.after_payload);
    if (b && a && *b > 0 && model.kind == HeightModel::Kind::Text && model.line_height > 0.0) {
      const double l = model.line_height;
      const double lines = std::max(std::round(*m.measured_height / l), 1.0);
      const double new_lines = std::max(std::ceil(static_cast<double>(*a) / static_cast<double>(*b) * lines), 1.0);
      return std::max(*m.measured_height - l * (lines - new_lines), 1.0);
    }
  }
  return estimate_block_height(o.after_kind, o.after_payload, estimate_width_for(o.after_kind));
}

StageResult replace_spans(const DocumentRuntime& rt, TransactionStaging& s, const core::TextEditOperation::ReplaceSpans& o) {
  if (o.surface_id.kind == core::SurfaceId::Kind::Ephemeral) {
    return std::unexpected(std::string("ephemeral text surfaces cannot be persisted"));
  }
  PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o.surface_id.block_id));
  if (o.surface_id.kind == core::SurfaceId::Kind::Block) {
    if (auto* c = b->payload.get_if<core::CodeBody>()) return replace_spans_in_plain_text(c->text, o);
    if (auto* h = b->payload.get_if<core::HtmlBody>()) {
      h->sanitized = false;
      return replace_spans_in_plain_text(h->html, o);
    }
  }
  PLATFORM_TRY(std::vector<InlineSpan> * target, surface_spans(b->payload, o.surface_id));
  const std::string text = core::rich_text_plain_text(*target);
  PLATFORM_TRY_VOID(check_text_range(text, o.range));
  if (spans_in_range(*target, o.range.start, o.range.end) != o.old_spans) {
    return std::unexpected(std::string("text replacement before spans no longer matches before state"));
  }
  *target = normalize_inline_spans(core::RichText::splice(std::move(*target), o.range.start, o.range.end, o.new_spans));
  return {};
}

}  // namespace

std::vector<InlineSpan> rich_spans_in_range(const std::vector<InlineSpan>& spans, std::uint64_t start,
                                            std::uint64_t end) {
  return spans_in_range(spans, start, end);
}

StageResult stage_text_operation(const DocumentRuntime& rt, TransactionStaging& s, const core::EditOperation& op) {
  using E = core::EditOperation;
  if (const auto* o = std::get_if<E::InsertText>(&op.value)) {
    PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    if (auto* r = b->payload.get_if<core::RichTextBody>()) {
      PLATFORM_TRY_VOID(check_offset(core::rich_text_plain_text(r->spans), o->offset));
      r->spans = normalize_inline_spans(
          core::RichText::splice(std::move(r->spans), o->offset, o->offset, {InlineSpan{o->text, {}}}));
      return {};
    }
    if (auto* c = b->payload.get_if<core::CodeBody>()) {
      PLATFORM_TRY_VOID(check_offset(c->text, o->offset));
      c->text.insert(o->offset, o->text);
      return {};
    }
    return std::unexpected(no_text_edits(*b));
  }
  if (const auto* o = std::get_if<E::DeleteText>(&op.value)) {
    PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    if (o->range.end < o->range.start) {
      return std::unexpected(fmt::format("inverted range {}..{}", o->range.start, o->range.end));
    }
    if (auto* r = b->payload.get_if<core::RichTextBody>()) {
      const std::string text = core::rich_text_plain_text(r->spans);
      PLATFORM_TRY_VOID(check_offset(text, o->range.start));
      PLATFORM_TRY_VOID(check_offset(text, o->range.end));
      r->spans = normalize_inline_spans(core::RichText::splice(std::move(r->spans), o->range.start, o->range.end, {}));
      return {};
    }
    if (auto* c = b->payload.get_if<core::CodeBody>()) {
      PLATFORM_TRY_VOID(check_offset(c->text, o->range.start));
      PLATFORM_TRY_VOID(check_offset(c->text, o->range.end));
      c->text.erase(o->range.start, o->range.end - o->range.start);
      return {};
    }
    return std::unexpected(no_text_edits(*b));
  }
  if (const auto* t = std::get_if<core::TextEditOperation>(&op.value)) return replace_spans(rt, s, std::get<0>(t->value));
  const auto& block_op = std::get<core::BlockEditOperation>(op.value);
  if (const auto* o = std::get_if<core::block_op::ReplacePayload>(&block_op.value)) {
    if (!s.has_record(o->block_id)) return std::unexpected(fmt::format("block {} does not exist", o->block_id));
    PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    if (!(b->kind == o->before_kind) || !(b->payload == o->before_payload)) {
      return std::unexpected(fmt::format("block {} payload no longer matches before state", o->block_id));
    }
    b->kind = o->after_kind;
    b->payload = o->after_payload;
    core::BlockIndexRecord* rec = s.find_record(o->block_id);
    rec->layout_meta.estimated_height = replaced_height(*rec, *o);
    rec->layout_meta.measured_height.reset();
    rec->layout_meta.dirty = true;
    const std::uint16_t tag = core::rich_block_kind_u16_tag(o->after_kind);
    if (rec->kind_tag != tag) {
      // A kind change reaches the ordered list (list numbering, folding).
      rec->kind_tag = tag;
      s.structure_changed = true;
    }
    return {};
  }
  const auto& o = std::get<core::block_op::SetAttrs>(block_op.value);
  if (!s.has_record(o.block_id)) return std::unexpected(fmt::format("block {} does not exist", o.block_id));
  const core::BlockAttrs current = current_block_attrs(rt, s, o.block_id);
  if (current != o.before) return std::unexpected(fmt::format("block {} attrs no longer match before state", o.block_id));
  PLATFORM_TRY_VOID(stage_block_for_edit(rt, s, o.block_id));
  s.attrs.insert_or_assign(o.block_id, o.after);
  const bool flags_change = current.folded != o.after.folded || current.locked != o.after.locked;
  core::BlockIndexRecord* rec = s.find_record(o.block_id);
  rec->flags = (rec->flags & ~3u) | (o.after.folded ? 1u : 0u) | (o.after.locked ? 2u : 0u);
  if (flags_change) s.structure_changed = true;
  return {};
}

}  // namespace tovrel::runtime
