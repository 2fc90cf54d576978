// tovrel/editor_protocol/editor_command.h — the commands the editor view issues.
//
// 75 commands in a fixed order; each has one dotted id (the two page-icon
// commands share "document.set_icon") and lowers to the argument payload the
// runtime dispatcher executes.
//
//   EditorCommand cmd{EditorCommand::Kind::ToggleBold};
//   cmd.command_id()              → "format.toggle_bold"
//   cmd.into_runtime_command()    → CommandArguments::inline_mark(Bold)
#pragma once

#include <cstdint>
#include <string_view>

#include "tovrel/editor_protocol/command_arguments.h"

namespace tovrel::editor_protocol {

struct EditorCommand {
  enum class Kind : std::uint8_t {
    Undo, Redo, SelectAll, Copy, CopyAsMarkdown, Cut, Paste, ApplyClipboardData, ApplyMarkdownImport,
    InsertImagePayload, InsertVideoPayload, SetVideoSource, SetCover, SetIconEmoji, SetIconAsset, DeleteSelection,
    ToggleBold, ToggleItalic, ToggleUnderline, ToggleStrike, ToggleInlineCode, SetColor, SetLink, SetBlockColor,
    InsertBlockAfter, DeleteBlock, ToggleTodo, SetCodeLanguage, CopyBlockText, CopyBlockLink, CopyBlockMarkdown,
    MoveBlockBefore, MoveBlockToParent, AiApply, InsertBlock, TransformBlock, DeleteSelectedBlocks,
    DuplicateSelectedBlocks, InsertTable, InsertImage, InsertWhiteboard, InsertMermaid, FoldHeading, UnfoldHeading,
    InsertAfterFocused, EnsureTrailingParagraph, InsertSoftBreak, Enter, Indent, Outdent, DeleteBackward,
    DeleteForward, SetDocumentSelection, SetBlockSelectionRange, FocusBlock, FocusTableCell, BlurTableCell,
    SetTableCell, NavigateTableCell, SetTextSurface, MoveCaret, ApplySlash, ToggleTableHeader, InsertTableAxis,
    DeleteTableAxis, DuplicateTableAxis, ClearTableRange, SetTableRangeColor, MergeTableCells, SplitTableCell,
    SetTableAlign, SetMediaWidthRatio, UpdateWhiteboardScene, ResizeTableAxis, MoveTableAxis
  };
  static constexpr std::size_t kCount = 75;

  Kind kind = Kind::Undo;
  // The command's own data. For SetCover: `text` the source and
  // `ratio_milli` the vertical position; SetIconEmoji: `text` the emoji;
  // SetIconAsset: `text` the asset source; table commands: block, axis, index,
  // row and column; text commands: `text`.
  CommandFields fields;

  // command_id: the dotted id of the variant. Never fails.
  std::string_view command_id() const;
  // into_runtime_command: the argument payload of the invocation; the command
  // is only read.
  CommandArguments into_runtime_command() const;
};

}  // namespace tovrel::editor_protocol
