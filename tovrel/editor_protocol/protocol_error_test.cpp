#include "tovrel/editor_protocol/protocol_error.h"

#include <gtest/gtest.h>

#include "platform/base/debug_format.h"

namespace tovrel::editor_protocol {
namespace {

using platform::base::debug;

TEST(ProtocolError, CodesKeepTheirWireValuesAndNames) {
  const std::pair<ProtocolErrorCode, std::string_view> cases[] = {
      {ProtocolErrorCode::UnsupportedVersion, "UnsupportedVersion"},
      {ProtocolErrorCode::Readonly, "Readonly"},
      {ProtocolErrorCode::StalePrecondition, "StalePrecondition"},
      {ProtocolErrorCode::Busy, "Busy"},
      {ProtocolErrorCode::Internal, "Internal"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(debug(code), name);
  EXPECT_EQ(static_cast<int>(ProtocolErrorCode::Readonly), 4);
  EXPECT_EQ(static_cast<int>(ProtocolErrorCode::Busy), 14);
  EXPECT_EQ(static_cast<int>(ProtocolErrorCode::Internal), 15);
  EXPECT_EQ(std::size(kProtocolErrorCodeNames), 16u);
  EXPECT_EQ(sizeof(ProtocolErrorCode), 1u);
}

TEST(ProtocolError, BusyRefusal) {
  const ProtocolError busy = ProtocolError::busy();
  EXPECT_EQ(busy.code, ProtocolErrorCode::Busy);
  EXPECT_EQ(busy.message, "editor session is already processing a synchronous request");
  EXPECT_EQ(busy.message.size(), 58u);
  EXPECT_EQ(busy.document_id, std::nullopt);
  EXPECT_EQ(busy.block_id, std::nullopt);
  EXPECT_TRUE(busy.retryable);
  EXPECT_EQ(display(busy), busy.message);

  // Each refusal owns its text: changing one leaves the next untouched.
  ProtocolError first = ProtocolError::busy();
  first.message += " (seen)";
  EXPECT_EQ(ProtocolError::busy(), busy);
  EXPECT_EQ(debug(busy),
            "ProtocolError { code: Busy, message: \"editor session is already processing a synchronous request\", "
            "document_id: None, block_id: None, retryable: true }");
}

TEST(ProtocolError, ReadonlyRefusalIsFinal) {
  const ProtocolError readonly = ProtocolError::readonly();
  EXPECT_EQ(readonly, (ProtocolError{ProtocolErrorCode::Readonly, "document is read-only", std::nullopt,
                                     std::nullopt, false}));
  EXPECT_EQ(display(readonly), "document is read-only");
}

TEST(ProtocolError, DisplayIsTheMessageOnly) {
  const ProtocolError e{ProtocolErrorCode::BlockNotFound, "", 3, 9, false};
  EXPECT_EQ(display(e), "");
  EXPECT_EQ(debug(e), "ProtocolError { code: BlockNotFound, message: \"\", document_id: Some(3), block_id: Some(9), "
                      "retryable: false }");
}

}  // namespace
}  // namespace tovrel::editor_protocol
