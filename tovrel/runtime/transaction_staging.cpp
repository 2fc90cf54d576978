// The staging's lazy record list, the dispatch of operations and the shared
// rules every family uses to read a block for editing.
#include "tovrel/runtime/transaction_staging.h"

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

namespace {
core::BlockIndexRecord record_at(const StructureIndex& idx, std::size_t p) {
  return core::BlockIndexRecord{idx.ids[p], idx.parents[p], idx.depths[p], idx.kind_tags[p], idx.flags[p],
                                idx.layout_metas[p]};
}
}  // namespace

std::vector<core::BlockIndexRecord>& TransactionStaging::records() {
  if (!records_) {
    records_ = base_->index_records();
    for (auto& [id, rec] : overrides_) {
      if (auto p = base_->position_of(id)) (*records_)[*p] = rec;
    }
    overrides_.clear();
  }
  return *records_;
}

core::BlockIndexRecord* TransactionStaging::find_record(BlockId id) {
  if (records_) {
    for (auto& r : *records_) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
  if (auto it = overrides_.find(id); it != overrides_.end()) return &it->second;
  auto p = base_->position_of(id);
  if (!p) return nullptr;
  return &overrides_.emplace(id, record_at(*base_, *p)).first->second;
}

std::optional<std::size_t> TransactionStaging::position_of(BlockId id) {
  if (!records_) return base_->position_of(id);
  for (std::size_t i = 0; i < records_->size(); ++i) {
    if ((*records_)[i].id == id) return i;
  }
  return std::nullopt;
}

std::expected<StagedBlock*, std::string> stage_block(const DocumentRuntime& rt, TransactionStaging& s, BlockId id) {
  if (s.deleted.contains(id)) return std::unexpected(fmt::format("block {} was deleted earlier in this transaction", id));
  if (auto it = s.blocks.find(id); it != s.blocks.end()) return &it->second;
  if (!s.has_record(id)) return std::unexpected(fmt::format("block {} does not exist", id));
  const ResidentPayload* r = rt.resident(id);
  if (r == nullptr) return std::unexpected(fmt::format("payload for block {} is not hydrated", id));
  StagedBlock copy = *r;
  if (copy.kind.is(core::RichBlockKind::Variant::Table)) {
    if (auto t = rt.table_runtimes.find(id); t != rt.table_runtimes.end() && t->second && t->second->payload) {
      copy.payload = *t->second->payload;
    }
  }
  return &s.blocks.emplace(id, std::move(copy)).first->second;
}

std::expected<StagedBlock*, std::string> stage_block_for_edit(const DocumentRuntime& rt, TransactionStaging& s,
                                                              BlockId id) {
  BRELO_TRY(StagedBlock * b, stage_block(rt, s, id));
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

StageResult validate_structure(const std::vector<core::BlockIndexRecord>& records, bool check_duplicates) {
  std::unordered_set<BlockId> seen;
  if (check_duplicates) seen.reserve(records.size());
  std::vector<std::pair<BlockId, std::uint16_t>> stack;
  for (const auto& r : records) {
    if (check_duplicates && !seen.insert(r.id).second) {
      return std::unexpected(fmt::format("duplicate block id {}", r.id));
    }
    while (!stack.empty() && stack.back().second >= r.depth) stack.pop_back();
    if (stack.empty()) {
      if (r.parent_id) return std::unexpected(fmt::format("block {} has parent {} but no ancestor", r.id, *r.parent_id));
      if (r.depth != 0) return std::unexpected(fmt::format("root block {} must have depth 0, got {}", r.id, r.depth));
    } else {
      const auto& a = stack.back();
      if (!r.parent_id) return std::unexpected(fmt::format("root block {} must have depth 0, got {}", r.id, r.depth));
      if (*r.parent_id != a.first || r.depth != a.second + 1) {
        return std::unexpected(fmt::format("block {} parent/depth mismatch: parent {}, nearest ancestor {} at depth {}",
                                           r.id, *r.parent_id, a.first, a.second));
      }
    }
    stack.emplace_back(r.id, r.depth);
  }
  return {};
}

std::string payload_discriminant(const core::BlockPayload& p) {
  // Empty stands at 12 in the stored order; the in-memory Unknown after it.
  const auto v = p.variant();
  std::size_t k = static_cast<std::size_t>(v);
  if (v == core::BlockPayload::Variant::Empty) k = 12;
  if (v == core::BlockPayload::Variant::Unknown) k = 13;
  return fmt::format("Discriminant({})", k);
}

bool is_char_boundary(std::string_view text, std::uint64_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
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
  if (auto it = rt.block_attrs.find(id); it != rt.block_attrs.end()) a = it->second.to_block_attrs();
  a.folded = rt.folded_blocks.contains(id);
  return a;
}

}  // namespace tovrel::runtime
