#include "tovrel/editor_protocol/editor_error.h"

#include "platform/base/debug_format.h"
#include "platform/base/format.h"

namespace tovrel::editor_protocol {

namespace {

namespace ee = editor_error;

std::string text_of(const ee::ComponentDropped&) { return "the Tovrel component was dropped"; }
std::string text_of(const ee::NotReady&) { return "the Tovrel component is not ready"; }
std::string text_of(const ee::ReadOnly&) { return "the document is readonly"; }
std::string text_of(const ee::DocumentNotFound& e) { return fmt::format("document {} was not found", e.document_id); }
std::string text_of(const ee::BlockNotFound& e) { return fmt::format("block {} was not found", e.block_id); }
std::string text_of(const ee::InvalidSelection&) { return "the document selection is invalid"; }
std::string text_of(const ee::Cancelled&) { return "the operation was cancelled"; }
std::string text_of(const ee::TimedOut&) { return "the operation timed out"; }
template <class MessageVariant>
  requires requires(const MessageVariant& e) { e.message; }
std::string text_of(const MessageVariant& e) {
  return e.message;
}

}  // namespace

std::string display(const EditorError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

void debug_fmt(std::string& out, CommandDisabledReason v, bool, int) {
  out += kCommandDisabledReasonNames[static_cast<std::size_t>(v)];
}

EditorError editor_error_for_disabled_command(const CommandId& id, std::optional<CommandDisabledReason> reason) {
  if (reason) {
    switch (*reason) {
      case CommandDisabledReason::RuntimeNotReady: return ee::NotReady{};
      case CommandDisabledReason::Readonly: return ee::ReadOnly{};
      case CommandDisabledReason::InvalidSelection:
      case CommandDisabledReason::MissingTarget: return ee::InvalidSelection{};
      default: break;
    }
  }
  return ee::CommandRejected{"command " + id.text + " is disabled: " + platform::base::debug(reason)};
}

EditorError editor_error_for_catalog_refusal(const CommandValidationError& refusal) {
  return ee::InvalidCommand{display(refusal)};
}

}  // namespace tovrel::editor_protocol
