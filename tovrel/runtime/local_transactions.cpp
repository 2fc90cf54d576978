// Transactions built by the editor's own edits: the builder, the touched-block
// rule and the local structure commit with its scroll anchors.
#include "tovrel/runtime/local_transactions.h"

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

std::vector<BlockId> touched_blocks(const core::EditOperation& op) {
  using E = core::EditOperation;
  return std::visit(
      [](const auto& o) -> std::vector<BlockId> {
        using O = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<O, E::InsertText> || std::is_same_v<O, E::DeleteText> ||
                      std::is_same_v<O, E::SplitBlock> || std::is_same_v<O, E::DeleteBlock> ||
                      std::is_same_v<O, E::MoveBlock> || std::is_same_v<O, E::MoveBlockToParent> ||
                      std::is_same_v<O, E::SetBlockKind>) {
          return {o.block_id};
        } else if constexpr (std::is_same_v<O, E::MergeBlocks>) {
          return {o.current, o.previous};
        } else if constexpr (std::is_same_v<O, E::InsertBlock>) {
          return {o.block.id};
        } else if constexpr (std::is_same_v<O, E::InsertBlocks>) {
          std::vector<BlockId> ids;
          ids.reserve(o.blocks.size());
          for (const auto& b : o.blocks) ids.push_back(b.id);
          return ids;
        } else if constexpr (std::is_same_v<O, E::DeleteBlockRange> || std::is_same_v<O, E::MoveBlockRange>) {
          return {};
        } else if constexpr (std::is_same_v<O, core::TextEditOperation>) {
          const auto& s = std::get<0>(o.value).surface_id;
          if (s.kind == core::SurfaceId::Kind::Ephemeral) return {};
          return {s.block_id};
        } else if constexpr (std::is_same_v<O, core::CommentEditOperation>) {
          using C = core::CommentEditOperation;
          const core::CommentAnchor* a = nullptr;
          if (const auto* c = std::get_if<C::CreateThread>(&o.value)) a = &c->thread.anchor;
          if (const auto* c = std::get_if<C::DeleteThread>(&o.value)) a = &c->thread.anchor;
          if (const auto* c = std::get_if<C::MoveAnchor>(&o.value)) a = &c->after;
          if (a == nullptr || a->surface_id.kind == core::SurfaceId::Kind::Ephemeral) return {};
          return {a->surface_id.block_id};
        } else {
          return {std::visit([](const auto& x) -> BlockId { return x.block_id; }, o.value)};
        }
      },
      op.value);
}

core::EditTransaction transaction_from_operations(std::uint64_t id, core::TransactionKind kind, std::uint64_t timestamp,
                                                  std::vector<core::EditOperation> ops,
                                                  std::vector<core::EditOperation> inverse_ops) {
  core::EditTransaction t;
  t.id = id;
  t.kind = kind;
  t.timestamp = timestamp;
  std::unordered_set<BlockId> seen;
  for (const auto* list : {&ops, &inverse_ops}) {
    for (const auto& op : *list) {
      for (BlockId b : touched_blocks(op)) {
        if (seen.insert(b).second) t.affected_blocks.push_back(b);
      }
    }
  }
  t.ops = core::make_shared_operations(std::move(ops));
  t.inverse_ops = core::make_shared_operations(std::move(inverse_ops));
  return t;
}

namespace {
std::optional<core::ScrollAnchor> anchor_at_scroll(const DocumentRuntime& rt) {
  const double y = rt.layout().scroll().global_y;
  auto loc = rt.layout().heights().locate(y);
  if (!loc || loc->index >= rt.structure().visible().count()) return std::nullopt;
  const BlockId id = rt.structure().visible().ids[loc->index];
  return core::ScrollAnchor::make(id, y - loc->top, 0.0);
}
}  // namespace

std::expected<bool, RuntimeError> DocumentRuntime::commit_local_structure_transaction(
    core::TransactionKind kind, core::TransactionOrigin origin, std::vector<core::EditOperation> ops,
    std::vector<core::EditOperation> inverse_ops, std::vector<core::TransactionPrecondition> preconditions,
    std::optional<core::DocumentSelection> before_selection, std::optional<core::DocumentSelection> after_selection,
    std::vector<BlockId> before_selected_blocks, std::vector<BlockId> after_selected_blocks) {
  if (ops.empty()) return false;
  if (inverse_ops.empty()) return std::unexpected(runtime_error::LocalStructureTransactionWithoutInverse{});
  selection_.clear_typing_marks();
  const std::uint64_t id = take_transaction_id();
  core::EditTransaction t = transaction_from_operations(id, kind, id, std::move(ops), std::move(inverse_ops));
  t.origin = origin;
  t.preconditions = std::move(preconditions);
  t.before_selection = std::move(before_selection);
  t.after_selection = std::move(after_selection);
  t.before_selected_blocks = std::move(before_selected_blocks);
  t.after_selected_blocks = std::move(after_selected_blocks);
  t.before_anchor = anchor_at_scroll(*this);
  auto applied = apply_transaction(t, origin);
  if (!applied) return std::unexpected(runtime_error::Transaction{std::move(applied.error())});
  const auto after = anchor_at_scroll(*this);
  if (!history_.undo().undo_entries.empty()) {
    auto& e = history_.edit_undo().undo_entries.back();
    if (e.transaction && e.transaction->id == id) e.transaction->after_anchor = after;
  }
  history_.set_journaled_after_anchor(id, after);
  return true;
}

std::expected<KindChange, RuntimeError> plan_block_kind_change(const DocumentRuntime& rt, BlockId id,
                                                              const core::RichBlockKind& target) {
  const ResidentPayload* r = rt.resident(id);
  if (r == nullptr) return std::unexpected(runtime_error::PayloadNotHydrated{id});
  const auto from_tag = core::rich_block_kind_u16_tag(r->kind);
  const auto to_tag = core::rich_block_kind_u16_tag(target);
  // A tag round-trips only kinds whose parameters it holds; any other change
  // replaces the payload with both kinds in full, so undo restores a callout
  // variant, a to-do state, a language or a custom name exactly.
  const bool tag_only = core::rich_block_kind_from_u16_tag(from_tag) == r->kind &&
                        core::rich_block_kind_from_u16_tag(to_tag) == target;
  KindChange c;
  if (tag_only) {
    c.forward.push_back(core::edit_op::SetBlockKind{id, to_tag});
    c.inverse.push_back(core::edit_op::SetBlockKind{id, from_tag});
  } else {
    core::block_op::ReplacePayload f{id, r->kind, r->payload, target, r->payload};
    c.inverse.push_back(core::BlockEditOperation{core::block_op::ReplacePayload{id, target, r->payload, r->kind, r->payload}});
    c.forward.push_back(core::BlockEditOperation{std::move(f)});
  }
  return c;
}

}  // namespace tovrel::runtime
