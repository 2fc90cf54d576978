#include "tovrel/runtime/span_splice.h"

#include <algorithm>
#include <expected>

namespace tovrel::runtime {

using core::InlineMark;
using core::InlineSpan;

std::vector<InlineSpan> normalize_inline_spans(std::vector<InlineSpan> spans) {
  std::vector<InlineSpan> out;
  out.reserve(spans.size());
  for (auto& s : spans) {
    if (s.text.empty()) continue;
    if (!out.empty() && out.back().marks == s.marks) {
      out.back().text += s.text;
    } else {
      out.push_back(std::move(s));
    }
  }
  if (out.empty()) out.push_back(InlineSpan{});
  return out;
}

namespace {
std::vector<InlineMark> marks_at(const std::vector<InlineSpan>& spans, std::uint64_t start) {
  std::uint64_t o = 0;
  for (const auto& s : spans) {
    if (o <= start && start < o + s.text.size()) return s.marks;
    o += s.text.size();
  }
  if (start == o) {
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
      if (!it->text.empty()) return it->marks;
    }
  }
  return {};
}

std::vector<InlineSpan> rebuild(const std::vector<InlineSpan>& spans, std::uint64_t start, std::uint64_t end,
                                const InlineSpan& inserted) {
  std::vector<InlineSpan> out;
  out.reserve(spans.size() + 2);
  bool done = false;
  auto insert = [&] {
    if (!inserted.text.empty()) out.push_back(inserted);
    done = true;
  };
  std::uint64_t o = 0;
  for (const auto& s : spans) {
    const std::uint64_t n = s.text.size();
    if (o < end && start < o + n) {
      const std::uint64_t ls = std::min(n, start > o ? start - o : 0);
      const std::uint64_t le = std::min(n, end - o);
      if (ls > 0) out.push_back({s.text.substr(0, ls), s.marks});
      if (!done) insert();
      if (le < n) out.push_back({s.text.substr(le), s.marks});
      done = true;
    } else {
      if (o >= end && !done) insert();
      out.push_back(s);
    }
    o += n;
  }
  if (!done) insert();
  return normalize_inline_spans(std::move(out));
}
}  // namespace

std::vector<InlineSpan> splice_rich_text(const std::vector<InlineSpan>& spans, std::uint64_t start, std::uint64_t end,
                                         std::string_view text) {
  return rebuild(spans, start, end, InlineSpan{std::string(text), marks_at(spans, start)});
}

std::vector<InlineSpan> replace_text_in_spans(const std::vector<InlineSpan>& spans, std::uint64_t start,
                                              std::uint64_t end, std::string_view text,
                                              const std::optional<std::vector<InlineMark>>& marks) {
  if (!marks || text.empty()) return splice_rich_text(spans, start, end, text);
  return rebuild(spans, start, end, InlineSpan{std::string(text), *marks});
}

core::BlockPayload apply_text_edit_to_spans(const core::BlockPayload& payload, std::string new_text,
                                            std::uint64_t start, std::uint64_t end, std::string_view text) {
  if (const auto* r = payload.get_if<core::RichTextBody>()) {
    return core::BlockPayload::rich_text(splice_rich_text(r->spans, start, end, text));
  }
  if (const auto* c = payload.get_if<core::CodeBody>()) return core::CodeBody{c->language, std::move(new_text)};
  if (const auto* h = payload.get_if<core::HtmlBody>()) return core::HtmlBody{std::move(new_text), h->sanitized};
  return core::BlockPayload::rich_text({InlineSpan{std::move(new_text), {}}});
}

std::expected<std::optional<std::uint64_t>, std::uint64_t> previous_grapheme_boundary(
    const std::vector<std::uint64_t>& boundaries, std::uint64_t offset) {
  auto it = std::lower_bound(boundaries.begin(), boundaries.end(), offset);
  if (it == boundaries.end() || *it != offset) return std::unexpected(offset);
  if (it == boundaries.begin()) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(*(it - 1));
}

std::pair<std::uint64_t, std::uint64_t> snap_range_to_grapheme_boundaries(const std::vector<std::uint64_t>& b,
                                                                          std::uint64_t len, std::uint64_t start,
                                                                          std::uint64_t end) {
  auto floor_of = [&](std::uint64_t p) -> std::uint64_t {
    auto it = std::upper_bound(b.begin(), b.end(), p);
    return it == b.begin() ? 0 : *(it - 1);
  };
  if (start == end) {
    if (b.empty()) return {0, 0};
    const std::uint64_t p = floor_of(std::min(start, len));
    return {p, p};
  }
  if (b.empty()) return {0, len};
  const std::uint64_t s = floor_of(std::min(start, len));
  auto it = std::lower_bound(b.begin(), b.end(), std::min(end, len));
  const std::uint64_t e = it == b.end() ? len : *it;
  return {s, std::max(e, s)};
}

}  // namespace tovrel::runtime
