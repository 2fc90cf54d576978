#include "tovrel/editor_protocol/protocol_error.h"

#include "platform/base/debug_format.h"

namespace tovrel::editor_protocol {

void debug_fmt(std::string& out, ProtocolErrorCode v, bool, int) {
  out += kProtocolErrorCodeNames[static_cast<std::size_t>(v)];
}

ProtocolError ProtocolError::busy() {
  return ProtocolError{ProtocolErrorCode::Busy, std::string(kBusyMessage), std::nullopt, std::nullopt, true};
}

ProtocolError ProtocolError::readonly() {
  return ProtocolError{ProtocolErrorCode::Readonly, std::string(kReadonlyMessage), std::nullopt, std::nullopt,
                       false};
}

std::string display(const ProtocolError& e) { return e.message; }

void debug_fmt(std::string& out, const ProtocolError& e, bool pretty, int indent) {
  platform::base::DebugStruct(out, "ProtocolError", pretty, indent)
      .field("code", e.code)
      .field("message", e.message)
      .field("document_id", e.document_id)
      .field("block_id", e.block_id)
      .field("retryable", e.retryable)
      .finish();
}

}  // namespace tovrel::editor_protocol
