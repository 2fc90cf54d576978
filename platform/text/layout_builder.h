// platform/text/layout_builder.h — building a Layout from text, style runs
// and inline boxes.
//
//   LayoutContext context(fonts);                 // one per thread, reused
//   LayoutBuilder builder(context, "Hello, world");
//   PLATFORM_TRY(StyleIndex body, builder.add_style(TextStyle{.font_size = 16}));
//   PLATFORM_TRY_VOID(builder.push_run(0, 12, body));
//   PLATFORM_TRY(Layout layout, builder.build());
//   layout.break_lines(320.0f);
//   layout.align(Alignment::Start);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/text/layout.h"

namespace platform::text {

enum class LayoutError : std::uint8_t {
  TooManyStyles,        // more than 65,536 styles in one build
  UnknownStyle,         // a run names a style that was not added
  RunNotContiguous,     // a run does not start where the previous one ended
  RunOutOfRange,        // a run ends before it starts or after the text
  RunSplitsCharacter,   // a run boundary lies inside a UTF-8 character
  RunsIncomplete,       // the runs do not cover the whole text
  InlineBoxOutOfRange,  // an inline box stands after the end of the text
};

struct LayoutFailure {
  LayoutError kind;
  std::string detail;
};
// "too many styles: at most 65536 per layout", "unknown style: <n>",
// "run does not continue the previous one: <detail>", "run out of range: <detail>",
// "run boundary inside a character: <offset>", "runs do not cover the text: <detail>",
// "inline box out of range: <detail>".
std::string display(const LayoutFailure& failure);

class Shaper;
class ShapingCache;

// Per-thread state of the engine: the font collection, shaping buffers, ICU
// iterators and caches of resolved fonts. Not thread-safe; keep one per
// thread and reuse it across builds.
class LayoutContext {
 public:
  explicit LayoutContext(std::shared_ptr<FontCollection> fonts);
  ~LayoutContext();
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;

  const std::shared_ptr<FontCollection>& fonts() const { return fonts_; }

 private:
  friend class Shaper;
  friend class LayoutBuilder;
  std::shared_ptr<FontCollection> fonts_;
  std::unique_ptr<ShapingCache> caches_;
};

class LayoutBuilder {
 public:
  LayoutBuilder(LayoutContext& context, std::string text);

  // Registers a style; runs name styles by the index answered here.
  [[nodiscard]] base::Result<StyleIndex, LayoutFailure> add_style(TextStyle style);
  // Runs must be pushed in order, contiguous, and cover the text.
  [[nodiscard]] base::Status<LayoutFailure> push_run(std::size_t start, std::size_t end, StyleIndex style);
  [[nodiscard]] base::Status<LayoutFailure> push_inline_box(InlineBox box);

  // Analyses (bidi, scripts, breaks, graphemes), itemises, picks fonts with
  // fallback and shapes. The result has one unbroken line per hard break;
  // call break_lines/align for wrapping and alignment.
  [[nodiscard]] base::Result<Layout, LayoutFailure> build();

 private:
  struct RunSpec {
    std::size_t start;
    std::size_t end;
    StyleIndex style;
  };
  LayoutContext& context_;
  std::string text_;
  std::vector<TextStyle> styles_;
  std::vector<RunSpec> runs_;
  std::vector<InlineBox> boxes_;
};

}  // namespace platform::text
