// platform/text/line_breaking.cpp — greedy line breaking over shaped
// clusters (UAX #14 opportunities from the shaper), line metrics, visual
// reordering of line items (UAX #9 rule L2) and alignment.
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/layout.h"

namespace platform::text {
namespace {

constexpr float kFitEpsilon = 1e-3f;

// Ascent and descent of a run, with the style's line height spread evenly
// above and below.
struct Extent {
  float ascent;
  float descent;
  float leading;
};

Extent extent_for(const FontMetrics& m, float font_size, const LineHeight& lh) {
  const float content = m.ascent + m.descent;
  float height = content;
  switch (lh.kind) {
    case LineHeightKind::MetricsRelative:
      height = (content + m.line_gap) * lh.value;
      break;
    case LineHeightKind::FontSizeRelative:
      height = font_size * lh.value;
      break;
    case LineHeightKind::Absolute:
      height = lh.value;
      break;
  }
  const float leading = height - content;
  return Extent{m.ascent + leading / 2, m.descent + leading / 2, leading};
}

}  // namespace

void Layout::break_lines(std::optional<float> max_advance) {
  max_advance_ = max_advance;
  aligned_ = false;
  lines_.clear();
  items_.clear();
  visual_.clear();

  // Logical elements: clusters, with inline boxes before the character at
  // their index. Element e < clusters is cluster e; boxes follow by position.
  const std::size_t cluster_count = clusters_.size();
  std::vector<std::uint32_t> order;  // only built when there are boxes
  if (!boxes_.empty()) {
    order.reserve(cluster_count + boxes_.size());
    std::size_t b = 0;
    for (std::size_t c = 0; c < cluster_count; ++c) {
      while (b < boxes_.size() && boxes_[b].index <= clusters_[c].text_start) {
        order.push_back(static_cast<std::uint32_t>(cluster_count + b++));
      }
      order.push_back(static_cast<std::uint32_t>(c));
    }
    while (b < boxes_.size()) order.push_back(static_cast<std::uint32_t>(cluster_count + b++));
  }
  const std::size_t element_count = boxes_.empty() ? cluster_count : order.size();
  auto element = [&](std::size_t i) -> std::uint32_t {
    return boxes_.empty() ? static_cast<std::uint32_t>(i) : order[i];
  };
  auto is_box = [&](std::uint32_t e) { return e >= cluster_count; };
  auto box_advance = [&](std::uint32_t e) {
    const InlineBox& box = boxes_[e - cluster_count];
    return box.kind == InlineBoxKind::InFlow ? box.width : 0.0f;
  };
  // Which run a cluster belongs to (runs are in cluster order).
  std::vector<std::uint32_t> run_of;
  run_of.resize(cluster_count);
  for (std::uint32_t r = 0; r < runs_.size(); ++r) {
    for (std::uint32_t c = runs_[r].cluster_start; c < runs_[r].cluster_end; ++c) run_of[c] = r;
  }
  auto style_of = [&](std::uint32_t c) -> const TextStyle& { return styles_[runs_[run_of[c]].style]; };
  std::vector<std::uint8_t> run_wraps(runs_.size());
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    run_wraps[r] = styles_[runs_[r].style].text_wrap_mode == TextWrapMode::Wrap;
  }

