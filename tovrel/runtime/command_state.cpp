// Read-only questions the session asks when it decides whether a command is
// enabled, and the versions an inline-AI request is built against.
#include "platform/base/format.h"
#include "platform/base/utf8.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

namespace {

const core::TablePayload* table_of(const DocumentRuntime& rt, BlockId id) {
  const ResidentPayload* r = rt.resident(id);
  return r != nullptr ? r->payload.get_if<core::TablePayload>() : nullptr;
}

bool on_char_boundary(std::string_view text, std::uint64_t at) {
  return at >= text.size() || platform::base::is_char_boundary(text, at);
}

}  // namespace

bool DocumentRuntime::has_block(BlockId id) const {
  return resident(id) != nullptr || structure_.index().position_of(id).has_value();
}

bool DocumentRuntime::is_heading_block(BlockId id) const {
  auto kind = block_kind(id);
  return kind && kind->is(core::RichBlockKind::Variant::Heading);
}

bool DocumentRuntime::focused_range_has_kind(BlockId id, std::uint64_t start, std::uint64_t end,
                                             const core::RichBlockKind& kind) const {
  if (start >= end || selection_.focused_block() != id) return false;
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return false;
  const auto* rich = r->payload.get_if<core::RichTextBody>();
  if (rich == nullptr) return false;
  const std::string text = core::rich_text_plain_text(rich->spans);
  if (end > text.size() || !on_char_boundary(text, start) || !on_char_boundary(text, end)) return false;
  return r->kind == kind || can_transform_block(id, kind);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> DocumentRuntime::table_dimensions(BlockId id) const {
  const auto* t = table_of(*this, id);
  if (t == nullptr) return std::nullopt;
  return std::pair<std::uint64_t, std::uint64_t>{t->rows.size(), t->columns.size()};
}

bool DocumentRuntime::table_range_valid(BlockId id, std::uint64_t start_row, std::uint64_t start_col,
                                        std::uint64_t end_row, std::uint64_t end_col) const {
  auto dims = table_dimensions(id);
  return dims && start_row <= end_row && end_row < dims->first && start_col <= end_col && end_col < dims->second;
}

bool DocumentRuntime::table_axis_index_valid(BlockId id, TableAxis axis, std::uint64_t index) const {
  auto dims = table_dimensions(id);
  return dims && index < (axis == TableAxis::Row ? dims->first : dims->second);
}

bool DocumentRuntime::table_axis_insert_valid(BlockId id, TableAxis axis, std::uint64_t index) const {
  auto dims = table_dimensions(id);
  return dims && index <= (axis == TableAxis::Row ? dims->first : dims->second);
}

std::optional<InlineAiPreview> DocumentRuntime::ai_preview_state() const {
  if (!selection_.ai_preview() || !ai_preview_is_current(*selection_.ai_preview())) return std::nullopt;
  return selection_.ai_preview();
}

std::expected<std::vector<std::pair<BlockId, std::uint64_t>>, RuntimeError> DocumentRuntime::ai_target_versions(
    const std::vector<BlockId>& targets) const {
  std::vector<std::pair<BlockId, std::uint64_t>> out;
  for (BlockId id : targets) {
    const ResidentPayload* r = resident(id);
    if (r == nullptr) return std::unexpected(runtime_error::AiTargetNotLoaded{id});
    out.emplace_back(id, r->content_version);
  }
  return out;
}

}  // namespace tovrel::runtime
