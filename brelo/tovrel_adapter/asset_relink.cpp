// brelo/tovrel_adapter/asset_relink.cpp — relinking payload sources and JSON strings to imported assets.
#include "brelo/tovrel_adapter/asset_relink.h"

#include "platform/json/value.h"

namespace brelo::tovrel_adapter {

void pair_records_by_id(std::span<BlockPayloadRecord> payloads, std::span<const AssetRelink> relinks) {
  for (auto& record : payloads) {
    const AssetRelink* match = nullptr;
    for (const auto& r : relinks) {
      if (r.asset.block_id == record.block_id) {
        match = &r;
        break;
      }
    }
    if (match == nullptr) continue;
    if (auto* image = record.payload.get_if<tovrel::core::ImagePayload>()) {
      image->source = match->new_reference;
    } else if (auto* file = record.payload.get_if<tovrel::core::FilePayload>()) {
      file->source = match->new_reference;
    }
  }
}

namespace {
void relink_strings(platform::json::Value& v, std::span<const AssetRelink> relinks) {
  if (const auto* s = v.as_string()) {
    for (const auto& r : relinks) {
      if (*s == r.asset.original_source) {
        v = platform::json::Value(r.new_reference);
        return;
      }
    }
  } else if (auto* a = v.as_array()) {
    for (auto& e : *a) relink_strings(e, relinks);
  } else if (auto* o = v.as_object()) {
    for (auto& [key, member] : *o) relink_strings(member, relinks);
  }
}
}  // namespace

StorageResult<std::optional<std::string>> parse_optional_json_field(const std::optional<std::string>& text,
                                                                   std::span<const AssetRelink> relinks) {
  if (!text) return std::optional<std::string>{};
  auto value = platform::json::parse(*text);
  if (!value) return std::unexpected(StorageError::corrupt(value.error().to_string()));
  relink_strings(*value, relinks);
  return std::optional<std::string>{value->to_json()};
}

}  // namespace brelo::tovrel_adapter
