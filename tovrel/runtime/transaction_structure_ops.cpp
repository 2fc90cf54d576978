// Structure operations of a transaction: inserting, deleting and moving
// blocks and ranges, re-parenting a subtree, changing a kind tag, splitting
// and merging blocks. Positions are indexes into the staged records.
#include <algorithm>
#include <unordered_set>

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

namespace {

using core::BlockIndexRecord;
using Records = std::vector<BlockIndexRecord>;

std::string range_text(const core::Range& r) { return fmt::format("{}..{}", r.start, r.end); }

std::size_t subtree_end(const StructureIndex& x, std::size_t i) {
  std::size_t e = i + 1;
  while (e < x.len() && x.depths[e] > x.depths[i]) ++e;
  return e;
}
bool has_children(const StructureIndex& x, std::size_t i) { return i + 1 < x.len() && x.depths[i + 1] > x.depths[i]; }

StageResult split_subtree(const core::Range& range, BlockId id, BlockId parent) {
  return std::unexpected(fmt::format("range {} splits a subtree: block {} keeps a deleted/moved parent {}",
                                     range_text(range), id, parent));
}

// Refuses a range that leaves a record behind whose parent goes with it; the
// first such record in document order is named.
StageResult check_range_keeps_subtrees(StructureEditor& e, const core::Range& range) {
  const StructureIndex& x = e.index();
  if (edits_keep_structure_valid(e)) {
    // In a well-formed tree parents come before their children and a subtree
    // is contiguous: a record outside the range whose parent is inside lies
    // in that parent's subtree past the range, so the record right after the
    // range is one, and the first.
    if (range.end >= x.len() || !x.parents[range.end]) return {};
    auto q = e.position_of(*x.parents[range.end]);
    if (q && *q >= range.start && *q < range.end) return split_subtree(range, x.ids[range.end], *x.parents[range.end]);
    return {};
  }
  std::unordered_set<BlockId> in_range;
  for (auto i = range.start; i < range.end; ++i) in_range.insert(x.ids[i]);
  for (std::size_t i = 0; i < x.len(); ++i) {
    if (i >= range.start && i < range.end) continue;
    if (x.parents[i] && in_range.contains(*x.parents[i])) return split_subtree(range, x.ids[i], *x.parents[i]);
  }
  return {};
}

StageResult insert_staged_records(TransactionStaging& s, std::uint64_t index, const Records& blocks,
                                  const std::vector<core::BlockPayloadRecord>& payloads) {
  StructureEditor& e = s.structure();
  if (index > e.size()) {
    return std::unexpected(fmt::format("insert index {} out of bounds ({} records)", index, e.size()));
  }
  if (e.in_place()) {
    for (const auto& b : blocks) {
      if (e.contains(b.id)) return std::unexpected(fmt::format("block id {} already exists", b.id));
    }
  } else {
    const auto& ids = e.index().ids;
    const std::unordered_set<BlockId> present(ids.begin(), ids.end());
    for (const auto& b : blocks) {
      if (present.contains(b.id)) return std::unexpected(fmt::format("block id {} already exists", b.id));
    }
  }
  std::unordered_map<BlockId, const core::BlockPayloadRecord*> by_id;
  if (!payloads.empty()) {
    if (payloads.size() != blocks.size()) {
      return std::unexpected(
          fmt::format("insert carries {} blocks but {} payloads", blocks.size(), payloads.size()));
    }
    by_id.reserve(payloads.size());
    for (const auto& p : payloads) {
      if (!by_id.emplace(p.block_id, &p).second) {
        return std::unexpected(fmt::format("insert carries duplicate payload for block {}", p.block_id));
      }
    }
    for (const auto& b : blocks) {
      auto it = by_id.find(b.id);
      if (it == by_id.end()) return std::unexpected(fmt::format("insert is missing payload for block {}", b.id));
      if (core::rich_block_kind_u16_tag(it->second->kind) != b.kind_tag) {
        return std::unexpected(fmt::format("insert block {} kind tag does not match its payload kind", b.id));
      }
    }
  }
  e.insert(index, blocks);
  s.structure_changed = true;
  for (const auto& b : blocks) {
    StagedBlock staged;
    if (!payloads.empty()) {
      staged = *by_id.at(b.id);
    } else {
      staged = StagedBlock{b.id, 0, core::rich_block_kind_from_u16_tag(b.kind_tag),
                           core::BlockPayload::rich_text({})};
    }
    s.blocks.insert_or_assign(b.id, std::move(staged));
    s.touched.insert(b.id);
    s.inserted.insert(b.id);
    s.deleted.erase(b.id);
  }
  return {};
}

std::string block_missing(BlockId id) { return fmt::format("block {} does not exist", id); }

// Split `text` at `offset` after the two offset checks.
StageResult check_split_offset(std::string_view text, std::uint64_t offset) {
  if (offset > text.size()) return std::unexpected(fmt::format("offset {} beyond text length {}", offset, text.size()));
  if (!is_char_boundary(text, offset)) return std::unexpected(fmt::format("offset {} is not a char boundary", offset));
  return {};
}

core::BlockPayload append_plain_text(core::BlockPayload payload, std::string_view text) {
  if (text.empty()) return payload;
  if (auto* r = payload.get_if<core::RichTextBody>()) {
    r->spans.push_back(core::InlineSpan{std::string(text), {}});
    r->spans = normalize_inline_spans(std::move(r->spans));
    return payload;
  }
  if (auto* c = payload.get_if<core::CodeBody>()) {
    c->text += text;
    return payload;
  }
  if (auto* h = payload.get_if<core::HtmlBody>()) {
    h->html += text;
    return payload;
  }
  return core::BlockPayload::rich_text({core::InlineSpan{payload.plain_text() + std::string(text), {}}});
}

}  // namespace

