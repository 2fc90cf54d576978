// Structure operations of a transaction: inserting, deleting and moving
// blocks and ranges, re-parenting a subtree, changing a kind tag, splitting
// and merging blocks. Positions are indexes into the staged records.
#include <algorithm>

#include "platform/base/format.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/span_splice.h"
#include "tovrel/runtime/transaction_staging.h"

namespace tovrel::runtime {

namespace {

using core::BlockIndexRecord;
using Records = std::vector<BlockIndexRecord>;

std::string range_text(const core::Range& r) { return fmt::format("{}..{}", r.start, r.end); }

std::size_t subtree_end(const Records& recs, std::size_t i) {
  std::size_t e = i + 1;
  while (e < recs.size() && recs[e].depth > recs[i].depth) ++e;
  return e;
}
bool has_children(const Records& recs, std::size_t i) {
  return i + 1 < recs.size() && recs[i + 1].depth > recs[i].depth;
}

StageResult check_range_keeps_subtrees(const Records& recs, const core::Range& range) {
  std::unordered_set<BlockId> in_range;
  for (auto i = range.start; i < range.end; ++i) in_range.insert(recs[i].id);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i >= range.start && i < range.end) continue;
    if (recs[i].parent_id && in_range.contains(*recs[i].parent_id)) {
      return std::unexpected(fmt::format("range {} splits a subtree: block {} keeps a deleted/moved parent {}",
                                         range_text(range), recs[i].id, *recs[i].parent_id));
    }
  }
  return {};
}

