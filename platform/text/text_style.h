// platform/text/text_style.h — the style of one run of a paragraph, as the
// layout engine takes it. All lengths are layout units (the caller has already
// multiplied logical pixels by its scale factor).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text/font_collection.h"

namespace platform::text {

enum class LineHeightKind : std::uint8_t {
  MetricsRelative,   // multiple of the font's ascent + descent + line gap
  FontSizeRelative,  // multiple of the font size
  Absolute,          // layout units
};

struct LineHeight {
  LineHeightKind kind = LineHeightKind::MetricsRelative;
  float value = 1.0f;
  bool operator==(const LineHeight&) const = default;
};

enum class WordBreak : std::uint8_t { Normal, BreakAll, KeepAll };
enum class OverflowWrap : std::uint8_t { Normal, Anywhere, BreakWord };
enum class TextWrapMode : std::uint8_t { Wrap, NoWrap };

struct TextStyle {
  std::string font_family = "sans-serif";  // family list in style-sheet syntax
  float font_size = 16.0f;
  float font_width = 1.0f;  // stretch ratio, 1.0 normal
  FontSlant font_slant = FontSlant::Normal;
  float font_weight = 400.0f;
  std::string font_variations{};  // style-sheet syntax: "'wght' 500, 'wdth' 80"; empty = none
  std::string font_features{};    // style-sheet syntax: "'liga' 0, 'calt' 0"; empty = none
  std::optional<std::string> locale{};  // BCP 47 language tag
  // Opaque values the caller gives meaning to (for example an index into its
  // own brush table); the engine only carries them to the runs.
  std::uint32_t brush = 0;
  bool underline = false;
  std::optional<float> underline_offset{};  // above the baseline; none = the font's
  std::optional<float> underline_size{};    // none = the font's
  std::optional<std::uint32_t> underline_brush{};  // none = brush
  bool strikethrough = false;
  std::optional<float> strikethrough_offset{};
  std::optional<float> strikethrough_size{};
  std::optional<std::uint32_t> strikethrough_brush{};
  LineHeight line_height{};
  float word_spacing = 0.0f;
  float letter_spacing = 0.0f;
  WordBreak word_break = WordBreak::Normal;
  OverflowWrap overflow_wrap = OverflowWrap::Normal;
  TextWrapMode text_wrap_mode = TextWrapMode::Wrap;

  bool operator==(const TextStyle&) const = default;
};

enum class InlineBoxKind : std::uint8_t { InFlow, OutOfFlow, CustomOutOfFlow };

// Room reserved inside the text for an inline object. It stands before the
// character at byte `index` and breaks like an object replacement character.
// Out-of-flow boxes take no room on the line; they are only positioned.
struct InlineBox {
  std::uint64_t id = 0;
  InlineBoxKind kind = InlineBoxKind::InFlow;
  std::size_t index = 0;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const InlineBox&) const = default;
};

enum class Alignment : std::uint8_t { Start, End, Left, Center, Right, Justify };

}  // namespace platform::text
