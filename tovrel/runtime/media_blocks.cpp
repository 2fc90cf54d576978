// Media blocks: an image or video inserted with an empty paragraph after it
// (typing goes on below the media), and a video's new source.
#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

std::expected<std::pair<BlockId, BlockId>, RuntimeError> DocumentRuntime::insert_media_block(
    core::RichBlockKind kind, core::BlockPayload payload, std::optional<core::AssetSnapshot> asset,
    std::optional<BlockId> anchor, core::TransactionKind transaction_kind) {
  if (!anchor) anchor = selection_.focused_block();
  if (!anchor && structure_.index().len() > 0) anchor = structure_.index().ids.back();
  if (!anchor) return std::unexpected(runtime_error::MissingFocusedBlock{});
  auto pos = structure_.index().position_of(*anchor);
  if (!pos) return std::unexpected(runtime_error::MissingBlockIndex{*anchor});
  const BlockId media_id = new_block_id();
  const BlockId paragraph_id = new_block_id();
  const auto parent = structure_.index().parents[*pos];
  const auto depth = structure_.index().depths[*pos];
  const std::uint64_t at = subtree_end(*pos);
  auto [media_rec, media_payload] = fresh_block_records(media_id, parent, depth, kind, payload);
  auto [para_rec, para_payload] = fresh_block_records(paragraph_id, parent, depth, core::RichBlockKind::paragraph(),
                                                      core::BlockPayload::rich_text({{}}));
  const auto before = capture_selection_before();
  core::TextPosition caret{paragraph_id, 0, core::TextAffinity::Downstream};
  if (!asset) {
    BlockInsertionRequest req{{media_rec, para_rec}, {media_payload, para_payload}, at, transaction_kind,
                              core::TransactionOrigin::Import, before, core::DocumentSelection{caret, caret}};
    PLATFORM_TRY_VOID(insert_blocks_local(std::move(req)));
  } else {
    std::vector<core::EditOperation> ops{
        core::edit_op::InsertBlocks{at, {media_rec, para_rec}, {media_payload, para_payload}},
        core::AssetEditOperation{core::asset_op::Attach{media_id, *asset}}};
    std::vector<core::EditOperation> inverse{core::AssetEditOperation{core::asset_op::Detach{media_id, *asset}},
                                             core::edit_op::DeleteBlockRange{{at, saturating_add<std::uint64_t>(at, 2)}}};
    std::vector<core::TransactionPrecondition> pre{
        {core::TransactionPrecondition::Kind::StructureVersion, structure_.index().structure_version, 0},
        {core::TransactionPrecondition::Kind::BlockAbsent, media_id, 0},
        {core::TransactionPrecondition::Kind::BlockAbsent, paragraph_id, 0}};
    PLATFORM_TRY_VOID(commit_local_structure_transaction(transaction_kind, core::TransactionOrigin::Import, std::move(ops),
                                                      std::move(inverse), std::move(pre), before,
                                                      core::DocumentSelection{caret, caret}, sorted_selected_blocks(), {}));
  }
  PLATFORM_TRY_VOID(place_edit_caret(paragraph_id, 0));
  return std::pair{media_id, paragraph_id};
}

std::expected<bool, RuntimeError> DocumentRuntime::set_video_source(BlockId id, std::string source, std::string title,
                                                                   std::optional<std::string> media_type,
                                                                   std::optional<core::AssetSnapshot> asset) {
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingPayload{id});
  if (!r->kind.is(core::RichBlockKind::Variant::Video))
    return std::unexpected(runtime_error::NotAVideoBlock{});
  core::VideoPayload video;
  video.source = std::move(source);
  video.title = std::move(title);
  video.media_type = std::move(media_type);
  core::BlockPayload next{std::move(video)};
  if (next == r->payload) return false;
  PayloadCommitRequest req;
  req.ops.push_back(core::BlockEditOperation{core::block_op::ReplacePayload{id, r->kind, r->payload, r->kind, next}});
  std::vector<core::AssetSnapshot> attached;
  if (auto it = data_.block_assets().find(id); it != data_.block_assets().end())
    for (std::uint64_t asset_id : it->second)
      if (auto a = data_.assets().find(asset_id); a != data_.assets().end()) attached.push_back(a->second);
  for (const auto& a : attached) req.ops.push_back(core::AssetEditOperation{core::asset_op::Detach{id, a}});
  if (asset) {
    req.ops.push_back(core::AssetEditOperation{core::asset_op::Attach{id, *asset}});
    req.inverse_ops.push_back(core::AssetEditOperation{core::asset_op::Detach{id, *asset}});
  }
  for (auto it = attached.rbegin(); it != attached.rend(); ++it)
    req.inverse_ops.push_back(core::AssetEditOperation{core::asset_op::Attach{id, *it}});
  req.inverse_ops.push_back(core::BlockEditOperation{core::block_op::ReplacePayload{id, r->kind, next, r->kind, r->payload}});
  req.block_id = id;
  req.kind = core::TransactionKind::Paste;
  req.origin = core::TransactionOrigin::User;
  return commit_block_payload_local(std::move(req));
}

}  // namespace tovrel::runtime
