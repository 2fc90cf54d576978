// tovrel/runtime/structure_splice.h — how a structural transaction changed the block order.
//
// A structural transaction edits the structure index in place; what it did is
// described as splices, applied one after the other: splice k removes
// `removed` blocks at `position` of the structure as splice k-1 left it and
// puts `inserted` blocks there. A block whose kind, flags, parent or depth
// changed in place is the splice {position, 1, 1}. The derived indexes
// (visible index, list numbering, heights, pages) are brought up to date from
// the splices instead of being rebuilt from scratch.
//
//   insert 1 block at 50      → {50, 0, 1}
//   move block 5 to 20        → {5, 1, 0}, {20, 0, 1}   (20 counted after the removal)
#pragma once

#include <cstddef>

namespace tovrel::runtime {

struct StructureSplice {
  std::size_t position = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  friend bool operator==(const StructureSplice&, const StructureSplice&) = default;
};

}  // namespace tovrel::runtime
