// tovrel/core/block_records.h — the structural and content records of one block.
//
// Shared by the runtime, the edit operations, the content store and the
// repository document stream; each has one JSON form everywhere:
//   {"id":7,"parent_id":null,"depth":0,"kind_tag":1,"flags":0,"layout_meta":{"block_id":7,
//    "estimated_height":24.0,"measured_height":null,"width_bucket":0,"layout_version":0,"dirty":true}}
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "tovrel/core/block_payload.h"
#include "tovrel/core/rich_block_kind.h"

namespace tovrel::core {

struct BlockLayoutMeta {
  std::uint64_t block_id = 0;
  double estimated_height = 0.0;                // always finite
  std::optional<double> measured_height;        // absent until measured
  std::uint16_t width_bucket = 0;
  std::uint64_t layout_version = 0;
  bool dirty = false;
  friend bool operator==(const BlockLayoutMeta&, const BlockLayoutMeta&) = default;
};

// Heights have no JSON form unless finite: a non-finite estimate would be
// written as null and refused on read, losing the whole record it stands in.
// Producers keep them finite; this is the check they use.
inline bool layout_heights_finite(const BlockLayoutMeta& m) {
  return std::isfinite(m.estimated_height) && (!m.measured_height || std::isfinite(*m.measured_height));
}

// Bit 0 of `flags` marks a block folded in the structure index.
inline constexpr std::uint32_t kBlockFlagFolded = 1;

struct BlockIndexRecord {
  std::uint64_t id = 0;
  std::optional<std::uint64_t> parent_id;
  std::uint16_t depth = 0;
  std::uint16_t kind_tag = 0;
  std::uint32_t flags = 0;
  BlockLayoutMeta layout_meta;
  friend bool operator==(const BlockIndexRecord&, const BlockIndexRecord&) = default;
};

struct BlockPayloadRecord {
  std::uint64_t block_id = 0;
  std::uint64_t content_version = 0;
  RichBlockKind kind;
  BlockPayload payload;
  friend bool operator==(const BlockPayloadRecord&, const BlockPayloadRecord&) = default;
};

}  // namespace tovrel::core
