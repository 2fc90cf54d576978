// The line converter: the part of Markdown the editor represents, read line
// by line, with a stack of open list items for nesting.
#include <algorithm>
#include <cctype>

#include "tovrel/core/inline_markdown.h"
#include "tovrel/import_export/markdown_blocks.h"

namespace tovrel::import_export {
namespace {

using core::BlockPayload;
using core::InlineSpan;
using core::RichBlockKind;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
std::string_view trim_start(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view trim_end(std::string_view s) {
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool is_table_line(std::string_view line) {
  std::size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  if (spaces > 3) return false;
  auto rest = trim_end(line.substr(spaces));
  return !rest.empty() && rest.front() == '|';
}

bool is_fence(std::string_view s) { return starts_with(s, "```"); }

std::vector<std::string_view> split_cells(std::string_view line) {
  auto t = trim(line);
  if (!t.empty() && t.front() == '|') t.remove_prefix(1);
  if (!t.empty() && t.back() == '|') t.remove_suffix(1);
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || (t[i] == '|' && (i == 0 || t[i - 1] != '\\'))) {
      cells.push_back(trim(t.substr(start, i - start)));
      start = i + 1;
    }
  }
  return cells;
}

std::optional<core::TableCellAlign> delimiter_align(std::string_view cell) {
  if (cell.empty()) return std::nullopt;
  bool left = cell.front() == ':', right = cell.back() == ':';
  auto dashes = cell.substr(left ? 1 : 0);
  if (right && !dashes.empty()) dashes.remove_suffix(1);
  if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos) return std::nullopt;
  if (right && !left) return core::TableCellAlign::Right;
  if (right && left) return core::TableCellAlign::Center;
  return core::TableCellAlign::Left;
}

}  // namespace

std::vector<InlineSpan> inline_text_to_spans(std::string_view text) {
  auto scan = core::scan_inline_markdown(text);
  std::vector<InlineSpan> spans;
  for (auto& s : scan.spans)
    if (!s.text.empty()) spans.push_back(std::move(s));
  if (spans.empty()) spans.push_back(InlineSpan{std::string(text), {}});
  return spans;
}

std::optional<core::TablePayload> import_markdown_table(const std::vector<std::string_view>& lines) {
  if (lines.size() < 2) return std::nullopt;
  auto delimiters = split_cells(lines[1]);
  std::vector<core::TableCellAlign> aligns;
  for (auto d : delimiters) {
    auto a = delimiter_align(d);
    if (!a) return std::nullopt;
    aligns.push_back(*a);
  }
  core::TablePayload table;
  auto add_row = [&](std::string_view line) {
    core::TableRowPayload row;
    auto cells = split_cells(line);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      core::TableCellPayload cell;
      if (!cells[c].empty()) cell.spans = inline_text_to_spans(cells[c]);
      if (c < aligns.size()) cell.align = aligns[c];
      row.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
  };
  add_row(lines[0]);
  for (std::size_t i = 2; i < lines.size(); ++i) add_row(lines[i]);
  table.header_rows = 1;
  table.normalize_grid();
  return table;
}

std::optional<ListItemLine> parse_list_item_line(std::string_view line) {
  ListItemLine item;
  std::size_t i = 0;
  for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i) item.indent += line[i] == '\t' ? 4 : 1;
  auto t = trim_start(line);
  std::string_view text;
  if (t.size() >= 6 && starts_with(t, "- [ ] ")) {
    item.kind = RichBlockKind::todo(false);
    text = trim_start(t.substr(6));
  } else if (t.size() >= 6 && (starts_with(t, "- [x] ") || starts_with(t, "- [X] "))) {
    item.kind = RichBlockKind::todo(true);
    text = trim_start(t.substr(6));
  } else if (starts_with(t, "- ") || starts_with(t, "* ") || starts_with(t, "+ ")) {
    item.kind = RichBlockKind(RichBlockKind::Variant::BulletedList);
    text = trim_start(t.substr(2));
  } else {
    std::size_t d = 0;
    while (d < t.size() && std::isdigit(static_cast<unsigned char>(t[d]))) ++d;
    if (d == 0 || !starts_with(t.substr(d), ". ")) return std::nullopt;
    item.kind = RichBlockKind(RichBlockKind::Variant::NumberedList);
    text = trim_start(t.substr(d + 2));
  }
  item.payload = BlockPayload::rich_text(inline_text_to_spans(text));
  return item;
}

