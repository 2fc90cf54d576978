// tovrel/core/text_range.h — a half-open range of two 64-bit positions.
//
// Byte offsets into a block's text, or indexes into the ordered block list.
// Written {"start":s,"end":e}; unlike other records it refuses unknown keys.
#pragma once

#include <cstdint>

namespace tovrel::core {

struct Range {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

}  // namespace tovrel::core
