// tovrel/runtime/layout_errors.h — refusals of the scroll model.
//
//   scroll_target_error_text(ScrollTargetError::invalid("global_y"))
//     → "invalid virtual scroll coordinate: global_y"
//   scroll_target_error_text(ScrollTargetError::unknown_block(42))
//     → "unknown block scroll target: 42"
//
// The height index's errors (`LayoutModelError`) are `HeightIndexError`; the
// page layout's are `PageLayoutError`; the structure index's `StructureIndexError`.
#pragma once

#include <cstdint>
#include <string>

#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

struct ScrollTargetError {
  enum class Kind : std::uint8_t { InvalidCoordinate, UnknownBlock };
  Kind kind = Kind::InvalidCoordinate;
  std::string name;  // InvalidCoordinate
  BlockId block = 0;  // UnknownBlock

  static ScrollTargetError invalid(std::string name) { return {Kind::InvalidCoordinate, std::move(name), 0}; }
  static ScrollTargetError unknown_block(BlockId id) { return {Kind::UnknownBlock, {}, id}; }
  // "InvalidCoordinate(\"global_y\")" / "UnknownBlock(42)"
  std::string debug() const;
  friend bool operator==(const ScrollTargetError&, const ScrollTargetError&) = default;
};

std::string scroll_target_error_text(const ScrollTargetError& e);

using LayoutModelError = HeightIndexError;

}  // namespace tovrel::runtime
