// Moving a block with its subtree under another parent or before another
// block, and whether indent and outdent can act on the focused block.
#include <algorithm>

#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using V = core::RichBlockKind::Variant;

bool is_container_kind(const core::RichBlockKind& kind) {
  switch (kind.variant()) {
    case V::Quote: case V::Callout: case V::Todo: case V::BulletedList: case V::NumberedList: case V::Toggle:
    case V::ColumnsGroup: case V::Column:
      return true;
    default:
      return false;
  }
}

namespace {

// Indent and outdent of these act on the lines of their text.
bool is_text_indent_kind(const core::RichBlockKind& kind) {
  return kind.is(V::Quote) || kind.is(V::Callout) || kind.is(V::Code) || kind.is(V::RawMarkdown);
}

std::optional<std::size_t> index_in(const std::vector<BlockId>& ids, BlockId id) {
  auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ids.begin());
}

}  // namespace

std::expected<bool, RuntimeError> DocumentRuntime::move_block_to_parent(BlockId id, std::optional<BlockId> parent,
                                                                       std::uint64_t index) {
  auto before = capture_selection_before();
  auto selected = sorted_selected_blocks();
  auto p = structure_.index().position_of(id);
  if (!p) return false;
  const auto current_parent = structure_.index().parents[*p];
  auto i = index_in(child_ids(current_parent), id);
  if (!i) return false;
  if (parent == current_parent && index == *i) return false;
  if (parent) {
    auto q = structure_.index().position_of(*parent);
    if (!q) return false;
    if (*q >= *p && *q < subtree_end(*p)) return false;
    if (!is_container_kind(kind_at_position(*q))) return false;
  }
  std::vector<core::EditOperation> ops{core::edit_op::MoveBlockToParent{id, parent, index}};
  std::vector<core::EditOperation> inverse{core::edit_op::MoveBlockToParent{id, current_parent, *i}};
  std::vector<core::TransactionPrecondition> pre{
      {core::TransactionPrecondition::Kind::StructureVersion, structure_.index().structure_version, 0}};
  return commit_local_structure_transaction(core::TransactionKind::BlockStructureChange, core::TransactionOrigin::User,
                                            std::move(ops), std::move(inverse), std::move(pre), before, before,
                                            selected, selected);
}

std::expected<bool, RuntimeError> DocumentRuntime::move_block_before(BlockId id, std::optional<BlockId> before) {
  auto p = structure_.index().position_of(id);
  if (!p) return false;
  const auto current_parent = structure_.index().parents[*p];
  auto i = index_in(child_ids(current_parent), id);
  std::optional<BlockId> target = current_parent;
  std::uint64_t k = 0;
  if (before) {
    if (auto a = structure_.index().position_of(*before)) target = structure_.index().parents[*a];
    const auto siblings = child_ids(target);
    auto at = index_in(siblings, *before);
    k = at ? *at : siblings.size();
    // B's removal shifts the later siblings of its own parent up by one.
    if (i && target == current_parent && *i < k) --k;
  } else {
    const auto siblings = child_ids(current_parent);
    k = siblings.empty() ? 0 : siblings.size() - 1;
  }
  return move_block_to_parent(id, target, k);
}

bool DocumentRuntime::can_indent_focused() const {
  if (!selection_.focused_block()) return false;
  const BlockId id = *selection_.focused_block();
  auto pos = structure_.index().position_of(id);
  const auto kind = block_kind(id);
  if (kind && is_text_indent_kind(*kind)) return data_.text_models().contains(id);
  if (!pos) return false;
  const auto siblings = child_ids(structure_.index().parents[*pos]);
  auto i = index_in(siblings, id);
  if (!i || *i == 0) return false;
  auto prev = structure_.index().position_of(siblings[*i - 1]);
  return prev && is_container_kind(kind_at_position(*prev));
}

bool DocumentRuntime::can_outdent_focused() const {
  if (!selection_.focused_block()) return false;
  const BlockId id = *selection_.focused_block();
  const auto kind = block_kind(id);
  if (kind && is_text_indent_kind(*kind)) {
    auto m = data_.text_models().find(id);
    if (m == data_.text_models().end()) return false;
    const std::string& text = m->second.text;
    std::uint64_t caret =
        selection_.editing_session() && selection_.focused_block() == id ? selection_.editing_session()->caret() : 0;
    caret = std::min<std::uint64_t>(caret, text.size());
    const auto nl = caret == 0 ? std::string::npos : text.rfind('\n', caret - 1);
    const std::uint64_t line_start = nl == std::string::npos ? 0 : nl + 1;
    return line_start < text.size() && text[line_start] == ' ';
  }
  auto pos = structure_.index().position_of(id);
  return pos && structure_.index().parents[*pos].has_value();
}

}  // namespace tovrel::runtime
