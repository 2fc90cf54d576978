// brelo/tovrel_adapter/storage_keys.h — 16-byte storage keys of runtime ids.
//
//   encode_runtime_id(kDocumentNamespace, 7)  → 10 00 00 00 00 00 00 00 | 00 00 00 00 00 00 00 07
//   decode_runtime_id(kBlockNamespace, key)   → the id, or nullopt when the prefix is not 0x20 + 7 zeros
//   uuid_text(key)                            → "10000000-0000-0000-0000-000000000007"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brelo::tovrel_adapter {

using StorageKey = std::array<std::uint8_t, 16>;

inline constexpr std::uint8_t kDocumentNamespace = 0x10;
inline constexpr std::uint8_t kBlockNamespace = 0x20;
inline constexpr std::uint8_t kAssetNamespace = 0x30;

inline StorageKey encode_runtime_id(std::uint8_t ns, std::uint64_t id) {
  StorageKey k{};
  k[0] = ns;
  for (int i = 0; i < 8; ++i) k[8 + i] = static_cast<std::uint8_t>(id >> (56 - 8 * i));
  return k;
}
inline StorageKey document_key(std::uint64_t id) { return encode_runtime_id(kDocumentNamespace, id); }
inline StorageKey block_key(std::uint64_t id) { return encode_runtime_id(kBlockNamespace, id); }
inline StorageKey asset_key(std::uint64_t id) { return encode_runtime_id(kAssetNamespace, id); }

inline std::uint64_t key_tail(std::span<const std::uint8_t, 16> k) {
  std::uint64_t v = 0;
  for (int i = 8; i < 16; ++i) v = (v << 8) | k[i];
  return v;
}

inline std::optional<std::uint64_t> decode_runtime_id(std::uint8_t ns, std::span<const std::uint8_t, 16> k) {
  if (k[0] != ns) return std::nullopt;
  for (int i = 1; i < 8; ++i) {
    if (k[i] != 0) return std::nullopt;
  }
  return key_tail(k);
}

// The 16 bytes as a hyphenated lower-case UUID.
std::string uuid_text(std::span<const std::uint8_t, 16> k);
// The 16 bytes as 32 lower-case hexadecimal characters (the full-text table's form).
std::string key_hex(std::span<const std::uint8_t, 16> k);

// Sort key of the record at position i: 20 decimal digits with leading zeros.
std::string sort_key(std::uint64_t position);

inline constexpr std::uint64_t kMaxSqliteInteger = 9'223'372'036'854'775'807ULL;
inline bool fits_sqlite(std::uint64_t v) { return v <= kMaxSqliteInteger; }

}  // namespace brelo::tovrel_adapter
