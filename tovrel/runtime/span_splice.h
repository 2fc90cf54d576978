// tovrel/runtime/span_splice.h — editing rich text by byte range, in normal form.
//
// Every text surface keeps its rich text as runs of `InlineSpan`. These pure
// operations replace a byte range and leave the list normalised: no empty
// span, no two neighbours with equal marks, and an empty text is exactly one
// empty unmarked span. Typed text takes the marks found at the caret.
//
//   splice_rich_text({{"ab", Bold}, {"cd", {}}}, 2, 2, "x")   → (ab: Bold) (xcd: none)
//   splice_rich_text({{"ab", Bold}, {"cd", {}}, {"ef", Bold}}, 2, 4, "")  → (abef: Bold)
#pragma once

#include <cstdint>
#include <expected>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrel/core/block_payload.h"
#include "tovrel/core/inline_span.h"

namespace tovrel::runtime {

std::vector<core::InlineSpan> normalize_inline_spans(std::vector<core::InlineSpan> spans);
std::vector<core::InlineSpan> splice_rich_text(const std::vector<core::InlineSpan>& spans, std::uint64_t start,
                                               std::uint64_t end, std::string_view text);
// As splice_rich_text; with explicit marks and a non-empty text the range
// becomes one span carrying exactly those marks.
std::vector<core::InlineSpan> replace_text_in_spans(const std::vector<core::InlineSpan>& spans, std::uint64_t start,
                                                    std::uint64_t end, std::string_view text,
                                                    const std::optional<std::vector<core::InlineMark>>& marks);
// The payload after a text edit; `new_text` is the surface's whole text after it.
core::BlockPayload apply_text_edit_to_spans(const core::BlockPayload& payload, std::string new_text,
                                            std::uint64_t start, std::uint64_t end, std::string_view text);

// The boundary before `offset` in an ascending boundary list; an error when
// `offset` is not a listed boundary.
[[nodiscard]] std::expected<std::optional<std::uint64_t>, std::uint64_t> previous_grapheme_boundary(
    const std::vector<std::uint64_t>& boundaries, std::uint64_t offset);
// Widens [start, end) to whole clusters of a text of `len` bytes.
std::pair<std::uint64_t, std::uint64_t> snap_range_to_grapheme_boundaries(const std::vector<std::uint64_t>& boundaries,
                                                                          std::uint64_t len, std::uint64_t start,
                                                                          std::uint64_t end);

}  // namespace tovrel::runtime
