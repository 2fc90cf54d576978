#include "tovrel/runtime/layout_errors.h"

#include "platform/base/debug_format.h"

namespace tovrel::runtime {

std::string display(const ScrollTargetError& e) {
  if (const auto* invalid = std::get_if<scroll_target_error::InvalidCoordinate>(&e)) {
    return "invalid virtual scroll coordinate: " + invalid->name;
  }
  return "unknown block scroll target: " + std::to_string(std::get<scroll_target_error::UnknownBlock>(e).block);
}

std::string debug_string(const ScrollTargetError& e) {
  if (const auto* invalid = std::get_if<scroll_target_error::InvalidCoordinate>(&e)) {
    return "InvalidCoordinate(" + platform::base::debug_quoted(invalid->name) + ")";
  }
  return "UnknownBlock(" + std::to_string(std::get<scroll_target_error::UnknownBlock>(e).block) + ")";
}

}  // namespace tovrel::runtime
