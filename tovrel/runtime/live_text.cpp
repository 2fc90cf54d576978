// The single-byte insertion into a live text and the two commits of the typing
// path that journal an edit already made in the live text.
#include "tovrel/runtime/live_text.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/local_transactions.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

std::string display(const LiveTextError& e) {
  if (const auto* not_single = std::get_if<live_text_error::NotSingleByte>(&e)) {
    return fmt::format("byte 0x{:02X} is not a single-byte character", not_single->byte);
  }
  return fmt::format("invalid text offset {}", std::get<live_text_error::InvalidOffset>(e).offset);
}

std::expected<std::pair<std::uint64_t, std::uint64_t>, LiveTextError> live_text_insert_byte(TextModel& model,
                                                                                             std::uint64_t offset,
                                                                                             char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (b >= 0x80) return std::unexpected(live_text_error::NotSingleByte{b});
  if (!is_char_boundary(model.text, offset)) {
    return std::unexpected(live_text_error::InvalidOffset{offset});
  }
  model.text.insert(model.text.begin() + static_cast<std::ptrdiff_t>(offset), byte);
  for (auto& r : model.ranges) {
    if (r.start >= offset) {
      ++r.start;
      ++r.end;
    } else if (r.end > offset) {
      ++r.end;
    }
  }
  return std::pair<std::uint64_t, std::uint64_t>{offset, offset + 1};
}

