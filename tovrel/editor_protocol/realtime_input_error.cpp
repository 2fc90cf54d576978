#include "tovrel/editor_protocol/realtime_input_error.h"

#include "platform/base/debug_format.h"

namespace tovrel::editor_protocol {

namespace {

std::string text_of(const realtime_input_rejection::StaleIdentity& e) {
  return "stale realtime input identity: expected " + platform::base::debug(e.expected) + ", current " +
         platform::base::debug(e.current);
}
std::string text_of(const realtime_input_rejection::ApplyFailed& e) { return e.message; }
std::string text_of(const realtime_input_error::Protocol& e) { return display(e.error); }
std::string text_of(const realtime_input_error::Input& e) { return display(e.rejection); }

}  // namespace

std::string display(const RealtimeInputRejection& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

std::string display(const RealtimeInputError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

}  // namespace tovrel::editor_protocol