  std::vector<UBiDiLevel> levels;
  std::vector<std::int32_t> map;
  auto emit_line = [&](std::size_t from, std::size_t to, BreakReason reason) {
    Line line;
    line.break_reason = reason;
    line.item_start = static_cast<std::uint32_t>(items_.size());
    line.text_start = static_cast<std::uint32_t>(text_.size());
    line.text_end = line.text_start;
    bool first = true;
    if (boxes_.empty() && from < to) {
      // Clusters only: one item per run, in text order.
      for (std::size_t i = from; i < to;) {
        const std::uint32_t r = run_of[i];
        const std::size_t end = std::min<std::size_t>(to, runs_[r].cluster_end);
        LineItem item;
        item.kind = LineItemKind::Run;
        item.index = r;
        item.cluster_start = static_cast<std::uint32_t>(i);
        item.cluster_end = static_cast<std::uint32_t>(end);
        item.bidi_level = runs_[r].bidi_level;
        items_.push_back(item);
        i = end;
      }
      line.text_start = clusters_[from].text_start;
      line.text_end = clusters_[to - 1].text_end();
      from = to;  // nothing left for the general walk below
    }
    for (std::size_t i = from; i < to; ++i) {
      const std::uint32_t e = element(i);
      std::uint32_t start, end;
      if (is_box(e)) {
        const std::uint32_t b = e - static_cast<std::uint32_t>(cluster_count);
        start = end = static_cast<std::uint32_t>(boxes_[b].index);
        LineItem item;
        item.kind = LineItemKind::InlineBox;
        item.index = b;
        item.bidi_level = box_levels_[b];
        items_.push_back(item);
      } else {
        const Cluster& c = clusters_[e];
        start = c.text_start;
        end = c.text_end();
        const std::uint32_t r = run_of[e];
        if (items_.size() > line.item_start && items_.back().kind == LineItemKind::Run &&
            items_.back().index == r && items_.back().cluster_end == e) {
          items_.back().cluster_end = e + 1;
        } else {
          LineItem item;
          item.kind = LineItemKind::Run;
          item.index = r;
          item.cluster_start = e;
          item.cluster_end = e + 1;
          item.bidi_level = runs_[r].bidi_level;
          items_.push_back(item);
        }
      }
      if (first) {
        line.text_start = start;
        line.text_end = end;
        first = false;
      }
      line.text_end = std::max(line.text_end, end);
      line.text_start = std::min(line.text_start, start);
    }
    line.item_end = static_cast<std::uint32_t>(items_.size());
    line.base_level = base_level_at(line.text_start);

    // Metrics.
    bool any = false;
    for (std::uint32_t i = line.item_start; i < line.item_end; ++i) {
      const LineItem& item = items_[i];
      Extent ext{0, 0, 0};
      if (item.kind == LineItemKind::Run) {
        const ShapedRun& run = runs_[item.index];
        ext = extent_for(run.metrics, run.font_size, styles_[run.style].line_height);
      } else {
        const InlineBox& box = boxes_[item.index];
        if (box.kind != InlineBoxKind::InFlow) continue;
        ext = Extent{box.height, 0, 0};
      }
      line.ascent = any ? std::max(line.ascent, ext.ascent) : ext.ascent;
      line.descent = any ? std::max(line.descent, ext.descent) : ext.descent;
      line.leading = any ? std::max(line.leading, ext.leading) : ext.leading;
      any = true;
    }
    if (!any) {
      const TextStyle& style = styles_[empty_style_];
      Extent ext = extent_for(empty_metrics_, style.font_size, style.line_height);
      line.ascent = ext.ascent;
      line.descent = ext.descent;
      line.leading = ext.leading;
    }
    line.top = lines_.empty() ? 0.0f : lines_.back().bottom;
    line.baseline = line.top + line.ascent;
    line.bottom = line.baseline + line.descent;

    // Visual order of the items (rule L2).
    const std::size_t count = line.item_end - line.item_start;
    levels.resize(count);
    map.resize(count);
    for (std::size_t i = 0; i < count; ++i) levels[i] = items_[line.item_start + i].bidi_level;
    if (count > 0) ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(count), map.data());
    for (std::size_t i = 0; i < count; ++i) {
      visual_.push_back(line.item_start + static_cast<std::uint32_t>(map[i]));
    }
    lines_.push_back(line);
  };

  std::size_t line_start = 0;
  while (line_start < element_count) {
    float x = 0;
    std::size_t best_break = line_start;
    std::size_t line_end = element_count;
    BreakReason reason = BreakReason::None;
    bool after_box = false;
    for (std::size_t i = line_start; i < element_count; ++i) {
      const std::uint32_t e = element(i);
      const bool box = is_box(e);
      if (i > line_start) {
        BoundaryKind boundary = box ? BoundaryKind::Line : clusters_[e].boundary;
        if (after_box && boundary == BoundaryKind::None) boundary = BoundaryKind::Line;
        if (boundary == BoundaryKind::Mandatory) {
          line_end = i;
          reason = BreakReason::Explicit;
          break;
        }
        if (boundary == BoundaryKind::Line && (box || run_wraps[run_of[e]])) {
          best_break = i;
        }
      }
      after_box = box;
      const float w = box ? box_advance(e) : clusters_[e].advance;
      const bool hangs = !box && (clusters_[e].is_whitespace() || clusters_[e].is_newline());
      if (max_advance && !hangs && i > line_start && x + w > *max_advance + kFitEpsilon) {
        if (best_break > line_start) {
          line_end = best_break;
          reason = BreakReason::Regular;
          break;
        }
        const bool anywhere = !box && style_of(e).overflow_wrap != OverflowWrap::Normal;
        if (anywhere) {
          line_end = i;
          reason = BreakReason::Emergency;
          break;
        }
      }
      x += w;
    }
    // A line that ends with a newline ends with an explicit break.
    if (line_end > line_start) {
      const std::uint32_t last = element(line_end - 1);
      if (!is_box(last) && clusters_[last].is_newline()) reason = BreakReason::Explicit;
    }
    emit_line(line_start, line_end, reason);
    line_start = line_end;
  }
  // An empty text still has a line, and so does the text after a final newline.
  if (lines_.empty() || lines_.back().break_reason == BreakReason::Explicit) {
    emit_line(element_count, element_count, BreakReason::None);
  }
  align(Alignment::Start);
}