std::string unwrap_markdown_fence(std::string_view text) {
  auto t = trim(text);
  auto first_nl = t.find('\n');
  auto last_nl = t.rfind('\n');
  if (first_nl == std::string_view::npos || first_nl == last_nl) return std::string(text);
  std::string first(trim(t.substr(0, first_nl)));
  for (auto& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto last = trim(t.substr(last_nl + 1));
  auto opener = [](std::string_view f) -> std::optional<std::string_view> {
    if (starts_with(f, "```")) return f.substr(3);
    if (starts_with(f, "\u00b7\u00b7\u00b7")) return f.substr(6);
    return std::nullopt;
  };
  auto info = opener(first);
  auto closer = opener(last);
  if (!info || (*info != "md" && *info != "markdown") || !closer || !closer->empty()) return std::string(text);
  return std::string(t.substr(first_nl + 1, last_nl - first_nl - 1));
}

BlockRecord& push_block(MarkdownBlocks& out, BlockCounter& counter, std::uint64_t document_id, RichBlockKind kind,
                        BlockPayload payload) {
  BlockRecord r;
  r.id = counter.take();
  r.id_text = std::to_string(r.id);
  r.kind = std::move(kind);
  r.payload = std::move(payload);
  r.document_id = document_id;
  out.blocks.push_back(std::move(r));
  return out.blocks.back();
}

MarkdownBlocks convert_markdown_lines(std::string_view text, std::uint64_t document_id, BlockCounter& counter) {
  MarkdownBlocks out;
  std::vector<std::pair<std::uint64_t, std::size_t>> stack;  // (indent, index in out.blocks)
  auto add = [&](RichBlockKind kind, BlockPayload payload) -> BlockRecord& {
    return push_block(out, counter, document_id, std::move(kind), std::move(payload));
  };
  auto add_root = [&](RichBlockKind kind, BlockPayload payload) { out.root_ids.push_back(add(kind, payload).id); };
  auto lines = split_lines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    if (trim(line).empty()) {
      stack.clear();
      ++i;
      continue;
    }
    if (is_table_line(line)) {
      std::size_t end = i + 1;
      while (end < lines.size() && is_table_line(lines[end])) ++end;
      if (end - i >= 2) {
        std::vector<std::string_view> run(lines.begin() + i, lines.begin() + end);
        if (auto table = import_markdown_table(run)) {
          add_root(RichBlockKind(RichBlockKind::Variant::Table), std::move(*table));
          stack.clear();
          i = end;
          continue;
        }
      }
    }
    if (is_fence(trim_start(line))) {
      auto lang = trim(trim_start(line).substr(3));
      std::optional<std::string> language;
      if (!lang.empty()) language = std::string(lang);
      std::string code;
      std::size_t j = i + 1;
      for (; j < lines.size() && !is_fence(trim_start(lines[j])); ++j) {
        if (j > i + 1) code += '\n';
        code += lines[j];
      }
      add_root(RichBlockKind::code(language), core::CodeBody{language, std::move(code)});
      stack.clear();
      i = j + 1;
      continue;
    }
    if (auto item = parse_list_item_line(line)) {
      while (!stack.empty() && stack.back().first >= item->indent) stack.pop_back();
      std::optional<std::size_t> parent;
      if (!stack.empty()) parent = stack.back().second;
      auto& rec = add(std::move(item->kind), std::move(item->payload));
      std::uint64_t id = rec.id;
      if (parent) {
        rec.parent = out.blocks[*parent].id;
        rec.depth = static_cast<std::uint16_t>(std::min<std::size_t>(stack.size(), 65535));
        out.blocks[*parent].children.push_back(id);
      } else {
        out.root_ids.push_back(id);
      }
      stack.emplace_back(item->indent, out.blocks.size() - 1);
      ++i;
      continue;
    }
    stack.clear();
    auto t = trim_start(line);
    if (t == "---" || t == "***" || t == "___") {
      add_root(RichBlockKind(RichBlockKind::Variant::Separator), BlockPayload::empty());
    } else if (std::size_t h = t.find_first_not_of('#'); h >= 1 && h <= 6 && h < t.size() && t[h] == ' ') {
      add_root(RichBlockKind::heading(static_cast<std::uint8_t>(h)),
               BlockPayload::rich_text(inline_text_to_spans(t.substr(h + 1))));
    } else if (starts_with(t, "> ")) {
      add_root(RichBlockKind(RichBlockKind::Variant::Quote), BlockPayload::rich_text(inline_text_to_spans(t.substr(2))));
    } else {
      add_root(RichBlockKind::paragraph(), BlockPayload::rich_text(inline_text_to_spans(t)));
    }
    ++i;
  }
  if (out.blocks.empty()) add_root(RichBlockKind::paragraph(), BlockPayload::rich_text({InlineSpan{}}));
  return out;
}

}  // namespace tovrel::import_export
