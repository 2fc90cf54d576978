#include "tovrel/runtime/text_offsets.h"

#include <algorithm>

#include "platform/base/debug_format.h"
#include "platform/base/unicode.h"

namespace tovrel::runtime {

namespace toe = text_offset_error;
using platform::base::DebugTuple;

void debug_fmt(std::string& out, const InternalTextOffset& o, bool pretty, int indent) {
  DebugTuple(out, "InternalTextOffset", pretty, indent).field(o.value).finish();
}

void debug_fmt(std::string& out, const PlatformUtf16Offset& o, bool pretty, int indent) {
  DebugTuple(out, "PlatformUtf16Offset", pretty, indent).field(o.value).finish();
}

namespace {
std::string_view name_of(const toe::InvalidInternalOffset&) { return "InvalidInternalOffset"; }
std::string_view name_of(const toe::InvalidUtf16Offset&) { return "InvalidUtf16Offset"; }
std::string_view name_of(const toe::InvalidInternalRange&) { return "InvalidInternalRange"; }
std::string_view name_of(const toe::NotGraphemeBoundary&) { return "NotGraphemeBoundary"; }

template <class E>
auto payload_of(const E& e) {
  return e.offset;
}
auto payload_of(const toe::InvalidInternalRange& e) { return platform::base::debug_range(e.start, e.end); }
}  // namespace

void debug_fmt(std::string& out, const TextOffsetError& e, bool pretty, int indent) {
  std::visit([&](const auto& v) { DebugTuple(out, name_of(v), pretty, indent).field(payload_of(v)).finish(); }, e);
}

std::string debug_string(const TextOffsetError& e, bool pretty) {
  std::string out;
  debug_fmt(out, e, pretty, 0);
  return out;
}

std::string display(const TextOffsetError& e) { return debug_string(e); }

TextOffsetTable TextOffsetTable::build(std::string_view text) {
  TextOffsetTable t;
  t.byte_len_ = text.size();
  t.chars_.push_back({0, 0});
  std::uint64_t utf16 = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t len = 0;
    const auto c = platform::base::decode_utf8(text, at, &len);
    at += len;
    utf16 += (c && *c > 0xFFFF) ? 2 : 1;  // an invalid subpart stands for one U+FFFD
    t.chars_.push_back({at, utf16});
  }
  // The segmenter reports 0 and the end itself; the guards keep the list
  // strictly ascending and ending at the length whatever it reports.
  t.graphemes_.push_back(0);
  for (const std::size_t b : platform::base::grapheme_boundaries(text))
    if (b != t.graphemes_.back()) t.graphemes_.push_back(b);
  if (t.graphemes_.back() != t.byte_len_) t.graphemes_.push_back(t.byte_len_);
  return t;
}

bool TextOffsetTable::is_grapheme_boundary(std::uint64_t offset) const {
  return std::binary_search(graphemes_.begin(), graphemes_.end(), offset);
}

std::pair<std::uint64_t, std::uint64_t> TextOffsetTable::snap_range(std::uint64_t start, std::uint64_t end) const {
  // The largest boundary at or below `at` (0 is always one).
  auto floor = [&](std::uint64_t at) { return *(std::upper_bound(graphemes_.begin(), graphemes_.end(), at) - 1); };
  // Clamping first is safe: the length is a boundary, so two offsets that
  // clamp to it snap there whether or not they started equal.
  start = std::min(start, byte_len_);
  end = std::min(end, byte_len_);
  const std::uint64_t s = floor(start);
  if (start == end) return {s, s};
  const auto up = std::lower_bound(graphemes_.begin(), graphemes_.end(), end);
  const std::uint64_t e = up == graphemes_.end() ? byte_len_ : *up;
  return {s, std::max(s, e)};
}

std::expected<std::optional<std::pair<std::uint64_t, std::uint64_t>>, TextOffsetError>
TextOffsetTable::previous_grapheme_range(InternalTextOffset offset) const {
  const auto it = std::lower_bound(graphemes_.begin(), graphemes_.end(), offset.value);
  if (it == graphemes_.end() || *it != offset.value) return std::unexpected(toe::NotGraphemeBoundary{offset});
  if (it == graphemes_.begin()) return std::nullopt;
  return std::make_pair(*(it - 1), offset.value);
}

std::expected<PlatformUtf16Offset, TextOffsetError> TextOffsetTable::to_utf16(InternalTextOffset offset) const {
  const auto it = std::lower_bound(chars_.begin(), chars_.end(), offset.value,
                                   [](const CharBoundary& c, std::uint64_t v) { return c.byte < v; });
  if (it == chars_.end() || it->byte != offset.value) return std::unexpected(toe::InvalidInternalOffset{offset});
  return PlatformUtf16Offset{it->utf16};
}

std::expected<InternalTextOffset, TextOffsetError> TextOffsetTable::to_internal(PlatformUtf16Offset offset) const {
  const auto it = std::lower_bound(chars_.begin(), chars_.end(), offset.value,
                                   [](const CharBoundary& c, std::uint64_t v) { return c.utf16 < v; });
  if (it == chars_.end() || it->utf16 != offset.value) return std::unexpected(toe::InvalidUtf16Offset{offset});
  return InternalTextOffset{it->byte};
}

std::expected<void, TextOffsetError> TextOffsetTable::check_grapheme_boundary(InternalTextOffset offset) const {
  if (offset.value > byte_len_) return std::unexpected(toe::InvalidInternalOffset{offset});
  if (!is_grapheme_boundary(offset.value)) return std::unexpected(toe::NotGraphemeBoundary{offset});
  return {};
}

std::expected<void, TextOffsetError> TextOffsetTable::check_range(InternalTextOffset start,
                                                                  InternalTextOffset end) const {
  if (start > end || end.value > byte_len_) return std::unexpected(toe::InvalidInternalRange{start, end});
  if (auto s = check_grapheme_boundary(start); !s) return s;
  return check_grapheme_boundary(end);
}

}  // namespace tovrel::runtime
