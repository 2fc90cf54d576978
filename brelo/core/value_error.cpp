#include "brelo/core/value_error.h"

#include "platform/base/format.h"

namespace brelo::core {

std::string display(const ValueError& error) {
  using K = ValueError::Kind;
  switch (error.kind) {
    case K::Empty: return fmt::format("{} cannot be empty", error.field);
    case K::TooLong:
      return fmt::format("{} exceeds the maximum length of {} characters", error.field, error.max);
    case K::InvalidEmail: return "invalid account email";
    case K::InvalidIcon: return fmt::format("invalid {} icon value", error.field);
    case K::InvalidMediaType: return "invalid media type";
    case K::InvalidOrderKey: return "invalid order key";
    case K::InvalidOrderBounds: return "order keys are not strictly increasing";
    case K::RebalanceRequired:
      return "no order-key space remains between adjacent items; rebalance is required";
    case K::VersionOverflow: return "version overflow";
    case K::VersionConflict:
      return fmt::format("version conflict: expected {}, actual {}", error.expected, error.actual);
  }
  return "invalid value";
}

}  // namespace brelo::core