std::vector<core::InlineSpan> live_text_spans_in_range(const TextModel& model, std::uint64_t start,
                                                       std::uint64_t end) {
  end = std::min<std::uint64_t>(end, model.text.size());
  if (start >= end) return {};
  if (model.kind == TextModel::Kind::Plain) return {core::InlineSpan{model.text.substr(start, end - start), {}}};
  // Cut points: the range ends and every mark boundary inside it.
  std::vector<std::uint64_t> cuts{start, end};
  for (const auto& r : model.ranges) {
    for (std::uint64_t c : {r.start, r.end}) {
      if (c > start && c < end) cuts.push_back(c);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<core::InlineSpan> out;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    core::InlineSpan span{model.text.substr(cuts[i], cuts[i + 1] - cuts[i]), {}};
    for (const auto& r : model.ranges) {
      if (r.start <= cuts[i] && cuts[i + 1] <= r.end && r.value < model.marks.size()) {
        const auto& mark = model.marks[r.value];
        if (std::find(span.marks.begin(), span.marks.end(), mark) == span.marks.end()) span.marks.push_back(mark);
      }
    }
    out.push_back(std::move(span));
  }
  out = normalize_inline_spans(std::move(out));
  if (out.size() == 1 && out[0].text.empty()) out.clear();
  return out;
}

namespace {

constexpr std::string_view kEphemeralTarget = "pre-applied document text cannot target an ephemeral surface";

core::EditOperation replace_spans(const core::SurfaceId& surface, std::uint64_t start, std::uint64_t end,
                                  std::vector<core::InlineSpan> old_spans, std::vector<core::InlineSpan> new_spans) {
  return core::TextEditOperation{
      core::text_op::ReplaceSpans{surface, core::Range{start, end}, std::move(old_spans), std::move(new_spans)}};
}

// Marks the block's layout stale after a journaled text edit; `expected`
// bumps the layout version only when it is still the one the edit began on.
void mark_layout_stale(DocumentRuntime& rt, BlockId id, std::optional<std::uint64_t> expected) {
  auto p = rt.structure().index().position_of(id);
  if (!p) return;
  rt.mark_layout_dirty(*p, expected);
  rt.note_stale_layout(id);
}

}  // namespace

std::pair<core::EditOperation, core::EditOperation> pre_applied_text_operations(const PreAppliedTextEdit& e) {
  using V = core::BlockPayload::Variant;
  const bool both_html = e.before_payload.variant() == V::Html && e.after_payload.variant() == V::Html;
  if (!e.after_text || !(e.before_kind == e.after_kind) || both_html) {
    const BlockId id = e.surface.block_id;
    return {core::BlockEditOperation{
                core::block_op::ReplacePayload{id, e.before_kind, e.before_payload, e.after_kind, e.after_payload}},
            core::BlockEditOperation{
                core::block_op::ReplacePayload{id, e.after_kind, e.after_payload, e.before_kind, e.before_payload}}};
  }
  const auto& after = *e.after_text;
  if (splice_rich_text(e.before_text, e.range_start, e.range_end, e.inserted_text) == after) {
    const std::uint64_t new_end = saturating_add<std::uint64_t>(e.range_start, e.inserted_text.size());
    auto old_spans = rich_spans_in_range(e.before_text, e.range_start, e.range_end);
    auto new_spans = rich_spans_in_range(after, e.range_start, new_end);
    return {replace_spans(e.surface, e.range_start, e.range_end, old_spans, new_spans),
            replace_spans(e.surface, e.range_start, new_end, new_spans, old_spans)};
  }
  auto whole = [](const std::vector<core::InlineSpan>& spans) {
    return rich_spans_in_range(spans, 0, core::rich_text_len(spans));
  };
  const auto before_len = core::rich_text_len(e.before_text), after_len = core::rich_text_len(after);
  return {replace_spans(e.surface, 0, before_len, whole(e.before_text), whole(after)),
          replace_spans(e.surface, 0, after_len, whole(after), whole(e.before_text))};
}

void DocumentRuntime::commit_pre_applied_text(const PreAppliedTextEdit& edit) {
  if (edit.surface.kind == core::SurfaceId::Kind::Ephemeral) platform::base::fatal(kEphemeralTarget);
  auto [forward, inverse] = pre_applied_text_operations(edit);
  core::EditTransaction t = transaction_from_operations(edit.transaction_id, edit.kind, edit.transaction_id,
                                                        {std::move(forward)}, {std::move(inverse)});
  t.origin = edit.origin;
  t.preconditions = {core::TransactionPrecondition{core::TransactionPrecondition::Kind::BlockContentVersion,
                                                    edit.surface.block_id, edit.before_content_version}};
  t.before_selection = edit.before_selection;
  t.after_selection = edit.after_selection;
  t.before_anchor = edit.before_anchor;
  t.after_anchor = edit.after_anchor;
  journal_local(std::move(t));
  mark_layout_stale(*this, edit.surface.block_id, edit.base_layout_version);
}

void DocumentRuntime::commit_typed_character(core::EditTransaction t, const core::SurfaceId& surface,
                                             std::uint64_t offset) {
  if (surface.kind == core::SurfaceId::Kind::Ephemeral) platform::base::fatal(kEphemeralTarget);
  const BlockId id = surface.block_id;
  auto model = data_.text_models().find(id);
  if (model == data_.text_models().end())
    platform::base::fatal(fmt::format("missing typed text surface for block {}", id));
  const TextModel& m = model->second;
  std::vector<core::InlineSpan> typed;
  if (m.kind == TextModel::Kind::Rich) {
    typed = live_text_spans_in_range(m, offset, offset + 1);
  } else if (offset < m.text.size() && is_char_boundary(m.text, offset) && is_char_boundary(m.text, offset + 1)) {
    typed.push_back(core::InlineSpan{m.text.substr(offset, 1), {}});
  }
  if (typed.empty()) platform::base::fatal(fmt::format("missing typed text surface for block {}", id));
  if (!structure_.index().position_of(id))
    platform::base::fatal(fmt::format("missing layout metadata for block {}", id));
  t.ops = core::make_shared_operations({replace_spans(surface, offset, offset, {}, typed)});
  t.inverse_ops = core::make_shared_operations({replace_spans(surface, offset, offset + 1, std::move(typed), {})});
  journal_local(std::move(t));
  mark_layout_stale(*this, id, std::nullopt);
}

}  // namespace tovrel::runtime
