// brelo/tovrel_adapter/bootstrap.h — seed content of new documents.
//
//   seed_document_blocks(welcome_id) → 4 entries (a level-1 heading "欢迎使用 Brelo", then paragraphs)
//   seed_document_blocks(other_id)   → nullopt (the default single empty level-1 heading is used)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovrel/core/rich_block_kind.h"

namespace brelo::tovrel_adapter {

inline constexpr std::array<std::uint8_t, 16> kDefaultWorkspaceId = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                     0, 0, 0, 0, 0, 0, 0, 1};

using SeedBlock = std::pair<tovrel::core::RichBlockKind, std::string>;

std::optional<std::vector<SeedBlock>> seed_document_blocks(std::span<const std::uint8_t, 16> content_id);

// block_kind_tag: the kind tag stored in blocks.kind_tag.
inline std::uint16_t block_kind_tag(const tovrel::core::RichBlockKind& kind) {
  return tovrel::core::rich_block_kind_u16_tag(kind);
}

}  // namespace brelo::tovrel_adapter
