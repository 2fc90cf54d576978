// Giving one block a new kind and payload in place, outside the transaction
// path: the Markdown typing shortcuts, whose undo is the text-undo snapshot
// the caller took before. All or nothing: when the derived indexes cannot be
// rebuilt the block's structure columns are put back and nothing changes.
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using V = core::RichBlockKind::Variant;

std::expected<void, std::string> DocumentRuntime::replace_block_in_place(BlockId id, core::RichBlockKind kind,
                                                                         core::BlockPayload payload,
                                                                         bool bump_versions) {
  payload = coerce_payload_to_kind(kind, std::move(payload));
  std::uint64_t text_len = 0;
  if (const auto* r = payload.get_if<core::RichTextBody>()) text_len = core::rich_text_len(r->spans);
  else if (const auto* c = payload.get_if<core::CodeBody>()) text_len = c->text.size();
  else if (const auto* h = payload.get_if<core::HtmlBody>()) text_len = h->html.size();

  if (auto pos = structure_index.position_of(id)) {
    auto& s = structure_index;
    const auto saved_tag = s.kind_tags[*pos];
    const auto saved_flags = s.flags[*pos];
    const auto saved_meta = s.layout_metas[*pos];
    s.kind_tags[*pos] = core::rich_block_kind_u16_tag(kind);
    if (!kind.is(V::Heading) && !kind.is(V::Toggle)) s.flags[*pos] &= ~core::kBlockFlagFolded;
    auto& meta = s.layout_metas[*pos];
    meta.estimated_height = estimate_block_height(kind, payload, estimate_width_for(kind));
    meta.measured_height.reset();
    meta.dirty = true;
    if (bump_versions) meta.layout_version = saturating_add<std::uint64_t>(meta.layout_version, 1);
    auto pending = pending_heights.find(id);
    std::optional<PendingHeight> saved_pending;
    if (pending != pending_heights.end()) {
      saved_pending = pending->second;
      pending_heights.erase(pending);
    }
    if (auto rebuilt = rebuild_derived_indexes(); !rebuilt) {
      s.kind_tags[*pos] = saved_tag;
      s.flags[*pos] = saved_flags;
      s.layout_metas[*pos] = saved_meta;
      if (saved_pending) pending_heights.insert_or_assign(id, *saved_pending);
      (void)rebuild_derived_indexes();  // the state it was built from a moment ago
      return std::unexpected(rebuilt.error());
    }
  }

  const ResidentPayload* r = resident(id);
  const std::uint64_t version =
      r == nullptr ? 1 : (bump_versions ? saturating_add<std::uint64_t>(r->content_version, 1) : r->content_version);
  if (r != nullptr) {
    auto record = rebuild_table_runtime(core::BlockPayloadRecord{id, version, kind, std::move(payload)});
    const std::uint64_t bytes = resident_block_estimated_bytes(record);
    residency.record_resident(std::make_shared<const ResidentPayload>(std::move(record)), bytes);
    // No loaded version: the entry differs from the store until it is saved.
    residency.loaded_versions.erase(id);
  }

  if (focused_block == id) {
    focused_content_version = version;
    const core::SurfaceId surface = core::SurfaceId::block(id);
    if (!editing_session || editing_session->surface != surface) {
      EditingSession fresh;
      if (editing_session) {
        fresh.target_generation = saturating_add<std::uint64_t>(editing_session->target_generation, 1);
        fresh.selection_generation = editing_session->selection_generation;
        fresh.composition_generation = editing_session->composition_generation;
      }
      if (composition) {
        composition.reset();
        fresh.composition_generation = saturating_add<std::uint64_t>(fresh.composition_generation, 1);
      }
      fresh.surface = surface;
      editing_session = std::move(fresh);
    }
    EditingSession& session = *editing_session;
    session.touched_blocks.insert(id);
    const bool moved = session.caret() != text_len || session.range_start != text_len || session.range_end != text_len;
    session.range_start = session.range_end = text_len;
    session.set_caret(text_len);
    if (moved) session.selection_generation = saturating_add<std::uint64_t>(session.selection_generation, 1);
  }
  return {};
}

}  // namespace tovrel::runtime
