#include "tovrel/core/markdown_shortcuts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/unicode.h"
#include "platform/base/utf8.h"

namespace tovrel::core {
namespace {

struct CalloutMarker {
  std::string_view text;
  CalloutVariant variant;
};
constexpr CalloutMarker kCalloutMarkers[] = {
    {"[!NOTE]", CalloutVariant::Note},       {"[!TIP]", CalloutVariant::Tip},
    {"[!IMPORTANT]", CalloutVariant::Important}, {"[!WARNING]", CalloutVariant::Warning},
    {"[!CAUTION]", CalloutVariant::Caution},
};

struct BlockMarker {
  std::string marker;  // without its trailing space
  RichBlockKind kind;
};

// The fixed markers, longest first, so that a prefix search finds the marker
// a longer one would otherwise hide behind ("- " inside "- [ ] ").
const std::vector<BlockMarker>& fixed_markers() {
  static const std::vector<BlockMarker> table = [] {
    std::vector<BlockMarker> t;
    for (const auto& c : kCalloutMarkers) t.push_back({"> " + std::string(c.text), RichBlockKind::callout(c.variant)});
    t.push_back({"- [ ]", RichBlockKind::todo(false)});
    t.push_back({"- [x]", RichBlockKind::todo(true)});
    t.push_back({"- [X]", RichBlockKind::todo(true)});
    for (std::uint8_t level = 6; level >= 1; --level) {
      t.push_back({std::string(level, '#'), RichBlockKind::heading(level)});
    }
    t.push_back({"[ ]", RichBlockKind::todo(false)});
    t.push_back({"[x]", RichBlockKind::todo(true)});
    t.push_back({"[X]", RichBlockKind::todo(true)});
    for (const char* sep : {"---", "***", "___"}) t.push_back({sep, RichBlockKind(RichBlockKind::Variant::Separator)});
    for (const char* bullet : {"-", "*", "+"}) t.push_back({bullet, RichBlockKind(RichBlockKind::Variant::BulletedList)});
    t.push_back({">", RichBlockKind(RichBlockKind::Variant::Quote)});
    std::stable_sort(t.begin(), t.end(),
                     [](const BlockMarker& a, const BlockMarker& b) { return a.marker.size() > b.marker.size(); });
    return t;
  }();
  return table;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes of the ASCII digits at the start of `text`.
std::size_t leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_ascii_digit(text[n])) ++n;
  return n;
}

bool has_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const auto c = platform::base::decode_utf8(text, i, &len);
    if (c && platform::base::is_white_space(*c)) return true;
    i += len;
  }
  return false;
}

}  // namespace

std::optional<RichBlockKind> markdown_marker_kind(std::string_view marker) {
  for (const auto& m : fixed_markers()) {
    if (m.marker == marker) return m.kind;
  }
  const std::size_t digits = leading_digits(marker);
  if (digits > 0 && digits + 1 == marker.size() && marker.back() == '.') {
    return RichBlockKind(RichBlockKind::Variant::NumberedList);
  }
  return std::nullopt;
}

std::optional<std::size_t> markdown_block_marker_length(std::string_view candidate) {
  for (const auto& m : fixed_markers()) {
    const std::size_t len = m.marker.size() + 1;
    if (candidate.size() >= len && candidate.starts_with(m.marker) && candidate[m.marker.size()] == ' ') return len;
  }
  const std::size_t digits = leading_digits(candidate);
  if (digits > 0 && candidate.substr(digits).starts_with(". ")) return digits + 2;
  return std::nullopt;
}

std::optional<RichBlockKind> markdown_space_shortcut_kind(std::string_view text) {
  const std::string candidate = std::string(text) + ' ';
  const auto len = markdown_block_marker_length(candidate);
  if (!len || *len != candidate.size()) return std::nullopt;
  return markdown_marker_kind(text);
}

std::optional<CalloutVariant> parse_callout_marker(std::string_view text) {
  const std::string_view trimmed = platform::base::trim_white_space(text);
  for (const auto& c : kCalloutMarkers) {
    if (c.text == trimmed) return c.variant;
  }
  return std::nullopt;
}

std::optional<RichBlockKind> parse_code_fence_marker(std::string_view text) {
  constexpr std::string_view kBackticks = "```";
  constexpr std::string_view kMiddleDots = "\xC2\xB7\xC2\xB7\xC2\xB7";
  std::string_view rest;
  if (text.starts_with(kBackticks)) {
    rest = text.substr(kBackticks.size());
  } else if (text.starts_with(kMiddleDots)) {
    rest = text.substr(kMiddleDots.size());
  } else {
    return std::nullopt;
  }
  rest = platform::base::trim_white_space(rest);
  if (rest.empty()) return RichBlockKind::code(std::nullopt);
  if (has_white_space(rest)) return std::nullopt;
  std::string language(rest);
  for (char& c : language) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return RichBlockKind::code(std::move(language));
}

}  // namespace tovrel::core
