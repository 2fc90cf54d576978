// tovrel/runtime/height_model.h — estimated block heights before measurement.
//
// Every visible block needs a height long before the view lays it out. A
// per-kind model gives it: text kinds count wrapped lines, media kinds take a
// preset, tables count rows. All pure; no failure.
//
//   estimate_block_height(RichBlockKind::paragraph(), rich("a\nb\nc"), 800.0)  → 88.0
//   estimate_wrapped_lines("abc", 0.0, 9.0)                                    → 2
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrel/core/block_payload.h"
#include "tovrel/core/block_attrs.h"
#include "tovrel/core/rich_block_kind.h"

namespace tovrel::runtime {

struct HeightModel {
  enum class Kind : std::uint8_t { Text, BoundedText, Fixed, Media, Table, Image, Database };
  Kind kind = Kind::Text;
  double min_height = 0.0;
  double line_height = 0.0;
  double vertical_padding = 0.0;
  double char_width = 0.0;
  double max_height = 0.0;  // BoundedText
  double height = 0.0;      // Fixed, Media
};

// Line height of a heading level (31.2 for level 2, held as a 32-bit float).
double heading_line_height(std::uint8_t level);
HeightModel block_height_model(const core::RichBlockKind& kind);
double default_height(const HeightModel& model);
std::uint64_t estimate_wrapped_lines(std::string_view text, double width, double char_width);
double estimate_block_height(const core::RichBlockKind& kind, const core::BlockPayload& payload, double width);
// 1200 for a table, 800 for everything else: the widths new records estimate at.
double estimate_width_for(const core::RichBlockKind& kind);

// A fresh block record as Markdown import, paste and the demo document make it.
struct NewBlock {
  std::optional<std::uint64_t> parent;
  std::uint16_t depth = 0;
  std::uint64_t id = 0;
  std::string block_id_text;
  core::RichBlockKind kind;
  core::BlockPayload payload;
  double estimated_height = 0.0;
  std::optional<double> measured_height;  // absent until the block was laid out
  core::BlockAttrs attrs;
  std::vector<std::string> comments;
  std::uint64_t content_version = 1;
  std::uint64_t revision = 1;
};
NewBlock new_block_record(std::uint64_t id, core::RichBlockKind kind, core::BlockPayload payload);

struct NewBlockBatch {
  std::vector<std::uint64_t> ids;
  std::vector<NewBlock> records;
};
void push_new_block(NewBlockBatch& batch, NewBlock record);

}  // namespace tovrel::runtime
