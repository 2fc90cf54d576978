// platform/text/layout_builder.cpp
#include "platform/text/layout_builder.h"

#include <algorithm>

#include "platform/base/format.h"
#include "platform/base/unicode.h"
#include "platform/text/shaper.h"
#include "platform/text/shaping_cache.h"

namespace platform::text {
std::string display(const LayoutFailure& failure) {
  switch (failure.kind) {
    case LayoutError::TooManyStyles:
      return fmt::format("too many styles: at most {} per layout", kMaxStylesPerBuild);
    case LayoutError::UnknownStyle:
      return fmt::format("unknown style: {}", failure.detail);
    case LayoutError::RunNotContiguous:
      return fmt::format("run does not continue the previous one: {}", failure.detail);
    case LayoutError::RunOutOfRange:
      return fmt::format("run out of range: {}", failure.detail);
    case LayoutError::RunSplitsCharacter:
      return fmt::format("run boundary inside a character: {}", failure.detail);
    case LayoutError::RunsIncomplete:
      return fmt::format("runs do not cover the text: {}", failure.detail);
    case LayoutError::InlineBoxOutOfRange:
      return fmt::format("inline box out of range: {}", failure.detail);
  }
  return "unknown layout error";
}

LayoutContext::LayoutContext(std::shared_ptr<FontCollection> fonts)
    : fonts_(std::move(fonts)), caches_(std::make_unique<ShapingCache>()) {}
LayoutContext::~LayoutContext() = default;

LayoutBuilder::LayoutBuilder(LayoutContext& context, std::string text)
    : context_(context), text_(std::move(text)) {}

base::Result<StyleIndex, LayoutFailure> LayoutBuilder::add_style(TextStyle style) {
  if (styles_.size() >= kMaxStylesPerBuild) {
    return std::unexpected(LayoutFailure{LayoutError::TooManyStyles, {}});
  }
  styles_.push_back(std::move(style));
  return static_cast<StyleIndex>(styles_.size() - 1);
}

base::Status<LayoutFailure> LayoutBuilder::push_run(std::size_t start, std::size_t end, StyleIndex style) {
  if (style >= styles_.size()) {
    return std::unexpected(LayoutFailure{LayoutError::UnknownStyle, fmt::format("{}", style)});
  }
  const std::size_t expected = runs_.empty() ? 0 : runs_.back().end;
  if (start != expected) {
    return std::unexpected(
        LayoutFailure{LayoutError::RunNotContiguous, fmt::format("starts at {}, expected {}", start, expected)});
  }
  if (end < start || end > text_.size()) {
    return std::unexpected(LayoutFailure{LayoutError::RunOutOfRange,
                                         fmt::format("[{}, {}) in a text of {} bytes", start, end, text_.size())});
  }
  if (!base::is_char_boundary(text_, end)) {
    return std::unexpected(LayoutFailure{LayoutError::RunSplitsCharacter, fmt::format("{}", end)});
  }
  if (end == start && !text_.empty()) return {};  // empty runs carry nothing
  runs_.push_back(RunSpec{start, end, style});
  return {};
}

base::Status<LayoutFailure> LayoutBuilder::push_inline_box(InlineBox box) {
  if (box.index > text_.size()) {
    return std::unexpected(LayoutFailure{
        LayoutError::InlineBoxOutOfRange, fmt::format("index {} in a text of {} bytes", box.index, text_.size())});
  }
  if (!base::is_char_boundary(text_, box.index)) {
    return std::unexpected(LayoutFailure{LayoutError::RunSplitsCharacter, fmt::format("{}", box.index)});
  }
  boxes_.push_back(box);
  return {};
}

base::Result<Layout, LayoutFailure> LayoutBuilder::build() {
  const std::size_t covered = runs_.empty() ? 0 : runs_.back().end;
  if (covered != text_.size()) {
    return std::unexpected(LayoutFailure{LayoutError::RunsIncomplete,
                                         fmt::format("covered {} of {} bytes", covered, text_.size())});
  }
  if (styles_.empty()) styles_.emplace_back();
  // Boxes in text order; boxes at the same index keep the order they were pushed in.
  std::stable_sort(boxes_.begin(), boxes_.end(),
                   [](const InlineBox& a, const InlineBox& b) { return a.index < b.index; });
  std::vector<StyleRunSpan> spans;
  spans.reserve(runs_.size());
  for (const RunSpec& r : runs_) {
    spans.push_back(StyleRunSpan{static_cast<std::uint32_t>(r.start), static_cast<std::uint32_t>(r.end), r.style});
  }
  if (spans.empty()) spans.push_back(StyleRunSpan{0, 0, 0});

  // The same paragraph shaped before on this thread with the same fonts.
  ParagraphCache& cache = context_.caches_->paragraphs;
  const ParagraphCache::Query query{text_, styles_, spans, boxes_, context_.fonts()->generation()};
  if (const Layout* shaped = cache.find(query)) return *shaped;

  Layout layout;
  layout.fonts_ = context_.fonts();
  layout.text_ = std::move(text_);
  layout.styles_ = std::move(styles_);
  layout.boxes_ = std::move(boxes_);
  Shaper::shape(context_, layout, spans);
  layout.break_lines(std::nullopt);
  cache.insert(ParagraphCache::Query{layout.text(), layout.styles(), spans, layout.inline_boxes(),
                                     query.font_generation},
               layout);
  return layout;
}

}  // namespace platform::text
