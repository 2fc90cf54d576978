// tovrel/core/block_attrs.h — the presentation attributes of one block.
//
// Written as one object with all seven keys in declaration order:
//   {"color":null,"background_color":"#fff","text_align":"Start","indent":0,
//    "folded":false,"locked":false,"custom":{"a":"1"}}
// The content store keeps the same record as `StoredBlockAttrs`; only the
// name in reading errors differs ("struct StoredBlockAttrs").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::core {

// `ColumnAlign` in the operation vocabulary: the same three names.
enum class BlockTextAlign : std::uint8_t { Start, Center, End };
using ColumnAlign = BlockTextAlign;
inline constexpr std::string_view kBlockTextAlignNames[] = {"Start", "Center", "End"};

struct BlockAttrs {
  std::optional<std::string> color;
  std::optional<std::string> background_color;
  BlockTextAlign text_align = BlockTextAlign::Start;
  std::uint16_t indent = 0;
  bool folded = false;
  bool locked = false;
  std::map<std::string, std::string> custom;  // byte-wise key order
  friend bool operator==(const BlockAttrs&, const BlockAttrs&) = default;
};

// The content store's copy of the record: the same fields, converted one to one.
struct StoredBlockAttrs : BlockAttrs {
  StoredBlockAttrs() = default;
  explicit StoredBlockAttrs(BlockAttrs a) : BlockAttrs(std::move(a)) {}
  BlockAttrs to_block_attrs() const { return *this; }
};

}  // namespace tovrel::core
