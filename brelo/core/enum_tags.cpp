#include "brelo/core/enum_tags.h"

#include "platform/base/debug_format.h"
#include "platform/base/utf8.h"
#include "platform/json/error.h"
#include "tovrel/core/inline_span.h"

namespace brelo::core {

namespace pb = platform::base;
using tovrel::core::RichBlockKind;

const std::string_view kCollectionViewLayoutNames[6] = {"Table",    "List",    "Board",
                                                        "Gallery", "Calendar", "Timeline"};
const std::string_view kCollectionPropertyKindNames[12] = {
    "Title", "Text", "Number", "Checkbox", "Select", "MultiSelect",
    "Date",  "Url",  "Email",  "Phone",    "CreatedTime", "UpdatedTime"};

namespace {

[[nodiscard]] std::expected<std::uint8_t, std::string> read_tag(std::string_view name,
                                                  std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<std::uint8_t>(i);
  }
  return std::unexpected(platform::json::unknown_variant(name, names).to_string());
}

}  // namespace

std::expected<std::uint8_t, std::string> read_inline_mark_tag(std::string_view name) {
  return read_tag(name, tovrel::core::kInlineMarkNames);
}

std::expected<std::uint8_t, std::string> read_inline_mark_tag(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (pb::is_valid_utf8(text)) return read_inline_mark_tag(text);
  // No name holds an invalid sequence: only the message needs the text.
  return read_inline_mark_tag(pb::to_valid_utf8(text));
}

std::expected<std::uint8_t, std::string> read_callout_variant_tag(std::string_view name) {
  return read_tag(name, tovrel::core::kCalloutVariantNames);
}

std::expected<std::uint8_t, std::string> read_collection_view_layout_tag(std::string_view name) {
  return read_tag(name, kCollectionViewLayoutNames);
}

std::expected<std::uint8_t, std::string> read_collection_property_kind_tag(std::string_view name) {
  return read_tag(name, kCollectionPropertyKindNames);
}

std::string describe_rich_block_kind(const RichBlockKind& kind) {
  using V = RichBlockKind::Variant;
  switch (kind.variant()) {
    case V::Heading:
      return pb::DebugStruct("Heading").field("level", kind.level()).finish();
    case V::Callout: {
      const auto variant = tovrel::core::kCalloutVariantNames[static_cast<std::size_t>(kind.callout_variant())];
      return pb::DebugStruct("Callout").field("variant", pb::DebugRaw{variant}).finish();
    }
    case V::Todo:
      return pb::DebugStruct("Todo").field("checked", kind.checked()).finish();
    case V::Code:
      return pb::DebugStruct("Code").field("language", kind.language()).finish();
    case V::Custom:
      return pb::DebugTuple("Custom").field(kind.custom_name()).finish();
    case V::Unknown: {
      const auto& wire = kind.unknown_wire();
      return pb::DebugTuple("Unknown")
          .field(pb::DebugRaw{pb::DebugStruct("UnknownWire")
                                  .field("tag", wire.tag)
                                  .field("json", wire.json)
                                  .field("reason", wire.reason)
                                  .finish()})
          .finish();
    }
    default:
      return std::string(tovrel::core::rich_block_kind_name(kind.variant()));
  }
}

}  // namespace brelo::core
