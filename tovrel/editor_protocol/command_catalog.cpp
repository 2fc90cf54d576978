#include "tovrel/editor_protocol/command_catalog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/format.h"

namespace tovrel::editor_protocol {

namespace {
constexpr std::string_view kSchemaNames[kCommandSchemaCount] = {
    "None", "Text", "ReplaceText", "ClipboardData", "Markdown", "ImageAsset", "VideoAsset", "VideoSource",
    "MoveCaret", "DocumentSelection", "BlockSelectionRange", "TableCellFocus", "TableCellSelection",
    "TableCellNavigation", "TextSurfaceSelection", "InlineMark", "InlineColor", "InlineLink", "BlockColor",
    "CodeLanguage", "AiApply", "BlockKind", "InsertBlock", "SlashBlock", "BlockTarget", "BlockMoveBefore",
    "BlockMoveToParent", "InsertTable", "TableAxisTarget", "TableInsertAxis", "MediaWidthRatio", "WhiteboardScene",
    "TableAxisResize", "TableAxisMove", "TableRangeTarget", "TableRangeColor", "TableRangeAlign", "Extension"};
}  // namespace

std::string_view command_schema_name(CommandSchema s) { return kSchemaNames[static_cast<std::size_t>(s)]; }

std::string debug_string(const CommandId& id) { return fmt::format("CommandId(\"{}\")", id.text); }

namespace {

namespace cve = command_validation_error;

std::string text_of(const cve::NotRegistered& e) { return e.id.text + ": command is not registered"; }
std::string text_of(const cve::UnsupportedSchema& e) {
  return fmt::format("{}: unsupported command schema {}; expected {}", e.id.text, e.schema_version,
                     kCommandSchemaVersion);
}
std::string text_of(const cve::ArgumentMismatch& e) {
  return fmt::format("{}: expected {} arguments, got {}", e.id.text, command_schema_name(e.expected),
                     command_schema_name(e.got));
}

}  // namespace

std::string display(const CommandValidationError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

std::expected<void, CommandCatalogRegistrationError> CommandCatalog::register_spec(CommandSpec spec) {
  if (specs_.contains(spec.id)) return std::unexpected(CommandCatalogRegistrationError{spec.id});
  CommandId id = spec.id;
  specs_.emplace(std::move(id), std::move(spec));
  return {};
}

const CommandSpec* CommandCatalog::get(const CommandId& id) const {
  auto it = specs_.find(id);
  return it == specs_.end() ? nullptr : &it->second;
}

std::expected<void, CommandValidationError> CommandCatalog::validate_arguments(const CommandInvocation& inv) const {
  if (inv.schema_version != kCommandSchemaVersion) {
    return std::unexpected(cve::UnsupportedSchema{inv.id, inv.schema_version});
  }
  const CommandSpec* spec = get(inv.id);
  if (!spec) return std::unexpected(cve::NotRegistered{inv.id});
  if (spec->schema != inv.arguments.schema()) {
    return std::unexpected(cve::ArgumentMismatch{inv.id, spec->schema, inv.arguments.schema()});
  }
  return {};
}

CommandCatalog CommandCatalog::builtin() {
  using S = CommandSchema;
  struct Row {
    const char* id;
    S schema;
    bool mutates;
  };
  static constexpr Row kRows[] = {
      {"edit.undo", S::None, true},
      {"edit.redo", S::None, true},
      {"edit.select_all", S::None, false},
      {"edit.copy", S::None, false},
      {"edit.copy_as_markdown", S::None, false},
      {"edit.cut", S::None, true},
      {"edit.paste", S::None, true},
      {"edit.delete_selection", S::None, true},
      {"edit.apply_clipboard_data", S::ClipboardData, true},
      {"edit.apply_markdown_import", S::Markdown, true},
      {"document.set_cover", S::Extension, true},
      {"document.set_icon", S::Extension, true},
      {"text.insert", S::Text, true},
      {"text.replace", S::ReplaceText, true},
      {"text.delete_backward", S::None, true},
      {"text.delete_forward", S::None, true},
      {"text.move_caret", S::MoveCaret, false},
      {"selection.set_document", S::DocumentSelection, false},
      {"selection.set_block_range", S::BlockSelectionRange, false},
      {"selection.focus_block", S::BlockTarget, false},
      {"selection.focus_table_cell", S::TableCellFocus, false},
      {"selection.blur_table_cell", S::None, false},
      {"selection.set_text_surface", S::TextSurfaceSelection, false},
      {"selection.set_table_cell", S::TableCellSelection, false},
      {"selection.navigate_table_cell", S::TableCellNavigation, false},
      {"text.insert_soft_break", S::None, true},
      {"format.toggle_mark", S::InlineMark, true},
      {"format.toggle_bold", S::InlineMark, true},
      {"format.toggle_italic", S::InlineMark, true},
      {"format.toggle_underline", S::InlineMark, true},
      {"format.toggle_strike", S::InlineMark, true},
      {"format.toggle_inline_code", S::InlineMark, true},
      {"format.set_color", S::InlineColor, true},
      {"block.set_color", S::BlockColor, true},
      {"block.insert", S::InsertBlock, true},
      {"block.insert_after", S::BlockTarget, true},
      {"block.insert_after_focused", S::None, true},
      {"block.ensure_trailing_paragraph", S::None, true},
      {"block.transform", S::BlockKind, true},
      {"block.delete", S::BlockTarget, true},
      {"block.delete_selected", S::None, true},
      {"block.duplicate", S::BlockTarget, true},
      {"block.duplicate_selected", S::None, true},
      {"block.copy_text", S::BlockTarget, false},
      {"block.copy_markdown", S::BlockTarget, false},
      {"block.copy_link", S::BlockTarget, false},
      {"block.move_before", S::BlockMoveBefore, true},
      {"block.move_to_parent", S::BlockMoveToParent, true},
      {"block.enter", S::None, true},
      {"block.indent", S::None, true},
      {"block.outdent", S::None, true},
      {"block.fold", S::BlockTarget, true},
      {"block.unfold", S::BlockTarget, true},
      {"block.toggle_todo", S::BlockTarget, true},
      {"block.apply_slash", S::SlashBlock, true},
      {"block.insert_table", S::InsertTable, true},
      {"block.insert_image", S::BlockKind, true},
      {"block.insert_whiteboard", S::BlockKind, true},
      {"block.insert_mermaid", S::BlockKind, true},
      {"heading.fold", S::None, true},
      {"heading.unfold", S::None, true},
      {"code.set_language", S::CodeLanguage, true},
      {"table.insert", S::InsertTable, true},
      {"table.insert_axis", S::TableInsertAxis, true},
      {"table.delete_axis", S::TableAxisTarget, true},
      {"table.duplicate_axis", S::TableAxisTarget, true},
      {"table.toggle_header", S::TableAxisTarget, true},
      {"table.clear_range", S::TableRangeTarget, true},
      {"table.set_range_color", S::TableRangeColor, true},
      {"table.merge_cells", S::TableRangeTarget, true},
      {"table.split_cell", S::TableRangeTarget, true},
      {"table.set_align", S::TableRangeAlign, true},
      {"table.resize_axis", S::TableAxisResize, true},
      {"table.move_axis", S::TableAxisMove, true},
      {"media.set_width_ratio", S::MediaWidthRatio, true},
      {"whiteboard.update_scene", S::WhiteboardScene, true},
      {"video.set_source", S::VideoSource, true},
      {"asset.insert_image_payload", S::ImageAsset, true},
      {"asset.insert_video_payload", S::VideoAsset, true},
      {"ai.apply", S::AiApply, true},
  };
  CommandCatalog catalog;
  for (const Row& row : kRows) {
    if (!catalog.register_spec({CommandId(row.id), row.mutates, row.schema})) {
      std::fprintf(stderr, "builtin command ids are unique: %s\n", row.id);
      std::abort();
    }
  }
  return catalog;
}

}  // namespace tovrel::editor_protocol
