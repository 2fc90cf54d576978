// tovrel/core/surface_id.h — editable text surfaces, carets and selections.
//
//   {"Block":42}   {"TableCell":{"block_id":7,"row":0,"column":2}}
//   {"ImageCaption":{"block_id":7}}   {"Ephemeral":{"owner_id":7,"local_id":3}}
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace tovrel::core {

struct SurfaceId {
  enum class Kind : std::uint8_t { Block, TableCell, ImageCaption, CollectionTitle, Ephemeral };
  Kind kind = Kind::Block;
  std::uint64_t block_id = 0;  // Ephemeral: owner_id
  std::uint64_t row = 0;       // Ephemeral: local_id
  std::uint64_t column = 0;

  static SurfaceId block(std::uint64_t id) { return {Kind::Block, id, 0, 0}; }
  static SurfaceId table_cell(std::uint64_t id, std::uint64_t row, std::uint64_t column) {
    return {Kind::TableCell, id, row, column};
  }
  static SurfaceId image_caption(std::uint64_t id) { return {Kind::ImageCaption, id, 0, 0}; }
  static SurfaceId collection_title(std::uint64_t id) { return {Kind::CollectionTitle, id, 0, 0}; }
  static SurfaceId ephemeral(std::uint64_t owner_id, std::uint64_t local_id) {
    return {Kind::Ephemeral, owner_id, local_id, 0};
  }
  std::uint64_t owner_id() const { return block_id; }
  std::uint64_t local_id() const { return row; }

  friend bool operator==(const SurfaceId&, const SurfaceId&) = default;
};
inline constexpr std::string_view kSurfaceIdNames[] = {"Block", "TableCell", "ImageCaption", "CollectionTitle",
                                                       "Ephemeral"};

enum class TextAffinity : std::uint8_t { Upstream, Downstream };
inline constexpr std::string_view kTextAffinityNames[] = {"Upstream", "Downstream"};

struct TextPosition {
  std::uint64_t block_id = 0;
  std::uint64_t offset = 0;
  TextAffinity affinity = TextAffinity::Downstream;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct DocumentSelection {
  TextPosition anchor;
  TextPosition focus;
  friend bool operator==(const DocumentSelection&, const DocumentSelection&) = default;
};

struct OrderedSelection {
  TextPosition start;
  TextPosition end;
  bool backwards = false;
  friend bool operator==(const OrderedSelection&, const OrderedSelection&) = default;
};

// order_selection_endpoints: the two ends in document order, or the id of a
// block that `order_index` (block id → document position) does not hold.
std::variant<OrderedSelection, std::uint64_t> order_selection_endpoints(
    const DocumentSelection& selection, const std::unordered_map<std::uint64_t, std::size_t>& order_index);

}  // namespace tovrel::core