StageResult stage_structure_operation(const DocumentRuntime& rt, TransactionStaging& s, const core::EditOperation& op) {
  using E = core::EditOperation;
  if (const auto* o = std::get_if<E::InsertBlock>(&op.value)) return insert_staged_records(s, o->index, {o->block}, {});
  if (const auto* o = std::get_if<E::InsertBlocks>(&op.value)) {
    return insert_staged_records(s, o->index, o->blocks, o->payloads);
  }
  if (const auto* o = std::get_if<E::DeleteBlock>(&op.value)) {
    StructureEditor& e = s.structure();
    auto i = e.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    if (has_children(e.index(), *i)) {
      return std::unexpected(fmt::format("block {} has children; use DeleteBlockRange for subtrees", o->block_id));
    }
    e.erase(*i, 1);
    s.deleted.insert(o->block_id);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::DeleteBlockRange>(&op.value)) {
    StructureEditor& e = s.structure();
    if (o->range.end < o->range.start || o->range.end > e.size()) {
      return std::unexpected(fmt::format("range {} out of bounds ({} records)", range_text(o->range), e.size()));
    }
    PLATFORM_TRY_VOID(check_range_keeps_subtrees(e, o->range));
    for (auto i = o->range.start; i < o->range.end; ++i) s.deleted.insert(e.index().ids[i]);
    e.erase(o->range.start, o->range.end - o->range.start);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MoveBlock>(&op.value)) {
    StructureEditor& e = s.structure();
    auto i = e.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    if (has_children(e.index(), *i)) {
      return std::unexpected(fmt::format("block {} has children; use MoveBlockToParent", o->block_id));
    }
    e.move(*i, 1, std::min<std::uint64_t>(o->target_index, e.size() - 1));
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MoveBlockRange>(&op.value)) {
    StructureEditor& e = s.structure();
    const auto [start, end] = std::pair{o->range.start, o->range.end};
    if (end < start || end > e.size()) {
      return std::unexpected(fmt::format("range {} out of bounds", range_text(o->range)));
    }
    PLATFORM_TRY_VOID(check_range_keeps_subtrees(e, o->range));
    std::uint64_t t = o->target_index;
    if (t > start) t = t >= (end - start) ? t - (end - start) : 0;
    t = std::min<std::uint64_t>(t, e.size() - (end - start));
    e.move(start, end - start, t);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MoveBlockToParent>(&op.value)) {
    StructureEditor& e = s.structure();
    auto found = e.position_of(o->block_id);
    if (!found) return std::unexpected(block_missing(o->block_id));
    const StructureIndex& x = e.index();
    const std::size_t i = *found;
    const std::size_t end = subtree_end(x, i);
    const std::size_t len = end - i;
    const std::size_t remaining = x.len() - len;
    // Positions are counted in the records left once the subtree is out.
    auto without = [&](std::size_t k) { return k < i ? k : k - len; };
    std::size_t p = remaining;
    std::uint32_t new_depth = 0;
    if (o->parent_id) {
      // The parent is looked for among the records left behind.
      std::optional<std::size_t> q;
      if (e.in_place()) {
        q = e.position_of(*o->parent_id);
        if (q && *q >= i && *q < end) q.reset();
      } else {
        for (std::size_t k = 0; k < x.len() && !q; ++k) {
          if ((k < i || k >= end) && x.ids[k] == *o->parent_id) q = k;
        }
      }
      if (!q) {
        return std::unexpected(fmt::format(
            "target parent {} does not exist or is inside the moved subtree", *o->parent_id));
      }
      const std::uint16_t d = x.depths[*q];
      std::uint64_t count = 0;
      for (std::size_t k = *q + 1; k < x.len(); ++k) {
        if (k == i) {
          k = end - 1;
          continue;
        }
        if (x.depths[k] <= d) {
          p = without(k);
          break;
        }
        if (x.depths[k] == d + 1) {
          if (count == o->sibling_index) {
            p = without(k);
            break;
          }
          ++count;
        }
      }
      new_depth = static_cast<std::uint32_t>(d) + 1;
    } else {
      std::uint64_t count = 0;
      for (std::size_t k = 0; k < x.len(); ++k) {
        if (k == i) {
          k = end - 1;
          continue;
        }
        if (x.depths[k] != 0) continue;
        if (count == o->sibling_index) {
          p = without(k);
          break;
        }
        ++count;
      }
    }
    const std::uint16_t old_root = x.depths[i];
    for (std::size_t k = i; k < end; ++k) {
      if (new_depth + (x.depths[k] - old_root) > 65535) {
        return std::unexpected(std::string("depth overflow while moving subtree"));
      }
    }
    const bool same_parent = x.parents[i] == o->parent_id;
    if (p != i) e.move(i, len, p);
    for (std::size_t k = 0; k < len; ++k) {
      BlockIndexRecord r = e.record(p + k);
      const auto depth = static_cast<std::uint16_t>(new_depth + (r.depth - old_root));
      if (k == 0 && !same_parent) r.parent_id = o->parent_id;
      if (depth == r.depth && (k != 0 || same_parent)) continue;
      r.depth = depth;
      if (p != i) {
        e.assign_within_splice(p + k, r);
      } else {
        e.assign(p + k, r);
      }
    }
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::SetBlockKind>(&op.value)) {
    BlockIndexRecord* r = s.find_record(o->block_id);
    if (r == nullptr) return std::unexpected(block_missing(o->block_id));
    r->kind_tag = o->kind;
    PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    // The tag carries no parameters: a block that already has this tag keeps
    // its callout variant, to-do state, code language or custom name.
    if (core::rich_block_kind_u16_tag(b->kind) != o->kind) b->kind = core::rich_block_kind_from_u16_tag(o->kind);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::SplitBlock>(&op.value)) {
    StructureEditor& e = s.structure();
    if (e.contains(o->new_block_id)) {
      return std::unexpected(fmt::format("new block id {} already exists", o->new_block_id));
    }
    auto i = e.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    PLATFORM_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    core::BlockPayload kept, fresh;
    if (auto* rich = b->payload.get_if<core::RichTextBody>()) {
      const std::string text = core::rich_text_plain_text(rich->spans);
      PLATFORM_TRY_VOID(check_split_offset(text, o->offset));
      kept = core::BlockPayload::rich_text(
          normalize_inline_spans(core::RichText::splice(rich->spans, o->offset, text.size(), {})));
      fresh = core::BlockPayload::rich_text(normalize_inline_spans(core::RichText::splice(rich->spans, 0, o->offset, {})));
    } else if (auto* code = b->payload.get_if<core::CodeBody>()) {
      PLATFORM_TRY_VOID(check_split_offset(code->text, o->offset));
      kept = core::CodeBody{code->language, code->text.substr(0, o->offset)};
      fresh = core::CodeBody{code->language, code->text.substr(o->offset)};
    } else {
      return std::unexpected(
          fmt::format("block {} payload {} cannot be split", o->block_id, payload_discriminant(b->payload)));
    }
    const StructureIndex& x = e.index();
    const std::size_t at = subtree_end(x, *i);
    const BlockIndexRecord nr{o->new_block_id, x.parents[*i], x.depths[*i], x.kind_tags[*i], 0,
                              core::BlockLayoutMeta{o->new_block_id, 24.0, std::nullopt, 0, 0, true}};
    e.insert(at, std::span<const BlockIndexRecord>(&nr, 1));
    s.blocks.insert_or_assign(o->new_block_id, StagedBlock{o->new_block_id, 0, b->kind, std::move(fresh)});
    // `b` may have moved with the insertion into `blocks`.
    StagedBlock& split = s.blocks.at(o->block_id);
    split.payload = std::move(kept);
    s.touched.insert(o->new_block_id);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MergeBlocks>(&op.value)) {
    StructureEditor& e = s.structure();
    auto i = e.position_of(o->current);
    if (!i) return std::unexpected(block_missing(o->current));
    if (has_children(e.index(), *i)) {
      return std::unexpected(fmt::format("block {} has children and cannot be merged", o->current));
    }
    PLATFORM_TRY(StagedBlock * cur, stage_block_for_edit(rt, s, o->current));
    core::BlockPayload current_payload = cur->payload;
    PLATFORM_TRY(StagedBlock * prev, stage_block_for_edit(rt, s, o->previous));
    auto* prev_rich = prev->payload.get_if<core::RichTextBody>();
    const auto* cur_rich = current_payload.get_if<core::RichTextBody>();
    if (prev_rich != nullptr && cur_rich != nullptr) {
      // Rich text joins with its marks: the merged block keeps its formatting.
      prev_rich->spans = normalize_inline_spans(core::RichText::merge_blocks(std::move(prev_rich->spans), cur_rich->spans));
    } else {
      prev->payload = append_plain_text(std::move(prev->payload), current_payload.plain_text());
    }
    e.erase(*e.position_of(o->current), 1);
    s.blocks.erase(o->current);
    s.touched.erase(o->current);
    s.deleted.insert(o->current);
    s.structure_changed = true;
    return {};
  }
  return std::unexpected(std::string("unsupported operation"));
}

}  // namespace tovrel::runtime
