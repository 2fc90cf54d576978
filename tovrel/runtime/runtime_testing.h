// tovrel/runtime/runtime_testing.h — small documents for the runtime's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime::test_fixtures {

using core::RichBlockKind;

inline core::BlockIndexRecord rec(BlockId id, RichBlockKind kind, double h = 40.0, std::uint16_t depth = 0) {
  core::BlockIndexRecord r;
  r.id = id;
  r.depth = depth;
  r.kind_tag = core::rich_block_kind_u16_tag(kind);
  r.layout_meta = {id, h, std::nullopt, 0, 0, true};
  return r;
}
inline core::BlockPayloadRecord payload(BlockId id, RichBlockKind kind, core::BlockPayload p, std::uint64_t version = 1) {
  return {id, version, std::move(kind), std::move(p)};
}
inline core::BlockPayload rich(std::string t) { return core::BlockPayload::rich_text({{std::move(t), {}}}); }

inline DocumentRuntime build(std::vector<core::BlockIndexRecord> records, std::vector<core::BlockPayloadRecord> window,
                      double viewport = 720.0, std::uint64_t limit = 1000) {
  auto rt = DocumentRuntime::from_index(7, std::move(records), std::move(window), 3, viewport, limit,
                                        PagePolicy::stored_document());
  EXPECT_TRUE(rt) << rt.error();
  return std::move(*rt);
}

}  // namespace tovrel::runtime::test_fixtures
