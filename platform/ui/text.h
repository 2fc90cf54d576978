// platform/ui/text.h — UI text laid out by Qt (labels, buttons, the demo).
//
// The editor's own paragraph engine is a separate layer; this one covers
// plain styled text: one font per block, wrapping at word boundaries, an
// optional ellipsis on a single line.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

enum class WhiteSpace : unsigned char { Normal, Nowrap };
enum class TextAlign : unsigned char { Left, Center, Right };

struct TextStyle {
  std::string font_family = "DejaVu Sans";
  float font_size = 14;
  int font_weight = 400;  // CSS weights 100..900
  bool italic = false;
  Hsla color = black();
  std::optional<float> line_height;  // px; default: the font's line spacing
  WhiteSpace white_space = WhiteSpace::Normal;
  bool ellipsis = false;  // with Nowrap: cut with "…" at the width
  TextAlign align = TextAlign::Left;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Immutable laid-out text.
class TextLayout {
 public:
  // `wrap_width` unset: one line per paragraph (max-content); 0: every word on
  // its own line (min-content).
  static std::shared_ptr<const TextLayout> layout(std::string_view text, const TextStyle& style,
                                                  std::optional<float> wrap_width);
  ~TextLayout();

  Size size() const;
  std::size_t line_count() const;
  const std::string& text() const;  // as shown (after an ellipsis cut)
  const TextStyle& style() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  explicit TextLayout(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Laid-out text kept across frames, keyed by text, style and wrap width, so
// a text measured during layout is not laid out again in prepaint and an
// unchanged text is not laid out again next frame. Layouts not used during a
// frame are dropped when the next one finishes.
class TextLayoutCache {
 public:
  TextLayoutCache();
  ~TextLayoutCache();
  TextLayoutCache(const TextLayoutCache&) = delete;
  TextLayoutCache& operator=(const TextLayoutCache&) = delete;

  std::shared_ptr<const TextLayout> layout(std::string_view text, const TextStyle& style,
                                           std::optional<float> wrap_width);
  void finish_frame();
  std::size_t size() const;
  // Layouts built (cache misses) since the cache was made (tests).
  std::size_t layouts_built() const { return built_; }

 private:
  struct Maps;
  std::unique_ptr<Maps> maps_;
  std::size_t built_ = 0;
};

}  // namespace platform::ui
