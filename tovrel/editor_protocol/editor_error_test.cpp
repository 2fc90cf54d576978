#include "tovrel/editor_protocol/editor_error.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tovrel::editor_protocol {
namespace {

namespace ee = editor_error;
using R = CommandDisabledReason;

TEST(EditorError, NumberAndTextOfEveryVariant) {
  struct Case {
    EditorError error;
    std::size_t number;
    std::string text;
  };
  const Case cases[] = {
      {ee::ComponentDropped{}, 0, "the Tovrel component was dropped"},
      {ee::NotReady{}, 1, "the Tovrel component is not ready"},
      {ee::ReadOnly{}, 2, "the document is readonly"},
      {ee::DocumentNotFound{42}, 3, "document 42 was not found"},
      {ee::BlockNotFound{7}, 4, "block 7 was not found"},
      {ee::InvalidSelection{}, 5, "the document selection is invalid"},
      {ee::InvalidCommand{"edit.nope: command is not registered"}, 6, "edit.nope: command is not registered"},
      {ee::CommandRejected{"Rejected As Is."}, 7, "Rejected As Is."},
      {ee::Cancelled{}, 8, "the operation was cancelled"},
      {ee::TimedOut{}, 9, "the operation timed out"},
      {ee::PersistenceFailed{"disk full"}, 10, "disk full"},
      {ee::CommandDisabled{"command x is disabled: None"}, 11, "command x is disabled: None"},
      {ee::Unavailable{"save and flush require a persistent storage backend"}, 12,
       "save and flush require a persistent storage backend"},
      {ee::Storage{"database is locked"}, 13, "database is locked"},
      {ee::Session{"editor session is already processing a synchronous request"}, 14,
       "editor session is already processing a synchronous request"},
      {ee::CommandFailed{"another undo or redo hydration is already running"}, 15,
       "another undo or redo hydration is already running"},
  };
  ASSERT_EQ(std::size(cases), kEditorErrorVariantCount);
  for (const auto& c : cases) {
    EXPECT_EQ(editor_error_number(c.error), c.number) << c.text;
    EXPECT_EQ(display(c.error), c.text);
  }
}

TEST(EditorError, IdsAndMessagesAtTheirEdges) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const std::pair<EditorError, std::string> cases[] = {
      {ee::DocumentNotFound{0}, "document 0 was not found"},
      {ee::DocumentNotFound{kMax}, "document 18446744073709551615 was not found"},
      {ee::BlockNotFound{0}, "block 0 was not found"},
      {ee::BlockNotFound{kMax}, "block 18446744073709551615 was not found"},
      {ee::CommandDisabled{""}, ""},
      {ee::CommandRejected{""}, ""},
      {ee::CommandFailed{"line\nbreak: {}"}, "line\nbreak: {}"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
}

TEST(EditorError, DisabledCommandByReason) {
  const CommandId id("edit.cut");
  const std::pair<std::optional<R>, EditorError> cases[] = {
      {R::RuntimeNotReady, ee::NotReady{}},
      {R::Readonly, ee::ReadOnly{}},
      {R::InvalidSelection, ee::InvalidSelection{}},
      {R::MissingTarget, ee::InvalidSelection{}},
      {R::UnsupportedTarget, ee::CommandRejected{"command edit.cut is disabled: Some(UnsupportedTarget)"}},
      {R::CompositionConflict, ee::CommandRejected{"command edit.cut is disabled: Some(CompositionConflict)"}},
      {R::PermissionDenied, ee::CommandRejected{"command edit.cut is disabled: Some(PermissionDenied)"}},
      {R::Busy, ee::CommandRejected{"command edit.cut is disabled: Some(Busy)"}},
      {R::UnknownCommand, ee::CommandRejected{"command edit.cut is disabled: Some(UnknownCommand)"}},
      {std::nullopt, ee::CommandRejected{"command edit.cut is disabled: None"}},
  };
  for (const auto& [reason, expected] : cases) {
    EXPECT_EQ(editor_error_for_disabled_command(id, reason), expected) << display(expected);
  }
  EXPECT_EQ(static_cast<int>(R::UnknownCommand), 8);
  EXPECT_EQ(sizeof(R), 1u);
}

TEST(EditorError, CatalogRefusalKeepsTheCatalogText) {
  const auto catalog = CommandCatalog::builtin();
  const auto refused = catalog.validate_arguments({CommandId("edit.nope"), kCommandSchemaVersion, {}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(editor_error_for_catalog_refusal(refused.error()),
            EditorError(ee::InvalidCommand{"edit.nope: command is not registered"}));

  const auto old_schema = catalog.validate_arguments({CommandId("edit.undo"), 2, {}});
  ASSERT_FALSE(old_schema.has_value());
  EXPECT_EQ(display(editor_error_for_catalog_refusal(old_schema.error())),
            "edit.undo: unsupported command schema 2; expected 1");
}

}  // namespace
}  // namespace tovrel::editor_protocol
