// The staging's lazy record list, the dispatch of operations and the shared
// rules every family uses to read a block for editing.
#include "tovrel/runtime/transaction_staging.h"

#include <algorithm>
#include <unordered_set>

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

core::BlockIndexRecord* TransactionStaging::find_record(BlockId id) {
  if (auto it = overrides_.find(id); it != overrides_.end()) return &it->second;
  auto p = editor_.position_of(id);
  if (!p) return nullptr;
  return &overrides_.emplace(id, editor_.record(*p)).first->second;
}

void TransactionStaging::flush_record_edits() {
  for (const auto& [id, rec] : overrides_) {
    auto p = editor_.position_of(id);
    if (!p) continue;
    if (editor_.record(*p) != rec) editor_.assign(*p, rec);
  }
  overrides_.clear();
}

std::expected<StagedBlock*, std::string> stage_block(const DocumentRuntime& rt, TransactionStaging& s, BlockId id) {
  if (s.deleted.contains(id)) return std::unexpected(fmt::format("block {} was deleted earlier in this transaction", id));
  if (auto it = s.blocks.find(id); it != s.blocks.end()) return &it->second;
  if (!s.has_record(id)) return std::unexpected(fmt::format("block {} does not exist", id));
  const ResidentPayload* r = rt.resident(id);
  if (r == nullptr) return std::unexpected(fmt::format("payload for block {} is not hydrated", id));
  StagedBlock copy = *r;
  if (copy.kind.is(core::RichBlockKind::Variant::Table)) {
    if (auto t = rt.data().table_runtimes().find(id);
        t != rt.data().table_runtimes().end() && t->second && t->second->payload) {
      copy.payload = *t->second->payload;
    }
  }
  return &s.blocks.emplace(id, std::move(copy)).first->second;
}

std::expected<StagedBlock*, std::string> stage_block_for_edit(const DocumentRuntime& rt, TransactionStaging& s,
                                                              BlockId id) {
  PLATFORM_TRY(StagedBlock * b, stage_block(rt, s, id));
  s.touched.insert(id);
  s.content_changed.insert(id);
  return b;
}

StageResult stage_operation(const DocumentRuntime& rt, TransactionStaging& s, const core::EditOperation& op) {
  return std::visit(
      [&](const auto& v) -> StageResult {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, core::EditOperation::InsertText> ||
                      std::is_same_v<T, core::EditOperation::DeleteText> ||
                      std::is_same_v<T, core::TextEditOperation> || std::is_same_v<T, core::BlockEditOperation>) {
          return stage_text_operation(rt, s, op);
        } else if constexpr (std::is_same_v<T, core::TableEditOperation>) {
          return stage_table_operation(rt, s, v);
        } else if constexpr (std::is_same_v<T, core::CollectionEditOperation>) {
          return stage_collection_operation(rt, s, v);
        } else if constexpr (std::is_same_v<T, core::CommentEditOperation>) {
          return stage_comment_operation(rt, s, v);
        } else if constexpr (std::is_same_v<T, core::AssetEditOperation>) {
          return stage_asset_operation(rt, s, v);
        } else {
          return stage_structure_operation(rt, s, op);
        }
      },
      op.value);
}

namespace {

// The validation walk over any sequence of (id, parent, depth) rows.
template <typename At>
StageResult walk_structure(std::size_t n, At at, bool check_duplicates) {
  std::unordered_set<BlockId> seen;
  if (check_duplicates) seen.reserve(n);
  std::vector<std::pair<BlockId, std::uint16_t>> stack;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [id, parent, depth] = at(i);
    if (check_duplicates && !seen.insert(id).second) {
      return std::unexpected(fmt::format("duplicate block id {}", id));
    }
    while (!stack.empty() && stack.back().second >= depth) stack.pop_back();
    if (stack.empty()) {
      if (parent) return std::unexpected(fmt::format("block {} has parent {} but no ancestor", id, *parent));
      if (depth != 0) return std::unexpected(fmt::format("root block {} must have depth 0, got {}", id, depth));
    } else {
      const auto& a = stack.back();
      if (!parent) return std::unexpected(fmt::format("root block {} must have depth 0, got {}", id, depth));
      if (*parent != a.first || depth != a.second + 1) {
        return std::unexpected(fmt::format("block {} parent/depth mismatch: parent {}, nearest ancestor {} at depth {}",
                                           id, *parent, a.first, a.second));
      }
    }
    stack.emplace_back(id, depth);
  }
  return {};
}

struct Row {
  BlockId id;
  const std::optional<BlockId>& parent;
  std::uint16_t depth;
};

}  // namespace

