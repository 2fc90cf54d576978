// platform/text/layout.cpp — positioned iteration over a broken layout.
#include "platform/text/layout.h"

#include <algorithm>

namespace platform::text {

std::span<const std::uint32_t> Layout::visual_items(const Line& line) const {
  return std::span<const std::uint32_t>(visual_).subspan(line.item_start, line.item_end - line.item_start);
}

std::size_t Layout::line_for_cluster_offset(std::size_t offset) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                             [](std::size_t o, const Line& line) { return o < line.text_start; });
  std::size_t index = it == lines_.begin() ? 0 : static_cast<std::size_t>(it - lines_.begin()) - 1;
  while (index > 0 && lines_[index].text_end <= offset && lines_[index].text_start == lines_[index].text_end) {
    --index;
  }
  return index;
}

std::size_t Layout::cluster_line(std::size_t index) const {
  return line_for_cluster_offset(clusters_[index].text_start);
}

std::vector<PositionedRun> Layout::positioned_runs(std::size_t line_index) const {
  std::vector<PositionedRun> out;
  const Line& line = lines_[line_index];
  for (std::uint32_t vi : visual_items(line)) {
    const LineItem& item = items_[vi];
    if (item.kind != LineItemKind::Run) continue;
    PositionedRun run;
    run.run_index = item.index;
    run.item_index = vi;
    run.x_offset = item.x;
    run.baseline = line.baseline;
    run.advance = item.advance;
    const bool rtl = item.bidi_level & 1;
    const std::uint32_t n = item.cluster_end - item.cluster_start;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t c = rtl ? item.cluster_end - 1 - k : item.cluster_start + k;
      const Cluster& cluster = clusters_[c];
      if (cluster.glyph_count == 0) continue;
      // A ligature's glyphs start at the visual left of all its parts.
      float pen = cluster_x_[c];
      if (cluster.is_ligature_start()) {
        for (std::uint32_t p = c + 1; p < item.cluster_end && clusters_[p].is_ligature_continuation(); ++p) {
          pen = std::min(pen, cluster_x_[p]);
        }
      }
      for (std::uint32_t g = cluster.glyph_start; g < cluster.glyph_start + cluster.glyph_count; ++g) {
        const Glyph& glyph = glyphs_[g];
        run.glyphs.push_back(PositionedGlyph{glyph.id, pen + glyph.x, line.baseline + glyph.y, glyph.color});
        pen += glyph.advance;
      }
    }
    out.push_back(std::move(run));
  }
  return out;
}

}  // namespace platform::text
