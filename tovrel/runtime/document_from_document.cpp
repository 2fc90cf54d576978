// Building a runtime from a document held whole in memory: every block is
// indexed and resident at once, under the stored-document page policy.
#include <unordered_map>

#include "platform/base/result.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/in_memory_document.h"

namespace tovrel::runtime {

namespace {
// The viewport height assumed before a view reports its own.
constexpr double kInitialViewportHeight = 720.0;
}  // namespace

core::BlockIndexRecord index_record_of(const NewBlock& b) {
  core::BlockIndexRecord r;
  r.id = b.id;
  r.parent_id = b.parent;
  r.depth = b.depth;
  r.kind_tag = core::rich_block_kind_u16_tag(b.kind);
  if (b.attrs.folded) r.flags |= core::kBlockFlagFolded;
  if (b.attrs.locked) r.flags |= kBlockFlagLocked;
  if (!b.comments.empty()) r.flags |= kBlockFlagCommented;
  r.layout_meta.block_id = b.id;
  r.layout_meta.estimated_height = b.estimated_height;
  r.layout_meta.measured_height = b.measured_height;
  r.layout_meta.width_bucket = 0;
  r.layout_meta.layout_version = 0;
  r.layout_meta.dirty = !b.measured_height.has_value();
  return r;
}

std::expected<DocumentRuntime, RuntimeError> DocumentRuntime::from_document(const InMemoryDocument& document) {
  PageMetadata metadata = document.page_metadata;

  // Only blocks that differ from the defaults carry an attribute entry.
  const core::BlockAttrs defaults;
  std::unordered_map<BlockId, core::StoredBlockAttrs> attrs;
  std::vector<core::BlockIndexRecord> records;
  std::vector<core::BlockPayloadRecord> payloads;
  records.reserve(document.blocks.size());
  payloads.reserve(document.blocks.size());
  for (const NewBlock& b : document.blocks) {
    if (!(b.attrs == defaults)) attrs.insert_or_assign(b.id, core::StoredBlockAttrs(b.attrs));
    records.push_back(index_record_of(b));
    payloads.push_back(core::BlockPayloadRecord{b.id, b.content_version, b.kind, b.payload});
  }

  const std::uint64_t block_count = document.blocks.size();
  PLATFORM_TRY(DocumentRuntime rt, from_index(document.document_id, std::move(records), std::move(payloads),
                                           document.version, kInitialViewportHeight, block_count,
                                           PagePolicy::stored_document()));
  rt.data_.set_all_block_attrs(std::move(attrs));
  rt.data_.set_page_chrome(std::move(metadata.chrome));
  // The page's own title stands unless the first level-1 heading names another.
  rt.data_.set_title(std::move(metadata.title));
  rt.refresh_title();
  return rt;
}

}  // namespace tovrel::runtime
