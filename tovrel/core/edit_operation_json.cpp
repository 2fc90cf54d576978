#include "tovrel/core/edit_operation_json.h"

namespace tovrel::core {

const std::string_view kEditOperationNames[18] = {
    "InsertText",       "DeleteText",   "SplitBlock",     "MergeBlocks",  "InsertBlock", "DeleteBlock",
    "MoveBlock",        "MoveBlockToParent", "SetBlockKind", "InsertBlocks", "DeleteBlockRange", "MoveBlockRange",
    "Text",             "Block",        "Table",          "Collection",   "Comment",     "Asset"};

namespace {

namespace pj = platform::json;
using pj::field;
using pj::struct_variant;
using E = EditOperation;

constexpr auto kOperation = pj::tagged_enum<EditOperation::Value>(
    "EditOperation",
    struct_variant<E::InsertText>("InsertText", field("block_id", &E::InsertText::block_id),
                                  field("offset", &E::InsertText::offset), field("text", &E::InsertText::text)),
    struct_variant<E::DeleteText>("DeleteText", field("block_id", &E::DeleteText::block_id),
                                  field("range", &E::DeleteText::range)),
    struct_variant<E::SplitBlock>("SplitBlock", field("block_id", &E::SplitBlock::block_id),
                                  field("offset", &E::SplitBlock::offset),
                                  field("new_block_id", &E::SplitBlock::new_block_id)),
    struct_variant<E::MergeBlocks>("MergeBlocks", field("previous", &E::MergeBlocks::previous),
                                   field("current", &E::MergeBlocks::current)),
    struct_variant<E::InsertBlock>("InsertBlock", field("index", &E::InsertBlock::index),
                                   field("block", &E::InsertBlock::block)),
    struct_variant<E::DeleteBlock>("DeleteBlock", field("block_id", &E::DeleteBlock::block_id)),
    struct_variant<E::MoveBlock>("MoveBlock", field("block_id", &E::MoveBlock::block_id),
                                 field("target_index", &E::MoveBlock::target_index)),
    struct_variant<E::MoveBlockToParent>("MoveBlockToParent", field("block_id", &E::MoveBlockToParent::block_id),
                                         field("parent_id", &E::MoveBlockToParent::parent_id),
                                         field("sibling_index", &E::MoveBlockToParent::sibling_index)),
    struct_variant<E::SetBlockKind>("SetBlockKind", field("block_id", &E::SetBlockKind::block_id),
                                    field("kind", &E::SetBlockKind::kind)),
    struct_variant<E::InsertBlocks>("InsertBlocks", field("index", &E::InsertBlocks::index),
                                    field("blocks", &E::InsertBlocks::blocks),
                                    field("payloads", &E::InsertBlocks::payloads).or_default()),
    struct_variant<E::DeleteBlockRange>("DeleteBlockRange", field("range", &E::DeleteBlockRange::range)),
    struct_variant<E::MoveBlockRange>("MoveBlockRange", field("range", &E::MoveBlockRange::range),
                                      field("target_index", &E::MoveBlockRange::target_index)),
    pj::newtype_variant<TextEditOperation>("Text"), pj::newtype_variant<BlockEditOperation>("Block"),
    pj::newtype_variant<TableEditOperation>("Table"), pj::newtype_variant<CollectionEditOperation>("Collection"),
    pj::newtype_variant<CommentEditOperation>("Comment"), pj::newtype_variant<AssetEditOperation>("Asset"));

}  // namespace

void edit_operation_serialize(pj::Writer& w, const EditOperation& op) { kOperation.write(w, op.value); }
std::string edit_operation_to_json(const EditOperation& op) { return pj::to_json(op); }
pj::Result<EditOperation> parse_edit_operation(std::string_view text) { return pj::from_json<EditOperation>(text); }

BlockEditOperation BlockEditOperation::inverse() const {
  if (const auto* p = std::get_if<ReplacePayload>(&value))
    return {ReplacePayload{p->block_id, p->after_kind, p->after_payload, p->before_kind, p->before_payload}};
  const auto& a = std::get<SetAttrs>(value);
  return {SetAttrs{a.block_id, a.after, a.before}};
}

TextEditOperation TextEditOperation::inverse() const {
  const auto& r = std::get<ReplaceSpans>(value);
  const std::uint64_t start = r.range.start;
  return {ReplaceSpans{r.surface_id, Range{start, start + rich_text_len(r.new_spans)}, r.new_spans, r.old_spans}};
}

}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;
Status Codec<EditOperation>::read(Reader& r, EditOperation& out) { return kOperation.read(r, out.value); }
void Codec<EditOperation>::write(Writer& w, const EditOperation& v) { kOperation.write(w, v.value); }
}  // namespace platform::json
