// platform/text/layout.h — a shaped paragraph: runs, clusters, glyphs, lines.
//
// A Layout is made by a LayoutBuilder (layout_builder.h). It is a value: a
// copy can be broken into lines at another width and aligned again without
// shaping again (`break_lines`, then `align`). All coordinates are layout
// units (logical pixels times the caller's scale); y grows downwards and the
// first line's top is 0.
//
// Storage is flat: `runs()` in logical order; each run owns a range of
// `clusters()` in logical order; each cluster owns a range of `glyphs()` in
// visual order. Every cluster starts and ends on a grapheme boundary of the
// text: a ligature over several graphemes is split into a ligature start
// (holding the glyphs) and continuations (no glyphs) sharing its advance.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/font_collection.h"
#include "platform/text/text_style.h"

namespace platform::text {

using StyleIndex = std::uint16_t;
inline constexpr std::size_t kMaxStylesPerBuild = 65536;

struct FontVariationSetting {
  std::uint32_t tag = 0;
  float value = 0;
  bool operator==(const FontVariationSetting&) const = default;
};

// How a face is changed to look like the requested style when no real face
// has it: emboldened outlines, an oblique skew (degrees), or axis settings of
// a variable face (at most three: weight, width, slant).
struct Synthesis {
  bool embolden = false;
  std::optional<float> skew;
  std::vector<FontVariationSetting> variations;
  bool any() const { return embolden || skew.has_value() || !variations.empty(); }
  bool operator==(const Synthesis&) const = default;
};

struct Glyph {
  std::uint32_t id = 0;
  float x = 0;        // offset from the cluster's pen position
  float y = 0;        // offset, downwards positive
  float advance = 0;
  bool color = false;  // the face has a colour representation of the glyph
};

// A break opportunity before a cluster (UAX #14).
enum class BoundaryKind : std::uint8_t { None, Line, Mandatory };

namespace cluster_flags {
inline constexpr std::uint8_t kLigatureStart = 1;
inline constexpr std::uint8_t kLigatureContinuation = 2;
inline constexpr std::uint8_t kWhitespace = 4;
inline constexpr std::uint8_t kNewline = 8;  // U+000A, U+000D, U+2028, U+2029 (and CR LF)
}  // namespace cluster_flags

struct Cluster {
  std::uint32_t text_start = 0;  // byte offset in the layout's text
  std::uint32_t text_length = 0;
  std::uint32_t glyph_start = 0;
  std::uint32_t glyph_count = 0;
  float advance = 0;
  char32_t source_char = 0;  // first code point of the cluster
  BoundaryKind boundary = BoundaryKind::None;
  std::uint8_t flags = 0;

  std::uint32_t text_end() const { return text_start + text_length; }
  bool is_whitespace() const { return flags & cluster_flags::kWhitespace; }
  bool is_newline() const { return flags & cluster_flags::kNewline; }
  bool is_ligature_start() const { return flags & cluster_flags::kLigatureStart; }
  bool is_ligature_continuation() const { return flags & cluster_flags::kLigatureContinuation; }
};

struct ShapedRun {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  StyleIndex style = 0;
  FontId font = 0;
  float font_size = 0;
  std::uint8_t bidi_level = 0;
  Synthesis synthesis;
  std::vector<std::int16_t> normalized_coords;  // F2DOT14 variation coordinates
  std::uint32_t cluster_start = 0;
  std::uint32_t cluster_end = 0;
  float advance = 0;
  FontMetrics metrics;  // scaled to font_size

