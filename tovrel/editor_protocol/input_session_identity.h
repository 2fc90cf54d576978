// tovrel/editor_protocol/input_session_identity.h — what platform text input is aimed at.
//
// The platform input handler quotes the identity it read last with every
// edit; the session refuses the edit when the identity is no longer its
// current one, so input computed against an old caret, target or composition
// never lands.
//
//   debug(InputSessionTarget{input_session_target::BlockText{5}})   → "BlockText(5)"
//   debug(identity)   → "InputSessionIdentity { session_id: 1, target_generation: 1, … }"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tovrel/core/surface_id.h"

namespace tovrel::editor_protocol {

// What the editing session edits. Alternatives in discriminant order.
namespace input_session_target {
struct BlockText {
  std::uint64_t block_id = 0;
  friend bool operator==(const BlockText&, const BlockText&) = default;
};
struct TableCell {
  std::uint64_t block_id = 0;
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  friend bool operator==(const TableCell&, const TableCell&) = default;
};
struct ImageCaption {
  std::uint64_t block_id = 0;
  friend bool operator==(const ImageCaption&, const ImageCaption&) = default;
};
struct CollectionTitle {
  std::uint64_t block_id = 0;
  friend bool operator==(const CollectionTitle&, const CollectionTitle&) = default;
};
// A focused block whose content is not text (math, whiteboard, embed, …).
struct ComplexBlock {
  std::uint64_t block_id = 0;
  friend bool operator==(const ComplexBlock&, const ComplexBlock&) = default;
};
// A focused block that only shows chrome (image, divider, a table itself, …).
struct BlockChrome {
  std::uint64_t block_id = 0;
  friend bool operator==(const BlockChrome&, const BlockChrome&) = default;
};
}  // namespace input_session_target
using InputSessionTarget =
    std::variant<input_session_target::BlockText, input_session_target::TableCell, input_session_target::ImageCaption,
                 input_session_target::CollectionTitle, input_session_target::ComplexBlock,
                 input_session_target::BlockChrome>;

// The text surface the target edits; none for the two targets without text.
std::optional<core::SurfaceId> text_surface(const InputSessionTarget& target);

struct InputSessionIdentity {
  std::uint64_t session_id = 0;
  std::uint64_t target_generation = 0;
  std::uint64_t selection_generation = 0;
  std::uint64_t composition_generation = 0;
  InputSessionTarget target;
  std::uint64_t content_version = 0;
  friend bool operator==(const InputSessionIdentity&, const InputSessionIdentity&) = default;
};

namespace input_session_target {
// Declared beside the alternatives: argument-dependent lookup of a variant
// looks in its alternatives' namespace. "BlockText(5)", "TableCell { block_id: 7, row: 0, col: 2 }".
void debug_fmt(std::string& out, const InputSessionTarget& v, bool pretty, int indent);
}  // namespace input_session_target
void debug_fmt(std::string& out, const InputSessionIdentity& v, bool pretty, int indent);

}  // namespace tovrel::editor_protocol
