// brelo/tovrel_adapter/layout_key.cpp — rendering a layout key.
#include "brelo/tovrel_adapter/layout_key.h"

#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

std::string render_layout_key(const LayoutKey& k) {
  return fmt::format("w{}-x{}-c{}-a{}-s{}-f{}-t{}-z{}", k.w, k.x, k.c, k.a, k.s, k.f, k.t, k.z);
}

}  // namespace brelo::tovrel_adapter
