// Scans of Markdown source for math, definitions, heading attributes and
// metadata blocks; see markdown_raw_scan.h for the rules.
#include "tovrel/import_export/markdown_raw_scan.h"

#include <cctype>

namespace tovrel::import_export {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_blanks_end(std::string_view s) {
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The line starting at `pos` (without its line break) and where the next one starts.
struct Line {
  std::string_view text;
  std::size_t end = 0;   // offset of the line break, or the text's size
  std::size_t next = 0;  // offset after the line break
};
Line line_at(std::string_view text, std::size_t pos) {
  const std::size_t nl = text.find('\n', pos);
  const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
  return {text.substr(pos, end - pos), end, nl == std::string_view::npos ? text.size() : nl + 1};
}

// White space from `i` on crosses a blank line (two line breaks with only
// blanks between).
bool white_run_has_blank_line(std::string_view s, std::size_t i, std::size_t* after) {
  int breaks = 0;
  for (; i < s.size() && is_white(s[i]); ++i) {
    if (s[i] == '\n' && ++breaks == 2) return true;
  }
  *after = i;
  return false;
}

bool inline_math_at(std::string_view s, std::size_t open) {
  std::size_t i = open + 1;
  if (i >= s.size() || is_white(s[i])) return false;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\') {
      i += 2;
    } else if (c == '$') {
      return !(i + 1 < s.size() && is_digit(s[i + 1]));
    } else if (is_white(c)) {
      std::size_t after = i;
      if (white_run_has_blank_line(s, i, &after)) return false;
      if (after < s.size() && s[after] == '$') return false;  // "$5 and $6": white space before the '$'
      i = after;
    } else {
      ++i;
    }
  }
  return false;
}

bool display_math_at(std::string_view s, std::size_t open) {
  const std::size_t body = open + 2;
  const std::size_t close = s.find("$$", body + 1);  // at least one character between
  if (close == std::string_view::npos) return false;
  for (std::size_t i = body; i < close; ++i) {
    std::size_t after = i;
    if (s[i] == '\n' && white_run_has_blank_line(s, i, &after)) return false;
  }
  return true;
}

// Where scanning goes on after the backtick run at `open`: after the code
// span it opens, or after the run itself when no closing run of the same
// length follows (such a run is literal).
std::size_t after_code_span(std::string_view s, std::size_t open) {
  std::size_t run = 0;
  while (open + run < s.size() && s[open + run] == '`') ++run;
  for (std::size_t i = open + run; i < s.size();) {
    if (s[i] != '`') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && s[j] == '`') ++j;
    if (j - i == run) return j;
    i = j;
  }
  return open + run;
}

}  // namespace

std::size_t metadata_block_end(std::string_view text) {
  if (text.empty() || (text[0] != '-' && text[0] != '+')) return 0;
  const char mark = text[0];
  const std::string_view fence = mark == '-' ? "---" : "+++";
  Line open = line_at(text, 0);
  if (trim_blanks_end(open.text) != fence || open.next >= text.size()) return 0;
  Line first = line_at(text, open.next);
  if (trim_blanks_end(first.text).find_first_not_of(" \t") == std::string_view::npos) return 0;
  for (std::size_t pos = open.next; pos < text.size();) {
    Line line = line_at(text, pos);
    const std::string_view t = trim_blanks_end(line.text);
    if (t == fence || (mark == '-' && t == "...")) return line.end;
    pos = line.next;
  }
  return 0;
}

bool contains_dollar_math(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\\') {
      i += 2;
    } else if (c == '`') {
      i = after_code_span(s, i);
    } else if (c == '$') {
      if (i + 1 < s.size() && s[i + 1] == '$') {
        if (display_math_at(s, i)) return true;
      } else if (inline_math_at(s, i)) {
        return true;
      }
      ++i;  // a '$' that opens nothing is literal; the next one may open math
    } else {
      ++i;
    }
  }
  return false;
}

// "[text](destination)": the bracket matching the opening one is directly
// followed by '('. Reference, collapsed and shortcut links are not.
bool is_inline_link_source(std::string_view s) {
  if (s.empty() || s[0] != '[') return false;
  int depth = 0;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '`') {
      i = after_code_span(s, i);
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) return i + 1 < s.size() && s[i + 1] == '(';
    ++i;
  }
  return false;
}

bool heading_has_attributes(std::string_view line) {
  line = line.substr(0, line.find('\n'));
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  while (i < line.size() && line[i] == '#') ++i;
  std::string_view content = trim_blanks_end(line.substr(i));
  auto block_at_end = [](std::string_view s) {
    if (s.empty() || s.back() != '}') return false;
    const std::size_t open = s.rfind('{');
    if (open == std::string_view::npos || (open > 0 && s[open - 1] == '\\')) return false;
    const std::string_view inside = s.substr(open + 1, s.size() - open - 2);
    return inside.find_first_not_of(" \t") != std::string_view::npos;
  };
  if (block_at_end(content)) return true;
  // A closing run of '#' (after a blank) may follow the attribute block.
  std::size_t end = content.size();
  while (end > 0 && content[end - 1] == '#') --end;
  if (end == content.size() || end == 0 || !is_blank(content[end - 1])) return false;
  return block_at_end(trim_blanks_end(content.substr(0, end)));
}

bool is_definition_marker(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  return i + 1 < line.size() && line[i] == ':' && is_blank(line[i + 1]);
}

}  // namespace tovrel::import_export
