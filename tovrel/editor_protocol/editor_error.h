// tovrel/editor_protocol/editor_error.h — the error the editor reports to its host.
//
// A failed command or host request reaches the host as one EditorError. Its
// alternatives are kept in the order of their wire numbers, so
// `editor_error_number(e)` is the variant's index.
//
//   display(EditorError{editor_error::DocumentNotFound{7}})   → "document 7 was not found"
//   editor_error_for_disabled_command(CommandId("edit.cut"), CommandDisabledReason::Busy)
//       → CommandRejected{"command edit.cut is disabled: Some(Busy)"}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tovrel/editor_protocol/command_arguments.h"
#include "tovrel/editor_protocol/command_catalog.h"

namespace tovrel::editor_protocol {

namespace editor_error {
struct ComponentDropped {
  friend bool operator==(const ComponentDropped&, const ComponentDropped&) = default;
};
struct NotReady {
  friend bool operator==(const NotReady&, const NotReady&) = default;
};
struct ReadOnly {
  friend bool operator==(const ReadOnly&, const ReadOnly&) = default;
};
struct DocumentNotFound {
  std::uint64_t document_id = 0;
  friend bool operator==(const DocumentNotFound&, const DocumentNotFound&) = default;
};
struct BlockNotFound {
  std::uint64_t block_id = 0;
  friend bool operator==(const BlockNotFound&, const BlockNotFound&) = default;
};
struct InvalidSelection {
  friend bool operator==(const InvalidSelection&, const InvalidSelection&) = default;
};
struct InvalidCommand {
  std::string message;
  friend bool operator==(const InvalidCommand&, const InvalidCommand&) = default;
};
struct CommandRejected {
  std::string message;
  friend bool operator==(const CommandRejected&, const CommandRejected&) = default;
};
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
struct TimedOut {
  friend bool operator==(const TimedOut&, const TimedOut&) = default;
};
struct PersistenceFailed {
  std::string message;
  friend bool operator==(const PersistenceFailed&, const PersistenceFailed&) = default;
};
struct CommandDisabled {
  std::string message;
  friend bool operator==(const CommandDisabled&, const CommandDisabled&) = default;
};
// A facility the request needs is missing from this session (no persistent
// storage behind a flush, for one).
struct Unavailable {
  std::string message;
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
// A storage failure reported to a waiter, as the failure's display text.
struct Storage {
  std::string message;
  friend bool operator==(const Storage&, const Storage&) = default;
};
// A refusal of the editor session, as the refusal's display text.
struct Session {
  std::string message;
  friend bool operator==(const Session&, const Session&) = default;
};
struct CommandFailed {
  std::string message;
  friend bool operator==(const CommandFailed&, const CommandFailed&) = default;
};
}  // namespace editor_error

// Alternatives in wire-number order: 0 ComponentDropped … 15 CommandFailed.
using EditorError =
    std::variant<editor_error::ComponentDropped, editor_error::NotReady, editor_error::ReadOnly,
                 editor_error::DocumentNotFound, editor_error::BlockNotFound, editor_error::InvalidSelection,
                 editor_error::InvalidCommand, editor_error::CommandRejected, editor_error::Cancelled,
                 editor_error::TimedOut, editor_error::PersistenceFailed, editor_error::CommandDisabled,
                 editor_error::Unavailable, editor_error::Storage, editor_error::Session,
                 editor_error::CommandFailed>;

inline constexpr std::size_t kEditorErrorVariantCount = std::variant_size_v<EditorError>;

// The variant's wire number.
inline std::size_t editor_error_number(const EditorError& e) { return e.index(); }

// The text the host shows or logs; message variants give their message unchanged.
std::string display(const EditorError& e);

// Why the session reports a command as disabled, one byte on the wire.
enum class CommandDisabledReason : std::uint8_t {
  RuntimeNotReady,
  Readonly,
  InvalidSelection,
  MissingTarget,
  UnsupportedTarget,
  CompositionConflict,
  PermissionDenied,
  Busy,
  UnknownCommand,
};
inline constexpr std::string_view kCommandDisabledReasonNames[] = {
    "RuntimeNotReady", "Readonly",         "InvalidSelection", "MissingTarget", "UnsupportedTarget",
    "CompositionConflict", "PermissionDenied", "Busy",          "UnknownCommand"};

// "Busy"; an optional reason renders through debug() as "Some(Busy)" or "None".
void debug_fmt(std::string& out, CommandDisabledReason v, bool pretty, int indent);

// What the command router answers for a command the session reports disabled.
// The reasons the host can act on get their own variant; the rest are a
// rejection naming the command and the reason, so a log says which it was.
EditorError editor_error_for_disabled_command(const CommandId& id, std::optional<CommandDisabledReason> reason);

// What the command router answers when the catalog refuses an invocation: an
// invalid command with the catalog's text, which reads "<command id>: <reason>".
EditorError editor_error_for_catalog_refusal(const CommandValidationError& refusal);

}  // namespace tovrel::editor_protocol