StageResult insert_staged_records(TransactionStaging& s, std::uint64_t index, const Records& blocks,
                                  const std::vector<core::BlockPayloadRecord>& payloads) {
  Records& recs = s.records();
  if (index > recs.size()) {
    return std::unexpected(fmt::format("insert index {} out of bounds ({} records)", index, recs.size()));
  }
  {
    std::unordered_set<BlockId> present;
    present.reserve(recs.size());
    for (const auto& r : recs) present.insert(r.id);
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
  recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(index), blocks.begin(), blocks.end());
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
    Records& recs = s.records();
    auto i = s.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    if (has_children(recs, *i)) {
      return std::unexpected(fmt::format("block {} has children; use DeleteBlockRange for subtrees", o->block_id));
    }
    recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(*i));
    s.deleted.insert(o->block_id);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::DeleteBlockRange>(&op.value)) {
    Records& recs = s.records();
    if (o->range.end < o->range.start || o->range.end > recs.size()) {
      return std::unexpected(fmt::format("range {} out of bounds ({} records)", range_text(o->range), recs.size()));
    }
    BRELO_TRY_VOID(check_range_keeps_subtrees(recs, o->range));
    for (auto i = o->range.start; i < o->range.end; ++i) s.deleted.insert(recs[i].id);
    recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(o->range.start),
               recs.begin() + static_cast<std::ptrdiff_t>(o->range.end));
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MoveBlock>(&op.value)) {
    Records& recs = s.records();
    auto i = s.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    if (has_children(recs, *i)) {
      return std::unexpected(fmt::format("block {} has children; use MoveBlockToParent", o->block_id));
    }
    BlockIndexRecord r = std::move(recs[*i]);
    recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(*i));
    const auto t = std::min<std::uint64_t>(o->target_index, recs.size());
    recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(t), std::move(r));
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MoveBlockRange>(&op.value)) {
    Records& recs = s.records();
    const auto [start, end] = std::pair{o->range.start, o->range.end};
    if (end < start || end > recs.size()) {
      return std::unexpected(fmt::format("range {} out of bounds", range_text(o->range)));
    }
    BRELO_TRY_VOID(check_range_keeps_subtrees(recs, o->range));
    Records moved(std::make_move_iterator(recs.begin() + static_cast<std::ptrdiff_t>(start)),
                  std::make_move_iterator(recs.begin() + static_cast<std::ptrdiff_t>(end)));
    recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(start), recs.begin() + static_cast<std::ptrdiff_t>(end));
    std::uint64_t t = o->target_index;
    if (t > start) t = t >= (end - start) ? t - (end - start) : 0;
    t = std::min<std::uint64_t>(t, recs.size());
    recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(t), std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MoveBlockToParent>(&op.value)) {
    Records& recs = s.records();
    auto i = s.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    const std::size_t e = subtree_end(recs, *i);
    Records sub(std::make_move_iterator(recs.begin() + static_cast<std::ptrdiff_t>(*i)),
                std::make_move_iterator(recs.begin() + static_cast<std::ptrdiff_t>(e)));
    recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(*i), recs.begin() + static_cast<std::ptrdiff_t>(e));
    auto put_back = [&](std::size_t at) {
      recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(std::min(at, recs.size())),
                  std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
    };
    std::size_t p = recs.size();
    std::uint32_t new_depth = 0;
    if (o->parent_id) {
      std::optional<std::size_t> q;
      for (std::size_t k = 0; k < recs.size(); ++k) {
        if (recs[k].id == *o->parent_id) {
          q = k;
          break;
        }
      }
      if (!q) {
        put_back(*i);
        return std::unexpected(fmt::format(
            "target parent {} does not exist or is inside the moved subtree", *o->parent_id));
      }
      const std::uint16_t d = recs[*q].depth;
      std::uint64_t count = 0;
      p = recs.size();
      for (std::size_t k = *q + 1; k < recs.size(); ++k) {
        if (recs[k].depth <= d) {
          p = k;
          break;
        }
        if (recs[k].depth == d + 1) {
          if (count == o->sibling_index) {
            p = k;
            break;
          }
          ++count;
        }
      }
      new_depth = static_cast<std::uint32_t>(d) + 1;
    } else {
      std::uint64_t count = 0;
      for (std::size_t k = 0; k < recs.size(); ++k) {
        if (recs[k].depth != 0) continue;
        if (count == o->sibling_index) {
          p = k;
          break;
        }
        ++count;
      }
    }
    const std::uint16_t old_root = sub.front().depth;
    for (const auto& r : sub) {
      if (new_depth + (r.depth - old_root) > 65535) {
        put_back(*i);
        return std::unexpected(std::string("depth overflow while moving subtree"));
      }
    }
    for (auto& r : sub) r.depth = static_cast<std::uint16_t>(new_depth + (r.depth - old_root));
    sub.front().parent_id = o->parent_id;
    recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(p), std::make_move_iterator(sub.begin()),
                std::make_move_iterator(sub.end()));
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::SetBlockKind>(&op.value)) {
    BlockIndexRecord* r = s.find_record(o->block_id);
    if (r == nullptr) return std::unexpected(block_missing(o->block_id));
    r->kind_tag = o->kind;
    BRELO_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    // The tag carries no parameters: a block that already has this tag keeps
    // its callout variant, to-do state, code language or custom name.
    if (core::rich_block_kind_u16_tag(b->kind) != o->kind) b->kind = core::rich_block_kind_from_u16_tag(o->kind);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::SplitBlock>(&op.value)) {
    if (s.has_record(o->new_block_id)) {
      return std::unexpected(fmt::format("new block id {} already exists", o->new_block_id));
    }
    Records& recs = s.records();
    auto i = s.position_of(o->block_id);
    if (!i) return std::unexpected(block_missing(o->block_id));
    BRELO_TRY(StagedBlock * b, stage_block_for_edit(rt, s, o->block_id));
    core::BlockPayload kept, fresh;
    if (auto* rich = b->payload.get_if<core::RichTextBody>()) {
      const std::string text = core::rich_text_plain_text(rich->spans);
      BRELO_TRY_VOID(check_split_offset(text, o->offset));
      kept = core::BlockPayload::rich_text(
          normalize_inline_spans(core::RichText::splice(rich->spans, o->offset, text.size(), {})));
      fresh = core::BlockPayload::rich_text(normalize_inline_spans(core::RichText::splice(rich->spans, 0, o->offset, {})));
    } else if (auto* code = b->payload.get_if<core::CodeBody>()) {
      BRELO_TRY_VOID(check_split_offset(code->text, o->offset));
      kept = core::CodeBody{code->language, code->text.substr(0, o->offset)};
      fresh = core::CodeBody{code->language, code->text.substr(o->offset)};
    } else {
      return std::unexpected(
          fmt::format("block {} payload {} cannot be split", o->block_id, payload_discriminant(b->payload)));
    }
    const std::size_t at = subtree_end(recs, *i);
    BlockIndexRecord nr{o->new_block_id, recs[*i].parent_id, recs[*i].depth, recs[*i].kind_tag, 0,
                        core::BlockLayoutMeta{o->new_block_id, 24.0, std::nullopt, 0, 0, true}};
    recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(at), nr);
    s.blocks.insert_or_assign(o->new_block_id, StagedBlock{o->new_block_id, 0, b->kind, std::move(fresh)});
    // `b` may have moved with the insertion into `blocks`.
    StagedBlock& split = s.blocks.at(o->block_id);
    split.payload = std::move(kept);
    s.touched.insert(o->new_block_id);
    s.structure_changed = true;
    return {};
  }
  if (const auto* o = std::get_if<E::MergeBlocks>(&op.value)) {
    Records& recs = s.records();
    auto i = s.position_of(o->current);
    if (!i) return std::unexpected(block_missing(o->current));
    if (has_children(recs, *i)) {
      return std::unexpected(fmt::format("block {} has children and cannot be merged", o->current));
    }
    BRELO_TRY(StagedBlock * cur, stage_block_for_edit(rt, s, o->current));
    core::BlockPayload current_payload = cur->payload;
    BRELO_TRY(StagedBlock * prev, stage_block_for_edit(rt, s, o->previous));
    auto* prev_rich = prev->payload.get_if<core::RichTextBody>();
    const auto* cur_rich = current_payload.get_if<core::RichTextBody>();
    if (prev_rich != nullptr && cur_rich != nullptr) {
      // Rich text joins with its marks: the merged block keeps its formatting.
      prev_rich->spans = normalize_inline_spans(core::RichText::merge_blocks(std::move(prev_rich->spans), cur_rich->spans));
    } else {
      prev->payload = append_plain_text(std::move(prev->payload), current_payload.plain_text());
    }
    recs.erase(recs.begin() + static_cast<std::ptrdiff_t>(*s.position_of(o->current)));
    s.blocks.erase(o->current);
    s.touched.erase(o->current);
    s.deleted.insert(o->current);
    s.structure_changed = true;
    return {};
  }
  return std::unexpected(std::string("unsupported operation"));
}

}  // namespace tovrel::runtime
