#include "tovrel/runtime/layout_errors.h"

#include "platform/base/debug_format.h"

namespace tovrel::runtime {

std::string ScrollTargetError::debug() const {
  if (kind == Kind::InvalidCoordinate) return "InvalidCoordinate(" + platform::base::debug_quoted(name) + ")";
  return "UnknownBlock(" + std::to_string(block) + ")";
}

std::string scroll_target_error_text(const ScrollTargetError& e) {
  if (e.kind == ScrollTargetError::Kind::InvalidCoordinate) return "invalid virtual scroll coordinate: " + e.name;
  return "unknown block scroll target: " + std::to_string(e.block);
}

}  // namespace tovrel::runtime