StageResult validate_structure(const std::vector<core::BlockIndexRecord>& records, bool check_duplicates) {
  return walk_structure(
      records.size(), [&](std::size_t i) { return Row{records[i].id, records[i].parent_id, records[i].depth}; },
      check_duplicates);
}

StageResult validate_structure(const StructureIndex& x, bool check_duplicates) {
  return walk_structure(
      x.len(), [&](std::size_t i) { return Row{x.ids[i], x.parents[i], x.depths[i]}; }, check_duplicates);
}

bool edits_keep_structure_valid(StructureEditor& editor) {
  if (!editor.in_place() || !editor.index().tree_verified) return false;
  editor.sync_positions();
  const StructureIndex& x = editor.index();
  std::vector<std::size_t> at;
  at.reserve(editor.ids_to_check().size());
  for (BlockId id : editor.ids_to_check()) {
    if (auto p = editor.position_of(id)) at.push_back(*p);
  }
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  // In document order, so every record before the one checked passes (the
  // unchecked ones kept their predecessor and ancestors): the walk's stack
  // then holds the predecessor's ancestor chain, found through the parents.
  for (std::size_t p : at) {
    const std::uint16_t d = x.depths[p];
    const auto& parent = x.parents[p];
    if (d == 0 || p == 0) {
      if (parent || d != 0) return false;
      continue;
    }
    std::size_t a = p - 1;
    while (x.depths[a] >= d) {
      const auto& up = x.parents[a];
      if (!up) return false;
      auto it = x.positions.find(*up);
      if (it == x.positions.end() || it->second >= a) return false;
      a = it->second;
    }
    if (!parent || *parent != x.ids[a] || d != x.depths[a] + 1) return false;
  }
  for (BlockId id : editor.inserted_ids()) {
    auto p = editor.position_of(id);
    if (p && x.layout_metas[*p].block_id != id) return false;
  }
  return true;
}

std::string payload_discriminant(const core::BlockPayload& p) {
  // Empty stands at 12 in the stored order; the in-memory Unknown after it.
  const auto v = p.variant();
  std::size_t k = static_cast<std::size_t>(v);
  if (v == core::BlockPayload::Variant::Empty) k = 12;
  if (v == core::BlockPayload::Variant::Unknown) k = 13;
  return fmt::format("Discriminant({})", k);
}

std::expected<std::vector<core::InlineSpan>*, std::string> surface_spans(core::BlockPayload& payload,
                                                                         const core::SurfaceId& surface) {
  using K = core::SurfaceId::Kind;
  const auto id = surface.block_id;
  switch (surface.kind) {
    case K::Block:
      if (auto* r = payload.get_if<core::RichTextBody>()) return &r->spans;
      return std::unexpected(fmt::format("block {} is not an editable text surface", id));
    case K::TableCell: {
      auto* t = payload.get_if<core::TablePayload>();
      if (t == nullptr) return std::unexpected(fmt::format("block {} is not a table", id));
      const auto missing = fmt::format("table cell ({}, {}) does not exist", surface.row, surface.column);
      if (surface.row >= t->rows.size() || surface.column >= t->rows[surface.row].cells.size()) {
        return std::unexpected(missing);
      }
      auto* cell = &t->rows[surface.row].cells[surface.column];
      if (cell->merge.kind == core::TableCellMerge::Kind::Covered) {
        const auto r = cell->merge.origin_row(), c = cell->merge.origin_col();
        if (r >= t->rows.size() || c >= t->rows[r].cells.size()) return std::unexpected(missing);
        cell = &t->rows[r].cells[c];
      }
      return &cell->spans;
    }
    case K::ImageCaption:
      if (auto* i = payload.get_if<core::ImagePayload>()) return &i->caption;
      return std::unexpected(fmt::format("block {} is not an image", id));
    case K::CollectionTitle:
      if (auto* c = payload.get_if<core::CollectionPayload>()) return &c->title;
      return std::unexpected(fmt::format("block {} is not a collection", id));
    case K::Ephemeral:
      break;
  }
  return std::unexpected(std::string("ephemeral text surfaces cannot be persisted"));
}

core::BlockAttrs current_block_attrs(const DocumentRuntime& rt, const TransactionStaging& s, BlockId id) {
  if (auto it = s.attrs.find(id); it != s.attrs.end()) return it->second;
  core::BlockAttrs a;
  if (auto it = rt.data().block_attrs().find(id); it != rt.data().block_attrs().end()) a = it->second.to_block_attrs();
  a.folded = rt.structure().folded_blocks().contains(id);
  return a;
}

}  // namespace tovrel::runtime
