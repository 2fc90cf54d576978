// brelo/tovrel_adapter/checkpoint.h — materialised checkpoint text, checksum and checks.
//
//   checkpoint_checksum("abc") → 13436514500253700074 (the first 8 bytes of SHA-256, big-endian)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brelo/tovrel_adapter/storage_types.h"

namespace brelo::tovrel_adapter {

inline constexpr std::string_view kCheckpointFormat = "tovrel-materialized-checkpoint";

[[nodiscard]] StorageResult<std::uint64_t> checkpoint_checksum(std::string_view text);
[[nodiscard]] StorageResult<std::string> encode_checkpoint_json(const StoredMaterializedCheckpoint& checkpoint);
[[nodiscard]] StorageResult<StoredMaterializedCheckpoint> decode_checkpoint_json(std::string_view text);
[[nodiscard]] StorageStatus validate_checkpoint(const StoredMaterializedCheckpoint& checkpoint,
                                                std::uint64_t document_id);

}  // namespace brelo::tovrel_adapter