std::uint8_t Layout::base_level_at(std::size_t offset) const {
  for (const ParagraphLevel& p : paragraph_levels_) {
    if (offset < p.end) return p.level;
  }
  return paragraph_levels_.empty() ? 0 : paragraph_levels_.back().level;
}

void Layout::place_line(std::size_t line_index, float available) {
  Line& line = lines_[line_index];
  const std::span<const std::uint32_t> visual = visual_items(line);

  // Trailing white space: clusters at the logical end of the line.
  std::size_t trailing_from = std::numeric_limits<std::size_t>::max();
  float trailing = 0;
  for (std::uint32_t i = line.item_end; i > line.item_start; --i) {
    const LineItem& item = items_[i - 1];
    if (item.kind != LineItemKind::Run) break;
    bool stop = false;
    for (std::uint32_t c = item.cluster_end; c > item.cluster_start; --c) {
      const Cluster& cluster = clusters_[c - 1];
      if (!cluster.is_whitespace() && !cluster.is_newline()) {
        stop = true;
        break;
      }
      trailing_from = c - 1;
      trailing += cluster.advance;
    }
    if (stop) break;
  }
  auto is_trailing = [&](std::size_t c) {
    return trailing_from != std::numeric_limits<std::size_t>::max() && c >= trailing_from;
  };

  float justify_extra = 0;
  if (alignment_ == Alignment::Justify &&
      (line.break_reason == BreakReason::Regular || line.break_reason == BreakReason::Emergency)) {
    std::size_t spaces = 0;
    float total = 0;
    for (std::uint32_t i = line.item_start; i < line.item_end; ++i) {
      const LineItem& item = items_[i];
      if (item.kind == LineItemKind::InlineBox) {
        const InlineBox& box = boxes_[item.index];
        total += box.kind == InlineBoxKind::InFlow ? box.width : 0.0f;
        continue;
      }
      for (std::uint32_t c = item.cluster_start; c < item.cluster_end; ++c) {
        if (!is_trailing(c)) total += clusters_[c].advance;
        if (clusters_[c].is_whitespace() && !is_trailing(c)) ++spaces;
      }
    }
    if (spaces > 0 && available > total) justify_extra = (available - total) / static_cast<float>(spaces);
  }

  // Visual positions from 0.
  float x = 0;
  float visible_left = std::numeric_limits<float>::infinity();
  float visible_right = -std::numeric_limits<float>::infinity();
  for (std::uint32_t vi : visual) {
    LineItem& item = items_[vi];
    item.x = x;
    if (item.kind == LineItemKind::InlineBox) {
      const InlineBox& box = boxes_[item.index];
      item.advance = box.kind == InlineBoxKind::InFlow ? box.width : 0.0f;
      visible_left = std::min(visible_left, x);
      visible_right = std::max(visible_right, x + item.advance);
      x += item.advance;
      continue;
    }
    const bool rtl = item.bidi_level & 1;
    const std::uint32_t n = item.cluster_end - item.cluster_start;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t c = rtl ? item.cluster_end - 1 - k : item.cluster_start + k;
      const Cluster& cluster = clusters_[c];
      float w = cluster.advance;
      if (justify_extra > 0 && cluster.is_whitespace() && !is_trailing(c)) w += justify_extra;
      cluster_x_[c] = x;
      cluster_width_[c] = w;
      if (!is_trailing(c)) {
        visible_left = std::min(visible_left, x);
        visible_right = std::max(visible_right, x + w);
      }
      x += w;
    }
    item.advance = x - item.x;
  }
  if (visible_left > visible_right) visible_left = visible_right = 0;
  line.trailing_whitespace = trailing;
  line.advance = visible_right - visible_left;

  const bool rtl = line.base_level & 1;
  float offset = -visible_left;
  switch (alignment_) {
    case Alignment::Left:
      break;
    case Alignment::Start:
    case Alignment::Justify:
      if (rtl) offset = available - visible_right;
      break;
    case Alignment::End:
      if (!rtl) offset = available - visible_right;
      break;
    case Alignment::Right:
      offset = available - visible_right;
      break;
    case Alignment::Center:
      offset = (available - line.advance) / 2 - visible_left;
      break;
  }
  line.alignment_offset = offset;
  if (offset != 0) {
    for (std::uint32_t vi : visual) {
      LineItem& item = items_[vi];
      item.x += offset;
      if (item.kind != LineItemKind::Run) continue;
      for (std::uint32_t c = item.cluster_start; c < item.cluster_end; ++c) cluster_x_[c] += offset;
    }
  }
}

void Layout::align(Alignment alignment) {
  // Placing is a function of the lines and the alignment alone.
  if (aligned_ && alignment_ == alignment) return;
  aligned_ = true;
  alignment_ = alignment;
  cluster_x_.assign(clusters_.size(), 0.0f);
  cluster_width_.assign(clusters_.size(), 0.0f);
  // First pass at Left for the widths, then the real alignment.
  Alignment wanted = alignment;
  alignment_ = Alignment::Left;
  width_ = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    place_line(i, 0);
    width_ = std::max(width_, lines_[i].advance);
  }
  alignment_ = wanted;
  const float available = max_advance_ ? *max_advance_ : width_;
  if (wanted != Alignment::Left) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      // A left-to-right line at Start, or at Justify when it is not
      // stretched, is placed exactly as at Left: keep the first pass.
      const Line& line = lines_[i];
      const bool stretched =
          line.break_reason == BreakReason::Regular || line.break_reason == BreakReason::Emergency;
      const bool as_left =
          !(line.base_level & 1) && (wanted == Alignment::Start || (wanted == Alignment::Justify && !stretched));
      if (!as_left) place_line(i, available);
    }
  }
  height_ = lines_.empty() ? 0.0f : lines_.back().bottom;
}

}  // namespace platform::text
