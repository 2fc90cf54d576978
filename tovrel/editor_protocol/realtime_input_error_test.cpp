#include "tovrel/editor_protocol/realtime_input_error.h"

#include <gtest/gtest.h>

#include "platform/base/debug_format.h"

namespace tovrel::editor_protocol {
namespace {

namespace ist = input_session_target;
namespace rir = realtime_input_rejection;
using platform::base::debug;

InputSessionIdentity identity(std::uint64_t selection_generation, InputSessionTarget target) {
  return {1, 1, selection_generation, 0, target, 4};
}

TEST(InputSessionIdentity, DebugFormListsFieldsInOrder) {
  EXPECT_EQ(debug(identity(2, ist::BlockText{5})),
            "InputSessionIdentity { session_id: 1, target_generation: 1, selection_generation: 2, "
            "composition_generation: 0, target: BlockText(5), content_version: 4 }");
  const std::pair<InputSessionTarget, std::string> targets[] = {
      {ist::TableCell{7, 0, 2}, "TableCell { block_id: 7, row: 0, col: 2 }"},
      {ist::ImageCaption{8}, "ImageCaption(8)"},
      {ist::CollectionTitle{9}, "CollectionTitle(9)"},
      {ist::ComplexBlock{10}, "ComplexBlock(10)"},
      {ist::BlockChrome{11}, "BlockChrome(11)"},
  };
  for (const auto& [target, text] : targets) EXPECT_EQ(debug(target), text);
}

TEST(InputSessionIdentity, OnlyTextTargetsHaveASurface) {
  const std::pair<InputSessionTarget, std::optional<core::SurfaceId>> cases[] = {
      {ist::BlockText{5}, core::SurfaceId::block(5)},
      {ist::TableCell{7, 1, 2}, core::SurfaceId::table_cell(7, 1, 2)},
      {ist::ImageCaption{8}, core::SurfaceId::image_caption(8)},
      {ist::CollectionTitle{9}, core::SurfaceId::collection_title(9)},
      {ist::ComplexBlock{10}, std::nullopt},
      {ist::BlockChrome{11}, std::nullopt},
  };
  for (const auto& [target, surface] : cases) EXPECT_EQ(text_surface(target), surface) << debug(target);
}

TEST(RealtimeInputError, Texts) {
  const auto expected = identity(2, ist::BlockText{5});
  const auto current = identity(3, ist::BlockText{5});
  const std::pair<RealtimeInputError, std::string> cases[] = {
      {realtime_input_error::Input{rir::StaleIdentity{expected, std::nullopt}},
       "stale realtime input identity: expected InputSessionIdentity { session_id: 1, target_generation: 1, "
       "selection_generation: 2, composition_generation: 0, target: BlockText(5), content_version: 4 }, current "
       "None"},
      {realtime_input_error::Input{rir::StaleIdentity{expected, current}},
       "stale realtime input identity: expected InputSessionIdentity { session_id: 1, target_generation: 1, "
       "selection_generation: 2, composition_generation: 0, target: BlockText(5), content_version: 4 }, current "
       "Some(InputSessionIdentity { session_id: 1, target_generation: 1, selection_generation: 3, "
       "composition_generation: 0, target: BlockText(5), content_version: 4 })"},
      {realtime_input_error::Input{rir::ApplyFailed{"composition range is out of bounds"}},
       "composition range is out of bounds"},
      {realtime_input_error::Input{rir::ApplyFailed{""}}, ""},
      {realtime_input_error::Protocol{ProtocolError::busy()},
       "editor session is already processing a synchronous request"},
      {realtime_input_error::Protocol{ProtocolError::readonly()}, "document is read-only"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display(error), text);
  EXPECT_TRUE(display(cases[0].first).ends_with(", current None"));
}

}  // namespace
}  // namespace tovrel::editor_protocol
