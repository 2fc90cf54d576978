// tovrel/core/media_payloads.h — the records of the non-text block payloads.
//
// Image, video, file, embed, columns and whiteboard payloads are plain data:
// their readers check no range beyond each integer's width and rewrite no
// value. Fixed-point fields carry their unit in the name (`_milli`:
// thousandths, `_millis`: milliseconds, `_bytes`: bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovrel/core/inline_span.h"

namespace tovrel::core {

struct ImagePayload {
  std::string source;
  std::string alt;
  RichTextContent caption;
  std::optional<std::uint16_t> display_width_ratio_milli;
  friend bool operator==(const ImagePayload&, const ImagePayload&) = default;
};

struct VideoPayload {
  std::string source;
  std::string title;
  RichTextContent caption;
  std::optional<std::string> poster;
  std::optional<std::string> media_type;
  std::optional<std::uint32_t> intrinsic_width;
  std::optional<std::uint32_t> intrinsic_height;
  std::optional<std::uint64_t> duration_millis;
  std::optional<std::uint16_t> display_width_ratio_milli;
  friend bool operator==(const VideoPayload&, const VideoPayload&) = default;
};

struct FilePayload {
  std::string name;
  std::string source;
  std::optional<std::uint64_t> size_bytes;
  friend bool operator==(const FilePayload&, const FilePayload&) = default;
};

struct EmbedPayload {
  std::string url;
  std::string title;
  friend bool operator==(const EmbedPayload&, const EmbedPayload&) = default;
};

struct ColumnSpec {
  std::uint64_t block_id = 0;
  std::uint32_t weight = 0;
  friend bool operator==(const ColumnSpec&, const ColumnSpec&) = default;
};

inline constexpr std::uint16_t kDefaultColumnGapMilli = 24000;

struct ColumnsGroupPayload {
  std::vector<ColumnSpec> columns;
  std::uint16_t gap_milli = kDefaultColumnGapMilli;
  friend bool operator==(const ColumnsGroupPayload&, const ColumnsGroupPayload&) = default;
};

// The whiteboard's whole scene, itself a JSON text that this model does not parse.
struct WhiteboardPayload {
  std::string scene_json;
  friend bool operator==(const WhiteboardPayload&, const WhiteboardPayload&) = default;
};

}  // namespace tovrel::core
