// tovrel/core/block_records_json.h — the JSON forms of block attributes and block records.
//
//   attrs:   {"color":null,"background_color":null,"text_align":"Start","indent":0,"folded":false,
//             "locked":false,"custom":{}}
//   index:   {"id":7,"parent_id":null,"depth":0,"kind_tag":1,"flags":0,"layout_meta":{…}}
//   payload: {"block_id":7,"content_version":1,"kind":"Paragraph","payload":{"RichText":{"spans":[]}}}
//   attribute pair (repository lists): [7,{…attrs…}]
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "tovrel/core/block_attrs.h"
#include "tovrel/core/block_payload_json.h"
#include "tovrel/core/block_records.h"
#include "tovrel/core/codec_macros.h"
#include "tovrel/core/rich_block_kind_json.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<BlockTextAlign>) {
  return platform::json::unit_enum<BlockTextAlign>("BlockTextAlign", kBlockTextAlignNames);
}

// A block id with its attributes, as the repository's attribute lists hold them.
using BlockAttrsPair = std::pair<std::uint64_t, BlockAttrs>;

// Stored attributes text (the `attrs_json` column).
std::string stored_block_attrs_to_json(const StoredBlockAttrs& attrs);
[[nodiscard]] platform::json::Result<StoredBlockAttrs> stored_block_attrs_from_json(std::string_view text);

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::BlockAttrs);
TOVREL_DECLARE_CODEC(tovrel::core::StoredBlockAttrs);
TOVREL_DECLARE_CODEC(tovrel::core::BlockLayoutMeta);
TOVREL_DECLARE_CODEC(tovrel::core::BlockIndexRecord);
TOVREL_DECLARE_CODEC(tovrel::core::BlockPayloadRecord);
