#include "tovrel/editor_protocol/editor_command.h"

#include "platform/base/format.h"
#include "platform/json/writer.h"

namespace tovrel::editor_protocol {

namespace {

constexpr std::string_view kIds[EditorCommand::kCount] = {
    "edit.undo", "edit.redo", "edit.select_all", "edit.copy", "edit.copy_as_markdown", "edit.cut", "edit.paste",
    "edit.apply_clipboard_data", "edit.apply_markdown_import", "asset.insert_image_payload",
    "asset.insert_video_payload", "video.set_source", "document.set_cover", "document.set_icon", "document.set_icon",
    "edit.delete_selection", "format.toggle_bold", "format.toggle_italic", "format.toggle_underline",
    "format.toggle_strike", "format.toggle_inline_code", "format.set_color", "format.set_link", "block.set_color",
    "block.insert_after", "block.delete", "block.toggle_todo", "code.set_language", "block.copy_text",
    "block.copy_link", "block.copy_markdown", "block.move_before", "block.move_to_parent", "ai.apply",
    "block.insert", "block.transform", "block.delete_selected", "block.duplicate_selected", "block.insert_table",
    "block.insert_image", "block.insert_whiteboard", "block.insert_mermaid", "heading.fold", "heading.unfold",
    "block.insert_after_focused", "block.ensure_trailing_paragraph", "text.insert_soft_break", "block.enter",
    "block.indent", "block.outdent", "text.delete_backward", "text.delete_forward", "selection.set_document",
    "selection.set_block_range", "selection.focus_block", "selection.focus_table_cell", "selection.blur_table_cell",
    "selection.set_table_cell", "selection.navigate_table_cell", "selection.set_text_surface", "text.move_caret",
    "block.apply_slash", "table.toggle_header", "table.insert_axis", "table.delete_axis", "table.duplicate_axis",
    "table.clear_range", "table.set_range_color", "table.merge_cells", "table.split_cell", "table.set_align",
    "media.set_width_ratio", "whiteboard.update_scene", "table.resize_axis", "table.move_axis"};
static_assert(static_cast<std::size_t>(EditorCommand::Kind::MoveTableAxis) + 1 == EditorCommand::kCount);

// The argument schema of every command that carries its fields unchanged.
CommandSchema carried_schema(EditorCommand::Kind k) {
  using K = EditorCommand::Kind;
  using S = CommandSchema;
  switch (k) {
    case K::ApplyClipboardData: return S::ClipboardData;
    case K::ApplyMarkdownImport: return S::Markdown;
    case K::InsertImagePayload: return S::ImageAsset;
    case K::InsertVideoPayload: return S::VideoAsset;
    case K::SetVideoSource: return S::VideoSource;
    case K::SetColor: return S::InlineColor;
    case K::SetLink: return S::InlineLink;
    case K::SetBlockColor: return S::BlockColor;
    case K::SetCodeLanguage: return S::CodeLanguage;
    case K::MoveBlockBefore: return S::BlockMoveBefore;
    case K::MoveBlockToParent: return S::BlockMoveToParent;
    case K::AiApply: return S::AiApply;
    case K::InsertBlock: return S::InsertBlock;
    case K::TransformBlock: return S::BlockKind;
    case K::InsertTable: return S::InsertTable;
    case K::SetDocumentSelection: return S::DocumentSelection;
    case K::SetBlockSelectionRange: return S::BlockSelectionRange;
    case K::FocusTableCell: return S::TableCellFocus;
    case K::SetTableCell: return S::TableCellSelection;
    case K::NavigateTableCell: return S::TableCellNavigation;
    case K::SetTextSurface: return S::TextSurfaceSelection;
    case K::MoveCaret: return S::MoveCaret;
    case K::ApplySlash: return S::SlashBlock;
    case K::InsertTableAxis: return S::TableInsertAxis;
    case K::ClearTableRange: return S::TableRangeTarget;
    case K::SetTableRangeColor: return S::TableRangeColor;
    case K::MergeTableCells: return S::TableRangeTarget;
    case K::SetTableAlign: return S::TableRangeAlign;
    case K::SetMediaWidthRatio: return S::MediaWidthRatio;
    case K::UpdateWhiteboardScene: return S::WhiteboardScene;
    case K::ResizeTableAxis: return S::TableAxisResize;
    case K::MoveTableAxis: return S::TableAxisMove;
    default: return S::None;
  }
}

// A JSON string literal, or null for a missing text.
std::string json_text_or_null(const std::optional<std::string>& s) {
  std::string out;
  platform::json::Writer w(out);
  if (s) w.string(*s);
  else w.null();
  return out;
}

}  // namespace

std::string_view EditorCommand::command_id() const { return kIds[static_cast<std::size_t>(kind)]; }

CommandArguments EditorCommand::into_runtime_command() const {
  using K = Kind;
  const auto block = fields.block_id.value_or(0);
  switch (kind) {
    case K::Undo: case K::Redo: case K::SelectAll: case K::Copy: case K::CopyAsMarkdown: case K::Cut: case K::Paste:
    case K::DeleteSelection: case K::DeleteSelectedBlocks: case K::DuplicateSelectedBlocks: case K::FoldHeading:
    case K::UnfoldHeading: case K::InsertAfterFocused: case K::EnsureTrailingParagraph: case K::InsertSoftBreak:
    case K::Enter: case K::Indent: case K::Outdent: case K::DeleteBackward: case K::DeleteForward:
    case K::BlurTableCell:
      return CommandArguments::none();
    case K::ToggleBold: return CommandArguments::inline_mark(core::InlineMark::bold());
    case K::ToggleItalic: return CommandArguments::inline_mark(core::InlineMark::italic());
    case K::ToggleUnderline: return CommandArguments::inline_mark(core::InlineMark::underline());
    case K::ToggleStrike: return CommandArguments::inline_mark(core::InlineMark::strike());
    case K::ToggleInlineCode: return CommandArguments::inline_mark(core::InlineMark::code());
    case K::InsertImage: return CommandArguments::block_kind(core::RichBlockKind(core::RichBlockKind::Variant::Image));
    case K::InsertWhiteboard:
      return CommandArguments::block_kind(core::RichBlockKind(core::RichBlockKind::Variant::Whiteboard));
    case K::InsertMermaid:
      return CommandArguments::block_kind(core::RichBlockKind(core::RichBlockKind::Variant::Mermaid));
    case K::InsertBlockAfter: case K::DeleteBlock: case K::ToggleTodo: case K::CopyBlockText: case K::CopyBlockLink:
    case K::CopyBlockMarkdown: case K::FocusBlock:
      return CommandArguments::block_target(block);
    case K::ToggleTableHeader:
      return {CommandSchema::TableAxisTarget, TableAxisTargetArgs{block, 0, fields.axis.value_or(TableAxis::Row)}};
    case K::DeleteTableAxis: case K::DuplicateTableAxis:
      return {CommandSchema::TableAxisTarget,
              TableAxisTargetArgs{block, fields.index.value_or(0), fields.axis.value_or(TableAxis::Row)}};
    case K::SplitTableCell: {
      const auto row = fields.row.value_or(0), col = fields.col.value_or(0);
      return {CommandSchema::TableRangeTarget, TableRangeTargetArgs{row, col, row, col, block}};
    }
    case K::SetCover:
      return CommandArguments::extension(
          "tovrel.page_cover.v1", fmt::format("{{\"source\":{},\"position_y_milli\":{}}}", json_text_or_null(fields.text),
                                              fields.ratio_milli.value_or(0)));
    case K::SetIconEmoji:
      return CommandArguments::extension("tovrel.page_icon.v1",
                                         fmt::format("{{\"emoji\":{}}}", json_text_or_null(fields.text)));
    case K::SetIconAsset:
      return CommandArguments::extension("tovrel.page_icon_asset.v1",
                                         fmt::format("{{\"source\":{}}}", json_text_or_null(fields.text)));
    default:
      return CommandArguments::fields(carried_schema(kind), fields);
  }
}

}  // namespace tovrel::editor_protocol
