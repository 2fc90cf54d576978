#include "tovrel/core/inline_span.h"


#include <algorithm>
#include <memory>

#include "platform/base/unicode.h"

namespace tovrel::core {

std::string_view inline_mark_name(InlineMark::Kind kind) { return kInlineMarkNames[static_cast<int>(kind)]; }

std::string rich_text_plain_text(const std::vector<InlineSpan>& spans) {
  std::string out;
  out.reserve(rich_text_len(spans));
  for (const auto& s : spans) out += s.text;
  return out;
}

std::uint64_t rich_text_len(const std::vector<InlineSpan>& spans) {
  std::uint64_t n = 0;
  for (const auto& s : spans) n += s.text.size();
  return n;
}

bool rich_text_has_marks(const std::vector<InlineSpan>& spans) {
  return std::any_of(spans.begin(), spans.end(), [](const InlineSpan& s) { return !s.marks.empty(); });
}

namespace {

// Cuts [start, end) out of the spans in place: kept spans stay, spans that
// meet the range keep only their parts outside it. Returns the insertion index
// of the replacement and, when one span was cut on both sides, its tail, which
// belongs right after the replacement.
std::size_t cut_range(std::vector<InlineSpan>& spans, std::uint64_t start, std::uint64_t end,
                      std::optional<InlineSpan>& tail) {
  std::size_t write = 0;
  std::uint64_t offset = 0;  // in the input
  std::uint64_t kept = 0;    // text length of the result so far
  // The insertion index: spans are counted while the sum of the lengths
  // before them is below start.
  std::size_t index = 0;
  auto place = [&](std::size_t read) {
    if (write != read) spans[write] = std::move(spans[read]);
    if (kept < start) index = write + 1;
    kept += spans[write].text.size();
    ++write;
  };
  const std::size_t n = spans.size();
  // Spans that end by `start` (and begin before it) stay where they are and
  // move the insertion index past them: a plain walk over their lengths.
  std::size_t read = 0;
  while (read < n) {
    const std::uint64_t e = offset + spans[read].text.size();
    if (e > start || offset >= start) break;
    offset = e;
    ++read;
  }
  write = index = read;
  kept = offset;
  for (; read < n; ++read) {
    InlineSpan& span = spans[read];
    const std::uint64_t s = offset;
    const std::uint64_t e = s + span.text.size();
    offset = e;
    if (start > end || e <= start || s >= end) {
      // Past the range with nothing removed and the index known: the rest
      // of the list stays as it is.
      if (write == read && s >= end && kept >= start && start <= end) {
        write = n;
        break;
      }
      place(read);
      continue;
    }
    const bool keep_head = s < start;
    const bool keep_tail = end < e;
    if (keep_head && keep_tail) {
      tail = InlineSpan{span.text.substr(end - s), span.marks};
      span.text.resize(start - s);
    } else if (keep_head) {
      span.text.resize(start - s);
    } else if (keep_tail) {
      span.text.erase(0, end - s);
    } else {
      continue;  // wholly inside the range: dropped
    }
    place(read);
  }
  spans.resize(write);
  return index;
}

}  // namespace

std::vector<InlineSpan> RichText::splice(std::vector<InlineSpan>&& spans, std::uint64_t start, std::uint64_t end,
                                         std::vector<InlineSpan> replacement) {
  std::vector<InlineSpan> out = std::move(spans);
  std::optional<InlineSpan> tail;
  const std::size_t index = cut_range(out, start, end, tail);
  // A span cut on both sides ends right at the insertion point, so its tail
  // goes in with the replacement: one shift of the list instead of two.
  if (tail) replacement.push_back(std::move(*tail));
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(replacement.begin()),
             std::make_move_iterator(replacement.end()));
  return out;
}

std::vector<InlineSpan> RichText::merge_blocks(std::vector<InlineSpan> previous, std::vector<InlineSpan> current) {
  const std::uint64_t at = rich_text_len(previous);
  return splice(std::move(previous), at, at, std::move(current));
}

std::vector<InlineSpan> RichText::splice(const std::vector<InlineSpan>& spans, std::uint64_t start, std::uint64_t end,
                                         std::vector<InlineSpan> replacement) {
  return splice(std::vector<InlineSpan>(spans), start, end, std::move(replacement));
}

std::pair<std::uint64_t, std::uint64_t> grapheme_snap_range(std::string_view text, std::uint64_t start,
                                                            std::uint64_t end) {
  const auto r = platform::base::snap_range_to_graphemes(text, start, end);
  return {r.start, r.end};
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> find_inline_marker_pair(std::string_view text,
                                                                               std::uint64_t position,
                                                                               std::string_view marker) {
  const std::uint64_t m = marker.size();
  if (m == 0 || position < m || position > text.size()) return std::nullopt;
  const std::uint64_t c = position - m;
  if (text.substr(c, m) != marker) return std::nullopt;
  const std::size_t o = text.substr(0, c).rfind(marker);
  if (o == std::string_view::npos) return std::nullopt;
  const std::uint64_t content_start = o + m;
  if (content_start >= c) return std::nullopt;
  auto is_star = [&](std::uint64_t i) { return i < text.size() && text[i] == '*'; };
  if (marker == "**") {
    if ((o > 0 && is_star(o - 1)) || is_star(content_start)) return std::nullopt;
  } else if (marker.front() == '*') {
    if ((o > 0 && is_star(o - 1)) || is_star(content_start) || is_star(c - 1) || is_star(position)) return std::nullopt;
  }
  return std::make_pair(content_start, c);
}

}  // namespace tovrel::core
