// tovrel/editor_protocol/realtime_input_error.h — why platform text input was refused.
//
//   display(RealtimeInputError{realtime_input_error::Input{
//       realtime_input_rejection::StaleIdentity{expected, std::nullopt}}})
//   → "stale realtime input identity: expected InputSessionIdentity { … }, current None"
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "tovrel/editor_protocol/input_session_identity.h"
#include "tovrel/editor_protocol/protocol_error.h"

namespace tovrel::editor_protocol {

namespace realtime_input_rejection {
// The input quoted an identity the session has moved on from.
struct StaleIdentity {
  InputSessionIdentity expected;
  std::optional<InputSessionIdentity> current;
  friend bool operator==(const StaleIdentity&, const StaleIdentity&) = default;
};
struct ApplyFailed {
  std::string message;
  friend bool operator==(const ApplyFailed&, const ApplyFailed&) = default;
};
}  // namespace realtime_input_rejection
using RealtimeInputRejection =
    std::variant<realtime_input_rejection::StaleIdentity, realtime_input_rejection::ApplyFailed>;

namespace realtime_input_error {
// A refusal every session operation can give (busy, read-only, …).
struct Protocol {
  ProtocolError error;
  friend bool operator==(const Protocol&, const Protocol&) = default;
};
struct Input {
  RealtimeInputRejection rejection;
  friend bool operator==(const Input&, const Input&) = default;
};
}  // namespace realtime_input_error
using RealtimeInputError = std::variant<realtime_input_error::Protocol, realtime_input_error::Input>;

std::string display(const RealtimeInputRejection& e);
std::string display(const RealtimeInputError& e);

}  // namespace tovrel::editor_protocol
