// Placing the caret in a block and reading table cells.
#include "platform/base/saturating.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

std::expected<bool, RuntimeError> DocumentRuntime::set_caret_in_block(BlockId id, std::uint64_t offset, bool extend) {
  selection_.clear_caret_anchors();
  selection_.clear_typing_marks();
  if (!selection_.editing_session() || selection_.focused_block() != id) return false;
  auto model = data_.text_models().find(id);
  if (model == data_.text_models().end()) return std::unexpected(runtime_error::MissingTextModel{id});
  return selection_.move_caret(id, model->second.text, offset, extend);
}

std::optional<std::string> DocumentRuntime::table_cell_text(BlockId id, std::uint64_t row, std::uint64_t column) const {
  auto it = data_.table_runtimes().find(id);
  if (it == data_.table_runtimes().end() || !it->second->payload) return std::nullopt;
  const core::TablePayload& t = *it->second->payload;
  auto cell_at = [&](std::uint64_t r, std::uint64_t c) -> const core::TableCellPayload* {
    if (r >= t.rows.size() || c >= t.rows[r].cells.size()) return nullptr;
    return &t.rows[r].cells[c];
  };
  const core::TableCellPayload* cell = cell_at(row, column);
  if (cell && cell->merge.kind == core::TableCellMerge::Kind::Covered) cell = cell_at(cell->merge.a, cell->merge.b);
  if (cell == nullptr) return std::nullopt;
  std::string text;
  for (const auto& span : cell->spans) text += span.text;
  return text;
}

}  // namespace tovrel::runtime
