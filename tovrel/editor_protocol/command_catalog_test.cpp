#include "tovrel/editor_protocol/command_catalog.h"

#include <gtest/gtest.h>

#include "tovrel/editor_protocol/editor_command.h"

namespace tovrel::editor_protocol {
namespace {

using K = EditorCommand::Kind;

TEST(CommandCatalog, BuiltinEntries) {
  const auto catalog = CommandCatalog::builtin();
  EXPECT_EQ(catalog.size(), 80u);
  EXPECT_EQ(catalog, CommandCatalog::builtin());
  EXPECT_TRUE(catalog.get(CommandId("document.set_cover"))->mutates_document);
  EXPECT_TRUE(catalog.get(CommandId("document.set_icon"))->mutates_document);
  for (const auto& [id, spec] : catalog.specs()) {
    const bool read_only_safe = id.text.starts_with("selection.") || id.text == "text.move_caret" ||
                                id.text == "edit.copy" || id.text == "edit.copy_as_markdown" ||
                                id.text == "edit.select_all" || id.text == "block.copy_text" ||
                                id.text == "block.copy_link" || id.text == "block.copy_markdown";
    EXPECT_EQ(spec.mutates_document, !read_only_safe) << id.text;
  }
  EXPECT_EQ(catalog.get(CommandId("Edit.undo")), nullptr);
  EXPECT_EQ(catalog.get(CommandId("edit.undo ")), nullptr);
  EXPECT_EQ(catalog.get(CommandId("format.set_link")), nullptr);
  auto copy = catalog;
  EXPECT_EQ(copy.register_spec({CommandId("edit.undo"), true, CommandSchema::None}).error().id, CommandId("edit.undo"));
  EXPECT_EQ(copy, catalog);
  EXPECT_EQ(debug_string(CommandId("edit.undo")), "CommandId(\"edit.undo\")");
}

TEST(CommandCatalog, Validation) {
  const auto catalog = CommandCatalog::builtin();
  EXPECT_TRUE(catalog.validate_arguments({CommandId("edit.undo"), 1, CommandArguments::none()}));
  auto v2 = catalog.validate_arguments({CommandId("edit.undo"), 2, CommandArguments::none()});
  ASSERT_FALSE(v2);
  EXPECT_EQ(v2.error(), CommandValidationError(command_validation_error::UnsupportedSchema{CommandId("edit.undo"), 2}));
  EXPECT_EQ(display(v2.error()), "edit.undo: unsupported command schema 2; expected 1");
  auto missing = catalog.validate_arguments({CommandId("edit.nope"), 1, CommandArguments::none()});
  EXPECT_EQ(display(missing.error()), "edit.nope: command is not registered");
  auto mismatch = catalog.validate_arguments({CommandId("text.replace"), 1, CommandArguments::fields(CommandSchema::Text, {})});
  EXPECT_EQ(mismatch.error(), CommandValidationError(command_validation_error::ArgumentMismatch{
                                  CommandId("text.replace"), CommandSchema::ReplaceText, CommandSchema::Text}));
  EXPECT_EQ(display(mismatch.error()), "text.replace: expected ReplaceText arguments, got Text");
  EXPECT_TRUE(catalog.validate_arguments(
      {CommandId("format.toggle_mark"), 1, CommandArguments::inline_mark(core::InlineMark::bold())}));
}

TEST(EditorCommand, IdsAndLowering) {
  EXPECT_EQ(EditorCommand{K::Undo}.command_id(), "edit.undo");
  EXPECT_EQ(EditorCommand{K::SetIconEmoji}.command_id(), "document.set_icon");
  EXPECT_EQ(EditorCommand{K::SetIconAsset}.command_id(), "document.set_icon");
  EXPECT_EQ(EditorCommand{static_cast<K>(72)}.command_id(), "whiteboard.update_scene");  // position 73
  EXPECT_EQ(EditorCommand{K::MoveTableAxis}.command_id(), "table.move_axis");

  const auto catalog = CommandCatalog::builtin();
  for (std::size_t i = 0; i < EditorCommand::kCount; ++i) {
    const EditorCommand cmd{static_cast<K>(i)};
    const auto args = cmd.into_runtime_command();
    const auto ok = catalog.validate_arguments({CommandId(cmd.command_id()), 1, args});
    if (cmd.kind == K::SetLink) {
      EXPECT_EQ(ok.error(), CommandValidationError(command_validation_error::NotRegistered{CommandId(cmd.command_id())}));
      EXPECT_EQ(args.schema(), CommandSchema::InlineLink);
    } else {
      EXPECT_TRUE(ok) << display(ok.error());
    }
  }
  EXPECT_EQ(EditorCommand{K::ToggleStrike}.into_runtime_command(), CommandArguments::inline_mark(core::InlineMark::strike()));
  EditorCommand split{K::SplitTableCell};
  split.fields.block_id = 7;
  split.fields.row = 2;
  split.fields.col = 3;
  EXPECT_EQ(std::get<TableRangeTargetArgs>(split.into_runtime_command().data()), (TableRangeTargetArgs{2, 3, 2, 3, 7}));
  EditorCommand header{K::ToggleTableHeader};
  header.fields.block_id = 7;
  header.fields.index = 5;
  header.fields.axis = TableAxis::Column;
  EXPECT_EQ(std::get<TableAxisTargetArgs>(header.into_runtime_command().data()), (TableAxisTargetArgs{7, 0, TableAxis::Column}));
}

TEST(EditorCommand, PagePropertyExtensions) {
  EditorCommand cover{K::SetCover};
  cover.fields.ratio_milli = 500;
  const auto a = std::get<ExtensionArgs>(cover.into_runtime_command().data());
  EXPECT_EQ(a.key, "tovrel.page_cover.v1");
  EXPECT_EQ(a.key.size(), 20u);
  EXPECT_EQ(a.value_json, R"({"source":null,"position_y_milli":500})");
  cover.fields.text = "assets/\"c\".png";
  EXPECT_EQ(std::get<ExtensionArgs>(cover.into_runtime_command().data()).value_json,
            R"({"source":"assets/\"c\".png","position_y_milli":500})");
  EditorCommand emoji{K::SetIconEmoji};
  emoji.fields.text = "🚀";
  EXPECT_EQ(std::get<ExtensionArgs>(emoji.into_runtime_command().data()), (ExtensionArgs{"tovrel.page_icon.v1", R"({"emoji":"🚀"})"}));
  EXPECT_EQ(std::get<ExtensionArgs>(EditorCommand{K::SetIconAsset}.into_runtime_command().data()),
            (ExtensionArgs{"tovrel.page_icon_asset.v1", R"({"source":null})"}));
}

}  // namespace
}  // namespace tovrel::editor_protocol
