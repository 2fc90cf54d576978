// Clipboard paste planning: line ends, the byte limit, the envelope, the
// table candidate, Markdown or plain text, then the limits.
#include "tovrel/import_export/clipboard_plan.h"

#include <algorithm>
#include <cctype>

#include "tovrel/core/clipboard_envelope.h"

namespace tovrel::import_export {
namespace {

std::string normalize_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string drop_trailing_cr(std::string s) {
  while (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

std::vector<std::vector<std::string>> read_tab_rows(std::string_view u) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t pos = 0;;) {
    auto nl = u.find('\n', pos);
    std::string line = drop_trailing_cr(std::string(u.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos)));
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
      auto tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(cells));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return rows;
}

std::vector<std::vector<std::string>> read_comma_rows(std::string_view u) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const char c = u[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < u.size() && u[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      rows.back().push_back(drop_trailing_cr(std::move(cell)));
      cell.clear();
      rows.emplace_back();
    } else {
      cell += c;
    }
  }
  rows.back().push_back(drop_trailing_cr(std::move(cell)));
  return rows;
}

core::TablePayload table_of(const std::vector<std::vector<std::string>>& rows) {
  core::TablePayload t;
  for (const auto& r : rows) {
    core::TableRowPayload row;
    for (const auto& c : r) {
      core::TableCellPayload cell;
      cell.spans.push_back({c, {}});
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

}  // namespace

bool line_looks_like_markdown(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  for (std::string_view p : {"# ", "## ", "### ", "> ", "- ", "* ", "+ ", "- [ ] ", "- [x] ", "- [X] ", "```", "|",
                             "\u00b7\u00b7\u00b7"})
    if (line.starts_with(p)) return true;
  if (line == "---" || line == "***" || line == "___") return true;
  std::size_t d = 0;
  while (d < line.size() && std::isdigit(static_cast<unsigned char>(line[d]))) ++d;
  if (d > 0 && line.substr(d).starts_with(". ")) return true;
  auto spans = inline_text_to_spans(line);
  return !(spans.size() == 1 && spans[0].marks.empty() && spans[0].text == line);
}

ClipboardPlan import_clipboard_envelope(std::string_view text, std::optional<std::string_view> metadata,
                                        const PasteContext& context, std::uint64_t next_block_id,
                                        const ImportLimits& limits) {
  ClipboardPlan plan;
  plan.context = context;
  plan.limits = limits;
  plan.clipboard.text = normalize_line_ends(text);
  const std::string& n = plan.clipboard.text;
  auto& report = plan.report;
  report.input_bytes = text.size() + (metadata ? metadata->size() : 0);
  if (report.input_bytes > limits.max_input_bytes)
    report.diagnostics.push_back({"clipboard input exceeds byte limit", "input_bytes_exceeded", 2});
  if (metadata) {
    auto selection = core::read_clipboard_envelope(*metadata, text);
    if (selection) plan.clipboard.selection = std::move(*selection);
    else
      report.diagnostics.push_back({"clipboard metadata was ignored: " + core::display(selection.error()),
                                    "clipboard_metadata_rejected", 1});
  }
  std::string_view u = n;
  while (!u.empty() && (u.back() == '\n' || u.back() == '\r')) u.remove_suffix(1);
  if (!u.empty() && u.find_first_of("\t,\n") != std::string_view::npos) {
    auto table = table_of(u.find('\t') != std::string_view::npos ? read_tab_rows(u) : read_comma_rows(u));
    // Padding a ragged grid could multiply its cells: stay within the limit.
    if (core::table_grid_within_cell_limit(table)) table.normalize_grid();
    plan.clipboard.table = std::move(table);
  }
  bool markdown = n.find('\n') != std::string::npos;
  if (!markdown) {
    const std::string unwrapped = unwrap_markdown_fence(n);
    std::string_view rest = unwrapped;
    while (!rest.empty() && !markdown) {
      auto nl = rest.find('\n');
      markdown = line_looks_like_markdown(rest.substr(0, nl));
      rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
  }
  if (markdown) {
    BlockCounter counter(next_block_id);
    auto blocks = convert_markdown_lines(unwrap_markdown_fence(n), context.document_id, counter);
    count_import_blocks(blocks.blocks, report);
    count_unsafe_resources(blocks.blocks, report);
    plan.clipboard.markdown = std::move(blocks);
  }
  if (plan.clipboard.table)
    for (const auto& row : plan.clipboard.table->rows) report.table_cells += row.cells.size();
  if (plan.clipboard.selection) {
    const std::string plain = plan.clipboard.selection->plain_text();
    const std::uint64_t lines = plain.empty() ? 0 : std::count(plain.begin(), plain.end(), '\n') + 1;
    report.spans = std::max(report.spans, lines);
  }
  check_import_limits(limits, report);
  return plan;
}

}  // namespace tovrel::import_export
