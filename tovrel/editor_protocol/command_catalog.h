// tovrel/editor_protocol/command_catalog.h — the built-in editor command catalog.
//
// Each dotted command id maps to the kind of arguments it takes and whether
// it changes the document. Invocations are checked against the catalog before
// they run.
//
//   const CommandCatalog catalog = CommandCatalog::builtin();      // 80 entries
//   catalog.get(CommandId("edit.copy"))->mutates_document           → false
//   catalog.validate_arguments({CommandId("text.replace"), 1, CommandArguments::text(...)})
//   // error: "expected ReplaceText arguments, got Text"
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tovrel/editor_protocol/command_arguments.h"

namespace tovrel::editor_protocol {

struct CommandSpec {
  CommandId id;
  bool mutates_document = false;
  CommandSchema schema = CommandSchema::None;
  friend bool operator==(const CommandSpec&, const CommandSpec&) = default;
};

struct CommandCatalogRegistrationError {
  CommandId id;
};

// The only command schema version that validation accepts.
inline constexpr std::uint16_t kCommandSchemaVersion = 1;

struct CommandInvocation {
  CommandId id;
  std::uint16_t schema_version = kCommandSchemaVersion;
  CommandArguments arguments;
};

// Why an invocation is refused. Its text is the id, ": " and the reason.
namespace command_validation_error {
// "edit.nope: command is not registered"
struct NotRegistered {
  CommandId id;
  friend bool operator==(const NotRegistered&, const NotRegistered&) = default;
};
// "edit.undo: unsupported command schema 2; expected 1"
struct UnsupportedSchema {
  CommandId id;
  std::uint16_t schema_version = 0;
  friend bool operator==(const UnsupportedSchema&, const UnsupportedSchema&) = default;
};
// "text.replace: expected ReplaceText arguments, got Text"
struct ArgumentMismatch {
  CommandId id;
  CommandSchema expected = CommandSchema::None;
  CommandSchema got = CommandSchema::None;
  friend bool operator==(const ArgumentMismatch&, const ArgumentMismatch&) = default;
};
}  // namespace command_validation_error
using CommandValidationError =
    std::variant<command_validation_error::NotRegistered, command_validation_error::UnsupportedSchema,
                 command_validation_error::ArgumentMismatch>;
std::string display(const CommandValidationError& e);

class CommandCatalog {
 public:
  // The 80 built-in entries; a duplicate among them stops the program
  // ("builtin command ids are unique").
  static CommandCatalog builtin();

  [[nodiscard]] std::expected<void, CommandCatalogRegistrationError> register_spec(CommandSpec spec);
  const CommandSpec* get(const CommandId& id) const;
  [[nodiscard]] std::expected<void, CommandValidationError> validate_arguments(
      const CommandInvocation& invocation) const;

  std::size_t size() const { return specs_.size(); }
  const std::map<CommandId, CommandSpec>& specs() const { return specs_; }
  friend bool operator==(const CommandCatalog&, const CommandCatalog&) = default;

 private:
  std::map<CommandId, CommandSpec> specs_;  // byte-wise order of the id text
};

}  // namespace tovrel::editor_protocol
