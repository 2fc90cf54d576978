// tovrel/core/block_payload_json.h — the JSON form of block payloads.
//
//   "Empty"   {"RichText":{"spans":[…]}}   {"Code":{"language":null,"text":"x"}}
//   {"Html":{"html":"<b>","sanitized":true}}   {"Opaque":{"envelope":{…},"plain_text_fallback":""}}
//   {"Table":{…}} {"Columns":{…}} {"Image":{…}} {"Video":{…}} {"Collection":{…}} {"File":{…}}
//   {"Whiteboard":{"scene_json":"{}"}} {"Embed":{"url":"u","title":"t"}}
// Reading captures the value's text first (malformed JSON fails), then reads
// it strictly; what does not fit becomes `Unknown` with its exact text, so a
// newer payload survives a load and a save byte for byte.
#pragma once

#include "platform/json/json.h"
#include "tovrel/core/block_payload.h"
#include "tovrel/core/codec_macros.h"
#include "tovrel/core/inline_span_json.h"
#include "tovrel/core/table_payload_json.h"
#include "tovrel/core/versioned_envelope_json.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<CollectionPropertyKind>) {
  return platform::json::unit_enum<CollectionPropertyKind>("CollectionPropertyKind", kCollectionPropertyKindNames);
}
constexpr auto json_schema(platform::json::Tag<CollectionViewLayout>) {
  return platform::json::unit_enum<CollectionViewLayout>("CollectionViewLayout", kCollectionViewLayoutNames);
}

// The strict read of one whole payload text: never Unknown.
[[nodiscard]] platform::json::Result<BlockPayload> block_payload_tagged_read(std::string_view text);
// The lenient read of one payload value at the reader's position.
[[nodiscard]] platform::json::Status block_payload_deserialize_lenient(platform::json::Reader& r, BlockPayload& out);
// parse_block_payload_json: a whole stored payload text (whitespace may follow).
[[nodiscard]] platform::json::Result<BlockPayload> parse_block_payload_json(std::string_view text);

// block_payload_serialize: an Unknown payload as its kept text, every other
// variant in the tagged form.
void block_payload_serialize(platform::json::Writer& w, const BlockPayload& payload);
std::string block_payload_to_json(const BlockPayload& payload);
// write_block_payload_json: the tagged encoder alone; refuses Unknown with
// "the enum variant BlockPayload::Unknown cannot be serialized".
[[nodiscard]] platform::json::Status write_block_payload_json(const BlockPayload& payload, std::string& out);

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::ImagePayload);
TOVREL_DECLARE_CODEC(tovrel::core::VideoPayload);
TOVREL_DECLARE_CODEC(tovrel::core::FilePayload);
TOVREL_DECLARE_CODEC(tovrel::core::EmbedPayload);
TOVREL_DECLARE_CODEC(tovrel::core::ColumnSpec);
TOVREL_DECLARE_CODEC(tovrel::core::ColumnsGroupPayload);
TOVREL_DECLARE_CODEC(tovrel::core::WhiteboardPayload);
TOVREL_DECLARE_CODEC(tovrel::core::CollectionPropertyPayload);
TOVREL_DECLARE_CODEC(tovrel::core::CollectionViewPayload);
TOVREL_DECLARE_CODEC(tovrel::core::CollectionPayload);

template <>
struct platform::json::Codec<tovrel::core::BlockPayload> {
  [[nodiscard]] static Status read(Reader& r, tovrel::core::BlockPayload& out) {
    return tovrel::core::block_payload_deserialize_lenient(r, out);
  }
  static void write(Writer& w, const tovrel::core::BlockPayload& p) { tovrel::core::block_payload_serialize(w, p); }
};