  bool rtl() const { return bidi_level & 1; }
};

enum class LineItemKind : std::uint8_t { Run, InlineBox };

struct LineItem {
  LineItemKind kind = LineItemKind::Run;
  std::uint32_t index = 0;          // run index or inline box index
  std::uint32_t cluster_start = 0;  // the run's clusters on this line (runs only)
  std::uint32_t cluster_end = 0;
  std::uint8_t bidi_level = 0;
  float x = 0;        // visual left edge, from the layout's left edge (alignment included)
  float advance = 0;  // justification included
};

enum class BreakReason : std::uint8_t { None, Regular, Explicit, Emergency };

struct Line {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  std::uint32_t item_start = 0;  // range of line_items(), logical order
  std::uint32_t item_end = 0;
  float ascent = 0;   // baseline − top
  float descent = 0;  // bottom − baseline
  float leading = 0;  // room added by the line height beyond the font extents
  float top = 0;
  float baseline = 0;
  float bottom = 0;
  float advance = 0;         // width of the line without trailing white space
  float trailing_whitespace = 0;
  float alignment_offset = 0;  // x shift applied by alignment
  float inline_start = 0;      // left edge of the box the line was broken into
  BreakReason break_reason = BreakReason::None;
  std::uint8_t base_level = 0;  // paragraph direction: 0 left-to-right, 1 right-to-left
};

enum class Affinity : std::uint8_t { Upstream, Downstream };

struct CaretPosition {
  float x = 0;
  float top = 0;
  float height = 0;
  std::size_t line = 0;
};

struct HitTestResult {
  std::size_t offset = 0;
  Affinity affinity = Affinity::Downstream;
  std::size_t line = 0;
  bool inside = false;  // the point lies on a cluster or box of the line
};

struct PositionedGlyph {
  std::uint32_t id = 0;
  float x = 0;  // pen position on the baseline, from the layout's left edge
  float y = 0;  // baseline position from the layout's top
  bool color = false;
};

// One run's part of one line, ready to paint.
struct PositionedRun {
  std::size_t run_index = 0;
  std::size_t item_index = 0;  // in line_items()
  float x_offset = 0;
  float baseline = 0;
  float advance = 0;
  std::vector<PositionedGlyph> glyphs;
};

enum class AccessibilityRole : std::uint8_t { Line, TextRun, InlineBox };

struct AccessibilityNode {
  AccessibilityRole role = AccessibilityRole::Line;
  std::optional<std::size_t> parent;  // index in the returned list
  std::size_t text_start = 0;
  std::size_t text_end = 0;
  std::string text;
  float x = 0, y = 0, width = 0, height = 0;
  bool rtl = false;
  std::uint64_t box_id = 0;  // inline boxes only
};

class Layout {
 public:
  std::string_view text() const { return text_; }
  std::span<const TextStyle> styles() const { return styles_; }
  std::span<const ShapedRun> runs() const { return runs_; }
  std::span<const Cluster> clusters() const { return clusters_; }
  std::span<const Glyph> glyphs() const { return glyphs_; }
  std::span<const InlineBox> inline_boxes() const { return boxes_; }
  std::span<const Line> lines() const { return lines_; }
  std::span<const LineItem> line_items() const { return items_; }
  // Indices into line_items() of the items of `line`, left to right.
  std::span<const std::uint32_t> visual_items(const Line& line) const;
  const std::shared_ptr<FontCollection>& fonts() const { return fonts_; }
  // Direction of the first paragraph.
  bool is_rtl() const { return !paragraph_levels_.empty() && (paragraph_levels_.front().level & 1); }

  // Breaks lines with a maximum advance (none: break only at hard breaks),
  // then aligns them at Start. Call `align` afterwards for another alignment.
  void break_lines(std::optional<float> max_advance);
  void align(Alignment alignment);
  std::optional<float> max_advance() const { return max_advance_; }
  Alignment alignment() const { return alignment_; }
  float width() const { return width_; }    // widest line, trailing white space excluded
  float height() const { return height_; }  // bottom of the last line

  // Clusters placed on lines: the left edge and the width (justification
  // included) of cluster `index`, and the line it sits on.
  float cluster_x(std::size_t index) const { return cluster_x_[index]; }
  float cluster_width(std::size_t index) const { return cluster_width_[index]; }
  std::size_t cluster_line(std::size_t index) const;

  std::vector<PositionedRun> positioned_runs(std::size_t line) const;

  // Caret geometry for a byte offset. Downstream sits with the text after the
  // offset, Upstream with the text before it (the end of a wrapped line).
  // Offsets inside a cluster snap to its start.
  CaretPosition caret(std::size_t offset, Affinity affinity) const;
  // The caret offset nearest to a point (layout units).
  HitTestResult hit_test(float x, float y) const;

  // One node per line with children per run and inline box, in line order.
  std::vector<AccessibilityNode> accessibility_nodes() const;

 private:
  friend class LayoutBuilder;
  friend class Shaper;

  struct ParagraphLevel {
    std::uint32_t end = 0;  // text end of the paragraph
    std::uint8_t level = 0;
  };
  std::uint8_t base_level_at(std::size_t offset) const;
  std::size_t line_for_cluster_offset(std::size_t offset) const;
  void place_line(std::size_t line_index, float line_width_for_alignment);

  std::shared_ptr<FontCollection> fonts_;
  std::string text_;
  std::vector<TextStyle> styles_;
  std::vector<ShapedRun> runs_;
  std::vector<Cluster> clusters_;
  std::vector<Glyph> glyphs_;
  std::vector<InlineBox> boxes_;          // sorted by index
  std::vector<std::uint8_t> box_levels_;  // bidi level of each box
  std::vector<ParagraphLevel> paragraph_levels_;
  // Metrics of the first style's font, for lines without runs.
  FontMetrics empty_metrics_;
  StyleIndex empty_style_ = 0;

  std::vector<Line> lines_;
  std::vector<LineItem> items_;
  std::vector<std::uint32_t> visual_;  // per line, item indices in visual order (same ranges as items)
  std::vector<float> cluster_x_;
  std::vector<float> cluster_width_;
  std::optional<float> max_advance_;
  Alignment alignment_ = Alignment::Start;
  bool aligned_ = false;  // lines placed for alignment_ since the last break
  float width_ = 0;
  float height_ = 0;
};

}  // namespace platform::text
