// tovrel/runtime/layout_errors.h — refusals of the scroll model.
//
//   display(scroll_target_error::InvalidCoordinate{"global_y"})
//     → "invalid virtual scroll coordinate: global_y"
//   display(scroll_target_error::UnknownBlock{42})
//     → "unknown block scroll target: 42"
//
// The height index's errors (`LayoutModelError`) are `HeightIndexError`; the
// page layout's are `PageLayoutError`; the structure index's `StructureIndexError`.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

namespace scroll_target_error {
struct InvalidCoordinate {
  std::string name;
  friend bool operator==(const InvalidCoordinate&, const InvalidCoordinate&) = default;
};
struct UnknownBlock {
  BlockId block = 0;
  friend bool operator==(const UnknownBlock&, const UnknownBlock&) = default;
};
}  // namespace scroll_target_error
using ScrollTargetError = std::variant<scroll_target_error::InvalidCoordinate, scroll_target_error::UnknownBlock>;

std::string display(const ScrollTargetError& e);
// "InvalidCoordinate(\"global_y\")" / "UnknownBlock(42)"
std::string debug_string(const ScrollTargetError& e);

using LayoutModelError = HeightIndexError;

}  // namespace tovrel::runtime
