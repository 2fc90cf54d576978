#include "tovrel/core/inline_markdown.h"

#include <algorithm>
#include <string>

#include "platform/base/unicode.h"

namespace tovrel::core {

namespace {

enum class TokenKind { Code, Link, AutoLink, Literal };

struct Token {
  TokenKind kind;
  std::string text;
  std::string address;
  std::size_t start = 0, end = 0;
};

struct Delimiter {
  std::string_view text;
  std::vector<InlineMark> marks;
};

const std::vector<Delimiter>& delimiters() {
  static const std::vector<Delimiter> table = {
      {"***", {InlineMark::bold(), InlineMark::italic()}},
      {"___", {InlineMark::bold(), InlineMark::italic()}},
      {"**", {InlineMark::bold()}},
      {"~~", {InlineMark::strike()}},
      {"++", {InlineMark::underline()}},
      {"*", {InlineMark::italic()}},
      {"_", {InlineMark::italic()}},
  };
  return table;
}

bool stops_address(std::string_view text, std::size_t p, std::size_t* len) {
  const unsigned char c = static_cast<unsigned char>(text[p]);
  *len = 1;
  if (c < 0x80) {
    switch (c) {
      case '"': case '(': case ')': case '<': case '>': case '[': case ']': return true;
      default: return platform::base::is_white_space(c);
    }
  }
  auto cp = platform::base::decode_utf8(text, p, len);
  return cp && platform::base::is_white_space(*cp);
}

std::vector<Token> scan_tokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t p = 0;
  while (p < text.size()) {
    std::string_view rest = text.substr(p);
    if (rest.starts_with("``")) {
      const std::size_t close = rest.find("``", 2);
      if (close != std::string_view::npos) {
        tokens.push_back({TokenKind::Code, std::string(rest.substr(2, close - 2)), {}, p, p + close + 2});
        p += close + 2;
        continue;
      }
    }
    if (rest.starts_with('`')) {
      const std::size_t close = rest.find('`', 1);
      if (close != std::string_view::npos && close > 1) {
        tokens.push_back({TokenKind::Code, std::string(rest.substr(1, close - 1)), {}, p, p + close + 1});
        p += close + 1;
        continue;
      }
    }
    if (rest.starts_with("![")) {
      const std::size_t mid = rest.find("](", 2);
      if (mid != std::string_view::npos) {
        const std::size_t close = rest.find(')', mid + 2);
        if (close != std::string_view::npos) {
          tokens.push_back({TokenKind::Literal, {}, {}, p, p + close + 1});
          p += close + 1;
          continue;
        }
      }
    }
    if (rest.starts_with('[')) {
      const std::size_t mid = rest.find("](", 1);
      if (mid != std::string_view::npos && mid > 1) {
        const std::size_t close = rest.find(')', mid + 2);
        if (close != std::string_view::npos && close > mid + 2) {
          tokens.push_back({TokenKind::Link, std::string(rest.substr(1, mid - 1)),
                            std::string(rest.substr(mid + 2, close - mid - 2)), p, p + close + 1});
          p += close + 1;
          continue;
        }
      }
    }
    std::size_t prefix = rest.starts_with("https://") ? 8 : rest.starts_with("http://") ? 7 : 0;
    if (prefix > 0) {
      std::size_t e = p + prefix;
      while (e < text.size()) {
        std::size_t len = 1;
        if (stops_address(text, e, &len)) break;
        e += len;
      }
      while (e > p + prefix && std::string_view("!,.:;?").find(text[e - 1]) != std::string_view::npos) --e;
      if (e > p + prefix) {
        std::string addr(text.substr(p, e - p));
        tokens.push_back({TokenKind::AutoLink, addr, addr, p, e});
        p = e;
        continue;
      }
    }
    std::size_t len = 1;
    platform::base::decode_utf8(text, p, &len);
    p += std::max<std::size_t>(len, 1);
  }
  return tokens;
}

std::vector<InlineEmphasisRun> pair_emphasis(std::string_view text, std::vector<bool>& protect) {
  std::vector<InlineEmphasisRun> runs;
  const std::size_t n = text.size();
  auto free_at = [&](std::size_t i, std::size_t len) {
    for (std::size_t k = i; k < i + len; ++k)
      if (protect[k]) return false;
    return true;
  };
  for (const Delimiter& d : delimiters()) {
    const std::size_t len = d.text.size();
    if (n < len) continue;
    const bool single = len == 1;
    const char ch = d.text[0];
    std::size_t i = 0;
    while (i + len <= n) {
      bool opener = platform::base::is_char_boundary(text, i) && free_at(i, len) && text.substr(i, len) == d.text;
      if (opener && single) {
        if ((i > 0 && text[i - 1] == ch) || (i + 1 < n && text[i + 1] == ch)) opener = false;
      }
      if (!opener) {
        ++i;
        continue;
      }
      std::optional<std::size_t> closer;
      for (std::size_t k = i + len; k + len <= n; ++k) {
        if (k <= i + len) continue;
        if (!platform::base::is_char_boundary(text, k) || !free_at(k, len) || text.substr(k, len) != d.text) continue;
        if (single && k + 1 < n && text[k + 1] == ch) continue;
        closer = k;
        break;
      }
      if (closer) {
        const std::size_t k = *closer;
        for (std::size_t b = 0; b < len; ++b) protect[i + b] = protect[k + b] = true;
        runs.push_back({d.marks, i, i + len, k, k + len});
        i = k + len;
      } else {
        i += len;
      }
    }
  }
  // Opening offsets are unique (paired delimiters are protected), so a plain sort is stable.
  std::sort(runs.begin(), runs.end(),
                   [](const InlineEmphasisRun& a, const InlineEmphasisRun& b) { return a.open < b.open; });
  return runs;
}

bool compute_recognized(std::string_view text, const std::vector<Token>& tokens,
                        const std::vector<InlineEmphasisRun>& runs) {
  if (runs.empty() &&
      std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == TokenKind::Literal; }))
    return false;
  std::vector<bool> covered(text.size(), false);
  for (const auto& r : runs) std::fill(covered.begin() + r.open, covered.begin() + r.close_end, true);
  for (const auto& t : tokens) std::fill(covered.begin() + t.start, covered.begin() + t.end, true);
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (covered[p]) continue;
    std::string_view rest = text.substr(p);
    if (rest.starts_with("***") || rest.starts_with("___") || rest.starts_with("**") || rest.starts_with("~~") ||
        rest.starts_with("++") || rest[0] == '*' || rest[0] == '_')
      return false;
  }
  return true;
}

