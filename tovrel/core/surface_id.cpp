#include "tovrel/core/surface_id.h"

namespace tovrel::core {

std::variant<OrderedSelection, std::uint64_t> order_selection_endpoints(
    const DocumentSelection& sel, const std::unordered_map<std::uint64_t, std::size_t>& order_index) {
  if (order_index.empty()) return sel.anchor.block_id;
  auto a = order_index.find(sel.anchor.block_id);
  if (a == order_index.end()) return sel.anchor.block_id;
  auto f = order_index.find(sel.focus.block_id);
  if (f == order_index.end()) return sel.focus.block_id;
  bool backwards = false;
  if (a->second != f->second) {
    backwards = a->second > f->second;
  } else {
    backwards = sel.anchor.offset > sel.focus.offset;
  }
  if (backwards) return OrderedSelection{sel.focus, sel.anchor, true};
  return OrderedSelection{sel.anchor, sel.focus, false};
}

}  // namespace tovrel::core
