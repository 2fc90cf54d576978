// brelo/core/enum_tags.h — name readers of the editor enumerations written in
// JSON by variant name, and the diagnostic text of a block kind.
//
// A reader compares the name byte for byte (no trimming, no case folding, no
// numbers) and gives the variant's position in declared order; anything else
// is refused with the JSON reader's unknown-variant text:
//   read_inline_mark_tag("Bold")    -> 0
//   read_inline_mark_tag("bold")    -> "unknown variant `bold`, expected one of `Bold`, `Italic`, …"
//   read_callout_variant_tag("Info") -> 5
//   describe_rich_block_kind(RichBlockKind::heading(2)) -> "Heading { level: 2 }"
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tovrel/core/rich_block_kind.h"

namespace brelo::core {

// Declared orders (also the order of the refusal's list).
extern const std::string_view kCollectionViewLayoutNames[6];
extern const std::string_view kCollectionPropertyKindNames[12];

[[nodiscard]] std::expected<std::uint8_t, std::string> read_inline_mark_tag(std::string_view name);
// The same from raw bytes; invalid UTF-8 shows as U+FFFD in the refusal.
[[nodiscard]] std::expected<std::uint8_t, std::string> read_inline_mark_tag(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<std::uint8_t, std::string> read_callout_variant_tag(std::string_view name);
[[nodiscard]] std::expected<std::uint8_t, std::string> read_collection_view_layout_tag(std::string_view name);
[[nodiscard]] std::expected<std::uint8_t, std::string> read_collection_property_kind_tag(std::string_view name);

// "Paragraph", "Heading { level: 2 }", "Callout { variant: Info }",
// "Todo { checked: true }", "Code { language: Some(\"rust\") }", "Custom(\"kanban\")",
// "Unknown(UnknownWire { tag: …, json: …, reason: … })". For logs only.
std::string describe_rich_block_kind(const tovrel::core::RichBlockKind& kind);

}  // namespace brelo::core
