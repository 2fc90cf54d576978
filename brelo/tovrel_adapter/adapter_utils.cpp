// brelo/tovrel_adapter/adapter_utils.cpp — shared stateless helpers of the content store.
#include "brelo/tovrel_adapter/adapter_utils.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <array>

#include "platform/base/debug_format.h"
#include "platform/base/format.h"
#include "platform/base/utf8.h"
#include "platform/json/value.h"

namespace brelo::tovrel_adapter {

StorageError search_block_id_invalid() { return StorageError::corrupt("workspace search block id is invalid"); }
StorageError search_block_kind_invalid() { return StorageError::corrupt("search block kind is invalid"); }
StorageError substring_result_without_binding() {
  return StorageError::corrupt("workspace substring result has no binding");
}
StorageError substring_block_id_invalid() { return StorageError::corrupt("workspace substring block id is invalid"); }

StorageError backlink_source_block_invalid() { return StorageError::corrupt("backlink source block id is invalid"); }
StorageError backlink_target_document_invalid() {
  return StorageError::corrupt("backlink target document id is invalid");
}
StorageError backlink_target_block_invalid() { return StorageError::corrupt("backlink target block id is invalid"); }

StorageResult<tovrel::core::DocumentLinkKind> parse_backlink_kind(std::string_view text) {
  if (text == "inline_link") return tovrel::core::DocumentLinkKind::InlineLink;
  if (text == "embed") return tovrel::core::DocumentLinkKind::Embed;
  return std::unexpected(StorageError::corrupt("unknown backlink kind " + platform::base::debug_quoted(text)));
}

StorageResult<std::uint64_t> check_runtime_document_id(std::int64_t value) {
  if (value > 0) return static_cast<std::uint64_t>(value);
  return std::unexpected(StorageError::corrupt(fmt::format("invalid runtime document id {}", value)));
}

namespace {

std::string random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    // The system source failed: fall back to the kernel's directly.
    (void)::getentropy(b.data(), b.size());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

}  // namespace

std::filesystem::path temp_document_json_path(const std::filesystem::path& path) {
  // The final component as a path library sees it: trailing separators and
  // "." components do not count; a root or a ".." leaves none.
  std::filesystem::path base = path;
  while (!base.empty() && base.has_relative_path() && (base.filename().empty() || base.filename() == ".")) {
    base = base.parent_path();
  }
  std::optional<std::string> name;
  if (base.has_relative_path() && !base.filename().empty() && base.filename() != "..") name = base.filename().string();
  const bool has_component = name.has_value();
  if (!name || !platform::base::is_valid_utf8(*name)) name = "document.json";
  const std::string file = fmt::format(".{}.sync-{}-{}.tmp", *name, ::getpid(), random_uuid_v4());
  return has_component ? base.parent_path() / file : path / file;
}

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
