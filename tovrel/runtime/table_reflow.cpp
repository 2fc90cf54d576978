// Re-measuring table blocks: a table's height follows from its payload alone
// (no fonts), so after a change the runtime measures it itself instead of
// waiting for the view to lay the table out and report.
#include "platform/base/result.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/table_layout.h"

namespace tovrel::runtime {

using V = core::RichBlockKind::Variant;

std::expected<void, RuntimeError> DocumentRuntime::reflow_block_height(BlockId id) {
  const ResidentPayload* r = resident(id);
  if (r == nullptr || !r->kind.is(V::Table)) return {};
  auto it = data_.table_runtimes().find(id);
  if (it == data_.table_runtimes().end() || !it->second || !it->second->payload) return {};
  // Summed in f32 like every table metric, then widened.
  const double height = static_cast<double>(table_layout_height(*it->second->payload));
  PLATFORM_TRY(const bool queued, record_measured_height(id, r->content_version, height));
  if (queued) PLATFORM_TRY_VOID(apply_height_flush(HeightFlushPriority::Normal));
  return {};
}

void remeasure_changed_tables(DocumentRuntime& rt, const std::vector<BlockId>& changed_blocks) {
  for (BlockId id : changed_blocks) {
    rt.layout().drop_pending_height(id);
    const ResidentPayload* r = rt.resident(id);
    if (r == nullptr || !r->kind.is(V::Table)) continue;
    std::optional<std::uint64_t> layout_version;
    if (auto p = rt.structure().index().position_of(id))
      layout_version = rt.structure().index().layout_metas[*p].layout_version;
    (void)rt.reflow_block_height(id);  // a table that cannot be measured keeps its old height
    if (!layout_version) continue;
    if (auto p = rt.structure().index().position_of(id)) rt.restore_layout_version(*p, *layout_version);
  }
}

}  // namespace tovrel::runtime
