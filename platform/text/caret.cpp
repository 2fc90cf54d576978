// platform/text/caret.cpp — caret geometry for byte offsets, hit testing
// of points, and the accessibility nodes of a layout.
//
// Every cluster spans whole grapheme clusters and has a place on one line
// (Layout::cluster_x/cluster_width), so a caret at a boundary is an edge of
// the cluster after it (Downstream) or before it (Upstream); which edge
// depends on the cluster's direction.
#include <algorithm>

#include "platform/text/layout.h"

namespace platform::text {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

CaretPosition Layout::caret(std::size_t offset, Affinity affinity) const {
  if (lines_.empty()) return {};
  offset = std::min(offset, text_.size());
  auto place_line_start = [&](std::size_t line_index) {
    const Line& line = lines_[line_index];
    return CaretPosition{line.alignment_offset, line.top, line.bottom - line.top, line_index};
  };
  if (clusters_.empty()) return place_line_start(lines_.size() - 1);

  auto it = std::lower_bound(clusters_.begin(), clusters_.end(), offset,
                             [](const Cluster& c, std::size_t o) { return c.text_start < o; });
  std::size_t after = kNone;   // the cluster starting at the offset
  std::size_t before = kNone;  // the cluster ending at the offset
  const std::size_t index = static_cast<std::size_t>(it - clusters_.begin());
  if (it != clusters_.end() && it->text_start == offset) after = index;
  if (index > 0) {
    const Cluster& prev = clusters_[index - 1];
    if (prev.text_end() == offset) {
      before = index - 1;
    } else if (prev.text_start < offset && offset < prev.text_end()) {
      // Inside a cluster: snap to its start.
      after = index - 1;
      before = (index >= 2 && clusters_[index - 2].text_end() == prev.text_start) ? index - 2 : kNone;
    }
  }

  auto run_rtl = [&](std::size_t c) {
    auto r = std::upper_bound(runs_.begin(), runs_.end(), c,
                              [](std::size_t ci, const ShapedRun& run) { return ci < run.cluster_start; });
    return (r - 1)->rtl();
  };
  auto place = [&](std::size_t c, bool leading_edge) {
    const std::size_t line_index = cluster_line(c);
    const Line& line = lines_[line_index];
    const bool rtl = run_rtl(c);
    const float left = cluster_x_[c];
    const float right = left + cluster_width_[c];
    const float x = leading_edge == rtl ? right : left;
    return CaretPosition{x, line.top, line.bottom - line.top, line_index};
  };
  // After a hard break the caret belongs at the start of the next line.
  auto after_newline = [&]() {
    if (after != kNone) return place(after, true);
    return place_line_start(lines_.size() - 1);
  };

  if (affinity == Affinity::Upstream && before != kNone) {
    return clusters_[before].is_newline() ? after_newline() : place(before, false);
  }
  if (after != kNone) return place(after, true);
  if (before != kNone) return clusters_[before].is_newline() ? after_newline() : place(before, false);
  return place_line_start(0);
}

HitTestResult Layout::hit_test(float x, float y) const {
  HitTestResult result;
  if (lines_.empty()) return result;
  auto it = std::upper_bound(lines_.begin(), lines_.end(), y,
                             [](float value, const Line& line) { return value < line.bottom; });
  const std::size_t line_index =
      it == lines_.end() ? lines_.size() - 1 : static_cast<std::size_t>(it - lines_.begin());
  const Line& line = lines_[line_index];
  result.line = line_index;
  result.offset = line.text_start;
  result.affinity = Affinity::Downstream;

  // Walk the line's clusters and boxes left to right; the first whose right
  // edge lies beyond x (or the last one) is the one hit.
  struct Hit {
    bool box = false;
    std::size_t index = 0;
    bool rtl = false;
    float left = 0;
    float right = 0;
  };
  std::optional<Hit> chosen;
  std::optional<Hit> last;
  for (std::uint32_t vi : visual_items(line)) {
    const LineItem& item = items_[vi];
    if (item.kind == LineItemKind::InlineBox) {
      Hit hit{true, item.index, false, item.x, item.x + item.advance};
      last = hit;
      if (x < hit.right) {
        chosen = hit;
        break;
      }
      continue;
    }
    const bool rtl = item.bidi_level & 1;
    const std::uint32_t n = item.cluster_end - item.cluster_start;
    for (std::uint32_t k = 0; k < n && !chosen; ++k) {
      const std::uint32_t c = rtl ? item.cluster_end - 1 - k : item.cluster_start + k;
      Hit hit{false, c, rtl, cluster_x_[c], cluster_x_[c] + cluster_width_[c]};
      last = hit;
      if (x < hit.right) chosen = hit;
    }
    if (chosen) break;
  }
  if (!chosen) chosen = last;
  if (!chosen) return result;  // a line without clusters or boxes

  const Hit& hit = *chosen;
  result.inside = x >= hit.left && x < hit.right && y >= line.top && y < line.bottom;
  const bool left_side = x < (hit.left + hit.right) / 2;
  if (hit.box) {
    result.offset = boxes_[hit.index].index;
    result.affinity = left_side ? Affinity::Upstream : Affinity::Downstream;
    return result;
  }
  const Cluster& cluster = clusters_[hit.index];
  if (cluster.is_newline() || left_side != hit.rtl) {
    result.offset = cluster.text_start;
    result.affinity = Affinity::Downstream;
  } else {
    result.offset = cluster.text_end();
    result.affinity = Affinity::Upstream;
  }
  return result;
}

std::vector<AccessibilityNode> Layout::accessibility_nodes() const {
  std::vector<AccessibilityNode> nodes;
  for (const Line& line : lines_) {
    const std::size_t parent = nodes.size();
    AccessibilityNode node;
    node.role = AccessibilityRole::Line;
    node.text_start = line.text_start;
    node.text_end = line.text_end;
    node.text = text_.substr(line.text_start, line.text_end - line.text_start);
    node.x = line.alignment_offset;
    node.y = line.top;
    node.width = line.advance;
    node.height = line.bottom - line.top;
    node.rtl = line.base_level & 1;
    nodes.push_back(std::move(node));
    for (std::uint32_t vi : visual_items(line)) {
      const LineItem& item = items_[vi];
      AccessibilityNode child;
      child.parent = parent;
      child.x = item.x;
      child.y = line.top;
      child.width = item.advance;
      child.height = line.bottom - line.top;
      child.rtl = item.bidi_level & 1;
      if (item.kind == LineItemKind::InlineBox) {
        child.role = AccessibilityRole::InlineBox;
        child.text_start = child.text_end = boxes_[item.index].index;
        child.box_id = boxes_[item.index].id;
      } else {
        child.role = AccessibilityRole::TextRun;
        child.text_start = clusters_[item.cluster_start].text_start;
        child.text_end = clusters_[item.cluster_end - 1].text_end();
        child.text = text_.substr(child.text_start, child.text_end - child.text_start);
      }
      nodes.push_back(std::move(child));
    }
  }
  return nodes;
}

}  // namespace platform::text
