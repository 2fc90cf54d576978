// tovrel/core/inline_markdown.h — one line of inline Markdown to marked spans.
//
// Not CommonMark: code spans, links, bare web addresses, image syntax (kept
// literal) and emphasis runs by a fixed scanning order, no escapes.
//
//   scan_inline_markdown("a **b** c").spans     → "a " | "b" (Bold) | " c"
//   scan_inline_markdown("plain").recognized    → false
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tovrel/core/inline_span.h"

namespace tovrel::core {

struct InlineMarkdownScan {
  std::vector<InlineSpan> spans;
  bool recognized = false;
};

InlineMarkdownScan scan_inline_markdown(std::string_view text);
// The spans when Markdown was recognised, none otherwise.
std::optional<std::vector<InlineSpan>> scan_inline_markdown_if_recognized(std::string_view text);

struct InlineEmphasisRun {
  std::vector<InlineMark> marks;
  std::size_t open = 0, content_start = 0, content_end = 0, close_end = 0;
};
// The marks of every run whose content contains `offset`, without repeats.
std::vector<InlineMark> inline_marks_at(std::size_t offset, const std::vector<InlineEmphasisRun>& runs);

}  // namespace tovrel::core
