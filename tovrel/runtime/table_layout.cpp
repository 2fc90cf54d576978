#include "tovrel/runtime/table_layout.h"

#include <algorithm>

#include "tovrel/runtime/text_scan.h"

namespace tovrel::runtime {

namespace {
constexpr float kDefaultColumnWidth = 120.0f;
constexpr float kDefaultRowHeight = 36.0f;
constexpr float kHorizontalPadding = 20.0f;
constexpr float kMinContentWidth = 7.0f;
constexpr float kLineHeight = 20.3f;
constexpr float kVerticalPadding = 14.0f;
constexpr float kTargetWidth = 800.0f;

float advance(char32_t c) { return c < 0x80 ? 7.0f : is_wide_char(c) ? 14.0f : 11.0f; }

std::uint64_t line_count(const std::string& text, float content_width) {
  std::uint64_t lines = 1;
  float x = 0.0f;
  for_each_char(text, [&](char32_t c) {
    if (c == U'\n') {
      ++lines;
      x = 0.0f;
      return;
    }
    const float w = advance(c);
    if (x > 0.0f && x + w > content_width) {
      ++lines;
      x = w;
    } else {
      x += w;
    }
  });
  return lines;
}
}  // namespace

TableLayout measure_table_layout(const core::TablePayload& t) {
  TableLayout l;
  std::size_t longest = 0;
  for (const auto& r : t.rows) longest = std::max(longest, r.cells.size());
  const std::size_t cols = std::max(longest, t.columns.size());
  const std::size_t rows = t.rows.size();
  std::vector<bool> col_fixed(cols, false), row_fixed(rows, false);
  l.column_widths.resize(cols, kDefaultColumnWidth);
  for (std::size_t c = 0; c < cols && c < t.columns.size(); ++c) {
    if (t.columns[c].width.px) {
      l.column_widths[c] = std::max<float>(*t.columns[c].width.px, 1.0f);
      col_fixed[c] = true;
    }
  }
  l.row_heights.resize(rows, kDefaultRowHeight);
  for (std::size_t r = 0; r < rows; ++r) {
    if (t.rows[r].height.px) {
      l.row_heights[r] = std::max<float>(*t.rows[r].height.px, 1.0f);
      row_fixed[r] = true;
    }
  }
  float sum = 0.0f;
  for (float w : l.column_widths) sum += w;
  const auto flexible_cols = static_cast<std::size_t>(std::count(col_fixed.begin(), col_fixed.end(), false));
  if (sum < kTargetWidth && flexible_cols > 0) {
    const float extra = (kTargetWidth - sum) / static_cast<float>(flexible_cols);
    for (std::size_t c = 0; c < cols; ++c) {
      if (!col_fixed[c]) l.column_widths[c] += extra;
    }
  }
  std::string text;
  for (std::size_t r = 0; r < rows; ++r) {
    const auto& cells = t.rows[r].cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const auto& cell = cells[c];
      if (cell.merge.kind == core::TableCellMerge::Kind::Covered) continue;
      std::uint64_t rs = 1, cs = 1;
      if (cell.merge.kind == core::TableCellMerge::Kind::Origin) {
        rs = std::max<std::uint64_t>(cell.merge.row_span(), 1);
        cs = std::max<std::uint64_t>(cell.merge.col_span(), 1);
      }
      float content = kMinContentWidth;
      if (c < cols) {
        float w = 0.0f;
        for (std::uint64_t k = c; k < c + cs && k < cols; ++k) w += l.column_widths[k];
        content = std::max(w - kHorizontalPadding, kMinContentWidth);
      }
      text.clear();
      for (const auto& s : cell.spans) text += s.text;
      const float needed = std::max(static_cast<float>(line_count(text, content)) * kLineHeight + kVerticalPadding,
                                    kDefaultRowHeight);
      const std::size_t last = std::min<std::uint64_t>(r + rs, rows);
      float have = 0.0f;
      std::size_t flexible = 0;
      for (std::size_t k = r; k < last; ++k) {
        have += l.row_heights[k];
        if (!row_fixed[k]) ++flexible;
      }
      if (have < needed && flexible > 0) {
        const float extra = (needed - have) / static_cast<float>(flexible);
        for (std::size_t k = r; k < last; ++k) {
          if (!row_fixed[k]) l.row_heights[k] += extra;
        }
      }
    }
  }
  l.column_offsets.reserve(cols);
  for (float w : l.column_widths) {
    l.column_offsets.push_back(l.total_width);
    l.total_width += w;
  }
  l.row_offsets.reserve(rows);
  for (float h : l.row_heights) {
    l.row_offsets.push_back(l.total_height);
    l.total_height += h;
  }
  l.row_count = rows;
  l.column_count = cols;
  return l;
}

float table_layout_height(const core::TablePayload& t) { return measure_table_layout(t).total_height + 16.0f + 14.0f; }

}  // namespace tovrel::runtime
