// tovrel/editor_protocol/command_arguments.h — command ids, argument schemas and payloads.
//
//   CommandId("edit.undo")
//   command_schema_name(CommandSchema::ReplaceText)   → "ReplaceText"
//   CommandArguments::inline_mark(InlineMark::bold()).schema()   → CommandSchema::InlineMark
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovrel/core/inline_span.h"
#include "tovrel/core/rich_block_kind.h"

namespace tovrel::editor_protocol {

// The dotted id of an editor command ("edit.undo", "table.merge_cells").
struct CommandId {
  std::string text;
  CommandId() = default;
  explicit CommandId(std::string t) : text(std::move(t)) {}
  explicit CommandId(std::string_view t) : text(t) {}
  explicit CommandId(const char* t) : text(t) {}
  friend bool operator==(const CommandId&, const CommandId&) = default;
  friend std::strong_ordering operator<=>(const CommandId& a, const CommandId& b) { return a.text <=> b.text; }
};
// CommandId("edit.undo")
std::string debug_string(const CommandId& id);

enum class CommandSchema : std::uint8_t {
  None, Text, ReplaceText, ClipboardData, Markdown, ImageAsset, VideoAsset, VideoSource, MoveCaret,
  DocumentSelection, BlockSelectionRange, TableCellFocus, TableCellSelection, TableCellNavigation,
  TextSurfaceSelection, InlineMark, InlineColor, InlineLink, BlockColor, CodeLanguage, AiApply, BlockKind,
  InsertBlock, SlashBlock, BlockTarget, BlockMoveBefore, BlockMoveToParent, InsertTable, TableAxisTarget,
  TableInsertAxis, MediaWidthRatio, WhiteboardScene, TableAxisResize, TableAxisMove, TableRangeTarget,
  TableRangeColor, TableRangeAlign, Extension
};
inline constexpr std::size_t kCommandSchemaCount = 38;
std::string_view command_schema_name(CommandSchema s);

enum class TableAxis : std::uint8_t { Row, Column };

// Arguments whose shape this layer builds itself.
struct BlockTargetArgs {
  std::uint64_t block_id = 0;
  friend bool operator==(const BlockTargetArgs&, const BlockTargetArgs&) = default;
};
struct TableAxisTargetArgs {
  std::uint64_t block_id = 0;
  std::uint64_t axis_index = 0;
  TableAxis axis = TableAxis::Row;
  friend bool operator==(const TableAxisTargetArgs&, const TableAxisTargetArgs&) = default;
};
struct TableRangeTargetArgs {
  std::uint64_t start_row = 0, start_col = 0, end_row = 0, end_col = 0;
  std::uint64_t block_id = 0;
  friend bool operator==(const TableRangeTargetArgs&, const TableRangeTargetArgs&) = default;
};
// A page property written under `key`: `value_json` is one compact JSON
// object whose members keep their insertion order.
struct ExtensionArgs {
  std::string key;
  std::string value_json;
  friend bool operator==(const ExtensionArgs&, const ExtensionArgs&) = default;
};

// The fields an editor command carries unchanged into its arguments. Which
// of them a command uses is given by the command; the rest stay empty.
struct CommandFields {
  std::optional<std::uint64_t> block_id;
  std::optional<std::uint64_t> target_id;     // the other block of a move
  std::optional<std::uint64_t> parent_id;
  std::optional<std::uint64_t> index;         // sibling index, axis index, caret offset …
  std::optional<std::uint64_t> count;         // rows, columns, extent …
  std::optional<std::uint64_t> row, col, end_row, end_col;
  std::optional<TableAxis> axis;
  std::optional<std::string> text;            // inserted text, markdown, language, colour, href, scene …
  std::optional<std::string> label;
  std::optional<std::uint16_t> ratio_milli;
  std::optional<core::RichBlockKind> kind;
  friend bool operator==(const CommandFields&, const CommandFields&) = default;
};

class CommandArguments {
 public:
  using Data = std::variant<std::monostate, core::InlineMark, core::RichBlockKind, BlockTargetArgs,
                            TableAxisTargetArgs, TableRangeTargetArgs, ExtensionArgs, CommandFields>;

  CommandArguments() = default;
  CommandArguments(CommandSchema schema, Data data) : schema_(schema), data_(std::move(data)) {}

  static CommandArguments none() { return {}; }
  static CommandArguments inline_mark(core::InlineMark m) { return {CommandSchema::InlineMark, std::move(m)}; }
  static CommandArguments block_kind(core::RichBlockKind k) { return {CommandSchema::BlockKind, std::move(k)}; }
  static CommandArguments block_target(std::uint64_t id) { return {CommandSchema::BlockTarget, BlockTargetArgs{id}}; }
  static CommandArguments extension(std::string key, std::string value_json) {
    return {CommandSchema::Extension, ExtensionArgs{std::move(key), std::move(value_json)}};
  }
  static CommandArguments fields(CommandSchema schema, CommandFields f) { return {schema, std::move(f)}; }

  // The argument kind: the schema of the variant.
  CommandSchema schema() const { return schema_; }
  const Data& data() const { return data_; }
  friend bool operator==(const CommandArguments&, const CommandArguments&) = default;

 private:
  CommandSchema schema_ = CommandSchema::None;
  Data data_;
};

}  // namespace tovrel::editor_protocol
