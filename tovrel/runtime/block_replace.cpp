// Giving one block a new kind and payload in place, outside the transaction
// path: the Markdown typing shortcuts, whose undo is the text-undo snapshot
// the caller took before. All or nothing: when the derived indexes cannot be
// rebuilt the block's structure columns are put back and nothing changes.
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using V = core::RichBlockKind::Variant;

std::expected<void, RuntimeError> DocumentRuntime::replace_block_in_place(BlockId id, core::RichBlockKind kind,
                                                                         core::BlockPayload payload,
                                                                         bool bump_versions) {
  payload = coerce_payload_to_kind(kind, std::move(payload));
  std::uint64_t text_len = 0;
  if (const auto* r = payload.get_if<core::RichTextBody>()) text_len = core::rich_text_len(r->spans);
  else if (const auto* c = payload.get_if<core::CodeBody>()) text_len = c->text.size();
  else if (const auto* h = payload.get_if<core::HtmlBody>()) text_len = h->html.size();

  if (auto pos = structure_.index().position_of(id)) {
    const auto saved = structure_.slot(*pos);
    structure_.retype_block(*pos, core::rich_block_kind_u16_tag(kind), kind.is(V::Heading) || kind.is(V::Toggle),
                            estimate_block_height(kind, payload, estimate_width_for(kind)), bump_versions);
    const std::optional<PendingHeight> saved_pending = layout_.take_pending_height(id);
    if (auto rebuilt = rebuild_derived_indexes(); !rebuilt) {
      structure_.restore_slot(*pos, saved);
      if (saved_pending) layout_.queue_height(id, *saved_pending);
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
    payloads_.edit_residency().record_resident(std::make_shared<const ResidentPayload>(std::move(record)), bytes);
    // No loaded version: the entry differs from the store until it is saved.
    payloads_.edit_residency().loaded_versions.erase(id);
  }

  if (selection_.focused_block() == id) selection_.refocus_block_at_end(id, version, text_len);
  return {};
}

}  // namespace tovrel::runtime
