// tovrel/core/block_edit_operation.h — the block and text families of edit operations.
//
// Every operation carries the state before the edit next to the state after
// it, so its inverse is the same variant with the two exchanged.
//   {"Block":{"SetAttrs":{"block_id":7,"before":{…},"after":{…}}}}
//   {"Text":{"ReplaceSpans":{"surface_id":{"Block":7},"range":{"start":4,"end":4},"old_spans":[],"new_spans":[…]}}}
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "tovrel/core/block_attrs.h"
#include "tovrel/core/block_payload.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/core/rich_block_kind.h"
#include "tovrel/core/surface_id.h"
#include "tovrel/core/text_range.h"

namespace tovrel::core {

namespace block_op {

struct ReplacePayload {
  std::uint64_t block_id = 0;
  RichBlockKind before_kind;
  BlockPayload before_payload;
  RichBlockKind after_kind;
  BlockPayload after_payload;
  friend bool operator==(const ReplacePayload&, const ReplacePayload&) = default;
};
struct SetAttrs {
  std::uint64_t block_id = 0;
  BlockAttrs before;
  BlockAttrs after;
  friend bool operator==(const SetAttrs&, const SetAttrs&) = default;
};

}  // namespace block_op

struct BlockEditOperation {
  using ReplacePayload = block_op::ReplacePayload;
  using SetAttrs = block_op::SetAttrs;
  std::variant<ReplacePayload, SetAttrs> value;
  friend bool operator==(const BlockEditOperation&, const BlockEditOperation&) = default;

  // The mirror operation that undoes this one.
  BlockEditOperation inverse() const;
};

namespace text_op {

struct ReplaceSpans {
  SurfaceId surface_id;
  Range range;
  std::vector<InlineSpan> old_spans;
  std::vector<InlineSpan> new_spans;
  friend bool operator==(const ReplaceSpans&, const ReplaceSpans&) = default;
};

}  // namespace text_op

struct TextEditOperation {
  using ReplaceSpans = text_op::ReplaceSpans;
  std::variant<ReplaceSpans> value;
  friend bool operator==(const TextEditOperation&, const TextEditOperation&) = default;

  // Same surface, spans exchanged, range from start to start + |new text|.
  TextEditOperation inverse() const;
};

}  // namespace tovrel::core
