// tovrel/core/rich_block_kind_json.h — the JSON form of a block kind.
//
//   "Paragraph"   {"Heading":{"level":2}}   {"Callout":{"variant":"Tip"}}
//   {"Todo":{"checked":true}}   {"Code":{"language":null}}   {"Custom":"kanban"}
// Reading is lenient: a well-formed value that is none of these forms becomes
// `Unknown` and is written back byte for byte. Only malformed JSON fails.
#pragma once

#include "platform/json/json.h"
#include "tovrel/core/rich_block_kind.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<CalloutVariant>) {
  return platform::json::unit_enum<CalloutVariant>("CalloutVariant", kCalloutVariantNames);
}

// The strict read of one whole kind text (no Unknown fallback).
[[nodiscard]] platform::json::Result<RichBlockKind> read_block_kind_strict(std::string_view text);

// parse_block_kind_json: the lenient read of one kind value at the reader's
// position; fails only on malformed JSON.
[[nodiscard]] platform::json::Status parse_block_kind_json(platform::json::Reader& r, RichBlockKind& out);

// rich_block_kind_serialize: the writer form; an Unknown kind as its kept text.
void rich_block_kind_serialize(platform::json::Writer& w, const RichBlockKind& kind);
std::string rich_block_kind_to_json(const RichBlockKind& kind);

}  // namespace tovrel::core

template <>
struct platform::json::Codec<tovrel::core::RichBlockKind> {
  [[nodiscard]] static Status read(Reader& r, tovrel::core::RichBlockKind& out) {
    return tovrel::core::parse_block_kind_json(r, out);
  }
  static void write(Writer& w, const tovrel::core::RichBlockKind& k) { tovrel::core::rich_block_kind_serialize(w, k); }
};
