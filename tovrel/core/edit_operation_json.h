// tovrel/core/edit_operation_json.h — the JSON form of edit operations and their families.
//
// An operation is an object with one key, the variant name; a family variant
// nests its family's operation the same way:
//   {"DeleteBlock":{"block_id":9}}
//   {"Table":{"SetCellText":{"block_id":7,"row":0,"col":1,"old_spans":[],"new_spans":[…]}}}
// Record bodies also read as arrays of their fields; unknown members are
// skipped except inside a Range, which refuses them.
#pragma once

#include "platform/json/json.h"
#include "tovrel/core/block_records_json.h"
#include "tovrel/core/codec_macros.h"
#include "tovrel/core/edit_operation.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<AssetState>) {
  return platform::json::unit_enum<AssetState>("AssetState", kAssetStateNames);
}
constexpr auto json_schema(platform::json::Tag<TextAffinity>) {
  return platform::json::unit_enum<TextAffinity>("TextAffinity", kTextAffinityNames);
}

// EditOperation::serialize_json: appends one operation.
void edit_operation_serialize(platform::json::Writer& w, const EditOperation& op);
std::string edit_operation_to_json(const EditOperation& op);
// One whole operation text (only whitespace may follow).
[[nodiscard]] platform::json::Result<EditOperation> parse_edit_operation(std::string_view text);

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::SurfaceId);
TOVREL_DECLARE_CODEC(tovrel::core::Range);
TOVREL_DECLARE_CODEC(tovrel::core::TextPosition);
TOVREL_DECLARE_CODEC(tovrel::core::DocumentSelection);
TOVREL_DECLARE_CODEC(tovrel::core::TextEditOperation);
TOVREL_DECLARE_CODEC(tovrel::core::BlockEditOperation);
TOVREL_DECLARE_CODEC(tovrel::core::TableEditOperation);
TOVREL_DECLARE_CODEC(tovrel::core::RichTextValue);
TOVREL_DECLARE_CODEC(tovrel::core::CollectionPropertyValue);
TOVREL_DECLARE_CODEC(tovrel::core::CollectionRecordSnapshot);
TOVREL_DECLARE_CODEC(tovrel::core::CollectionEditOperation);
TOVREL_DECLARE_CODEC(tovrel::core::CommentAnchor);
TOVREL_DECLARE_CODEC(tovrel::core::CommentMessageSnapshot);
TOVREL_DECLARE_CODEC(tovrel::core::CommentThreadSnapshot);
TOVREL_DECLARE_CODEC(tovrel::core::CommentEditOperation);
TOVREL_DECLARE_CODEC(tovrel::core::AssetSnapshot);
TOVREL_DECLARE_CODEC(tovrel::core::AssetEditOperation);
TOVREL_DECLARE_CODEC(tovrel::core::EditOperation);