void push_span(std::vector<InlineSpan>& out, std::string text, std::vector<InlineMark> marks) {
  out.push_back({std::move(text), std::move(marks)});
}

}  // namespace

std::vector<InlineMark> inline_marks_at(std::size_t offset, const std::vector<InlineEmphasisRun>& runs) {
  std::vector<InlineMark> out;
  for (const auto& r : runs) {
    if (offset < r.content_start || offset >= r.content_end) continue;
    for (const auto& m : r.marks)
      if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  }
  return out;
}

InlineMarkdownScan scan_inline_markdown(std::string_view text) {
  std::vector<Token> tokens = scan_tokens(text);
  std::vector<bool> protect(text.size(), false);
  for (const auto& t : tokens) std::fill(protect.begin() + t.start, protect.begin() + t.end, true);
  std::vector<InlineEmphasisRun> runs = pair_emphasis(text, protect);
  if (runs.empty() && tokens.empty()) return {{InlineSpan{std::string(text), {}}}, false};
  const bool recognized = compute_recognized(text, tokens, runs);

  std::vector<InlineSpan> out;
  std::size_t ti = 0;
  auto is_stop = [&](std::size_t p) {
    for (const auto& t : tokens)
      if (t.start == p) return true;
    for (const auto& r : runs)
      if (r.open == p || r.content_end == p) return true;
    return false;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (ti < tokens.size() && tokens[ti].start < pos) ++ti;
    if (ti < tokens.size() && tokens[ti].start == pos) {
      const Token& t = tokens[ti];
      switch (t.kind) {
        case TokenKind::Code: push_span(out, t.text, {InlineMark::code()}); break;
        case TokenKind::Link:
        case TokenKind::AutoLink: {
          auto marks = inline_marks_at(pos, runs);
          marks.push_back(InlineMark::link(t.address));
          push_span(out, t.text, std::move(marks));
          break;
        }
        case TokenKind::Literal:
          push_span(out, std::string(text.substr(t.start, t.end - t.start)), inline_marks_at(pos, runs));
          break;
      }
      pos = t.end;
      continue;
    }
    auto open = std::find_if(runs.begin(), runs.end(), [&](const InlineEmphasisRun& r) { return r.open == pos; });
    if (open != runs.end()) {
      pos = open->content_start;
      continue;
    }
    auto close =
        std::find_if(runs.begin(), runs.end(), [&](const InlineEmphasisRun& r) { return r.content_end == pos; });
    if (close != runs.end()) {
      pos = close->close_end;
      continue;
    }
    const auto marks = inline_marks_at(pos, runs);
    std::size_t end = pos;
    do {
      std::size_t len = 1;
      platform::base::decode_utf8(text, end, &len);
      end += std::max<std::size_t>(len, 1);
    } while (end < text.size() && !is_stop(end) && inline_marks_at(end, runs) == marks);
    push_span(out, std::string(text.substr(pos, end - pos)), marks);
    pos = end;
  }

  std::vector<InlineSpan> merged;
  for (auto& s : out) {
    if (s.text.empty()) continue;
    if (!merged.empty() && merged.back().marks == s.marks) {
      merged.back().text += s.text;
    } else {
      merged.push_back(std::move(s));
    }
  }
  // "If the walk emitted nothing at all": an emitted but empty span (an empty
  // code span) still counts, and merging may leave no span.
  if (out.empty()) merged.push_back({std::string(text), {}});
  return {std::move(merged), recognized};
}

std::optional<std::vector<InlineSpan>> scan_inline_markdown_if_recognized(std::string_view text) {
  auto scan = scan_inline_markdown(text);
  if (!scan.recognized) return std::nullopt;
  return std::move(scan.spans);
}

}  // namespace tovrel::core
