// tovrel/runtime/edit_surface.h — which text a text edit applies to, and span
// editing by byte range.
//
// A text edit (typing, paste) lands on one surface: the focused block's own
// text, the edited table cell, or an auxiliary surface of the focused block
// (an image caption, a collection title). The runtime resolves the surface and
// the byte range first, then the surface's current spans, and commits the new
// spans as one transaction.
//
//   auto edit = rt.resolve_platform_edit_surface(std::nullopt);   // surface + range, or none
//   auto target = rt.resolve_text_target(edit->surface);           // owner, spans, rich?
//   auto next = replace_range_with_spans(target->spans, {edit->start, edit->end}, pasted);
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrel/core/inline_span.h"
#include "tovrel/core/surface_id.h"
#include "tovrel/runtime/payload_install.h"
#include "tovrel/runtime/runtime_state.h"

namespace tovrel::runtime {

// The surface a text edit applies to and the byte range inside its text
// (start ≤ end, on character boundaries).
struct PlatformEditSurface {
  core::SurfaceId surface;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const PlatformEditSurface&, const PlatformEditSurface&) = default;
};

// A surface's current text: the block that owns it, its spans (a code or HTML
// block's text is one unmarked span), whether it carries rich text, and the
// live text model of a block's own text (borrowed from the runtime; valid until
// the runtime changes).
struct TextTarget {
  BlockId owner = 0;
  std::vector<core::InlineSpan> spans;
  bool rich = false;
  const TextModel* model = nullptr;
};

// An image caption or a collection title: a surface of the focused block
// other than its own text.
inline bool is_auxiliary_surface(const core::SurfaceId& s) {
  return s.kind == core::SurfaceId::Kind::ImageCaption || s.kind == core::SurfaceId::Kind::CollectionTitle;
}

// The spans covering [start, end) of the concatenated text (an absent start
// means 0), clipped, marks kept, normalised; an empty result is one empty span.
std::vector<core::InlineSpan> spans_in_range(const std::vector<core::InlineSpan>& spans,
                                             std::optional<std::uint64_t> start, std::uint64_t end);

// `range` replaced by `replacement`: boundary spans are split and keep their
// marks, neighbours with equal marks merge. Offsets must be character boundaries.
std::vector<core::InlineSpan> replace_range_with_spans(const std::vector<core::InlineSpan>& spans,
                                                       std::pair<std::uint64_t, std::uint64_t> range,
                                                       std::vector<core::InlineSpan> replacement);

// Collapses the session's caret range at `offset`: the selection generation
// moves on (saturating) unless the range already was that caret going forward.
void collapse_caret_range(EditingSession& session, std::uint64_t offset);

// Input traces: "[tovrel][input][runtime][<tag>] <text>" on standard error and
// in the diagnostics file while TOVREL_TRACE_INPUT is "1", "true", "TRUE",
// "yes" or "YES". Callers test the switch first, so a switched-off trace
// formats nothing.
bool input_trace_on();
void trace_input_runtime(std::string_view tag, std::string_view text);

}  // namespace tovrel::runtime
