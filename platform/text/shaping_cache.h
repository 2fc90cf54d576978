// platform/text/shaping_cache.h — per-thread state of the layout engine:
// HarfBuzz buffer, ICU iterators, resolved family lists, font instances and
// parsed feature lists (internal; LayoutContext owns one).
#pragma once

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/font_collection.h"
#include "platform/text/layout.h"
#include "platform/text/paragraph_cache.h"
#include "platform/text/text_style.h"

namespace platform::text {

// One HarfBuzz cluster of a shaped item: where its text starts and its
// glyphs in the buffer.
struct ClusterGroup {
  std::uint32_t byte_start = 0;
  std::uint32_t glyph_start = 0;
  std::uint32_t glyph_end = 0;
};

// What a piece of text is shaped with.
struct ShapeKey {
  hb_font_t* font = nullptr;
  const std::vector<hb_feature_t>* features = nullptr;  // interned by ShapingCache::features
  hb_script_t script = HB_SCRIPT_COMMON;
  hb_direction_t direction = HB_DIRECTION_LTR;
  hb_language_t language = HB_LANGUAGE_INVALID;
  bool operator==(const ShapeKey&) const = default;
};

// Splits a settings list in style-sheet syntax ("'liga' 0, 'calt' 0") at
// commas, trimming spaces.
std::vector<std::string> split_settings(std::string_view text);
std::vector<hb_variation_t> parse_variations(std::string_view text);
std::vector<hb_feature_t> parse_features(std::string_view text);

// Bold and oblique made up for a face that lacks them: embolden when the
// style asks for weight 600 or more of a lighter static face, a 14° skew for
// italic on an upright face; variable faces get axis settings instead.
Synthesis synthesis_for(const FontFace& face, const TextStyle& style);

class ShapingCache {
 public:
  ShapingCache();
  ~ShapingCache();
  ShapingCache(const ShapingCache&) = delete;
  ShapingCache& operator=(const ShapingCache&) = delete;

  // Forgets what depends on which fonts exist (resolved family lists) when
  // fonts were added to the collection since the last call.
  void follow_fonts(std::uint64_t generation);
  const FontFace& face(FontCollection& fonts, FontId id);
  // Whether the face has a glyph for `c`, from a per-face bitmap for ASCII.
  bool has_glyph(FontCollection& fonts, FontId id, char32_t c);
  // The faces of a style's family list that exist (at least one: the default).
  const std::vector<FontId>& style_fonts(FontCollection& fonts, const TextStyle& style);
  // The face to draw `c` with: the style's families in order, else the
  // current item's face, else a fallback face that covers `c`.
  FontId choose_font(FontCollection& fonts, const TextStyle& style, const std::vector<FontId>& candidates,
                     char32_t c, char32_t next, std::optional<FontId> current);
  // The HarfBuzz font for a face with the style's variations and the
  // synthesis variations; fills the normalised coordinates.
  hb_font_t* instance(const FontFace& face, const TextStyle& style, const Synthesis& synthesis,
                      std::vector<std::int16_t>& coords);
  hb_script_t hb_script(UScriptCode script);
  hb_language_t language(const std::optional<std::string>& locale);
  const std::vector<hb_feature_t>& features(const std::string& text);

  // Whether the face's space glyph takes part in no GSUB/GPOS lookup the
  // script can reach, so its text can be shaped word by word (cached).
  bool space_is_independent(const FontFace& face, hb_script_t script);
  // Shapes text[start, end) word by word (spaces apart) through the word
  // cache; fills `infos`/`positions` like one HarfBuzz buffer of the range
  // (visual order, clusters as byte offsets in `text`).
  void shape_words(const ShapeKey& key, std::string_view text, std::uint32_t start, std::uint32_t end);
  // Shapes text[start, end) as one HarfBuzz buffer with the text around it
  // as context, through the same cache (the key holds the context HarfBuzz
  // reads and the paragraph start/end flags); fills `infos`/`positions`.
  void shape_item(const ShapeKey& key, std::string_view text, std::uint32_t start, std::uint32_t end);
  std::vector<hb_glyph_info_t> infos;
  std::vector<hb_glyph_position_t> positions;

  hb_buffer_t* buffer = nullptr;
  UBiDi* bidi = nullptr;
  UBreakIterator* line_breaker = nullptr;
  UBreakIterator* grapheme_breaker = nullptr;
  std::vector<ClusterGroup> groups;
  ParagraphCache paragraphs;

 private:
  struct WordGlyph {
    std::uint32_t glyph;
    std::uint32_t cluster;  // byte offset in the word
    std::int32_t x_advance;
    std::int32_t x_offset;
    std::int32_t y_offset;
  };
  struct WordKey {
    ShapeKey shape;
    std::string text;            // the piece with its context
    std::uint32_t before = 0;    // context bytes before the piece
    std::uint32_t after = 0;     // context bytes after it
    std::uint32_t flags = 0;     // hb_buffer_flags_t
    bool operator==(const WordKey&) const = default;
  };
  struct WordKeyHash {
    std::size_t operator()(const WordKey& key) const;
  };
  const std::vector<WordGlyph>& shape_word(const ShapeKey& key, std::string_view word);
  const std::vector<WordGlyph>& shape_piece(WordKey&& key);
  // Shapes text[offset, offset + length) in `buffer`, the rest as context.
  void run_harfbuzz(const ShapeKey& key, std::string_view text, std::uint32_t offset, std::uint32_t length,
                    std::uint32_t flags);
  void append_piece(const std::vector<WordGlyph>& glyphs, std::uint32_t offset);

  std::unordered_map<WordKey, std::vector<WordGlyph>, WordKeyHash> words_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> word_pieces_;
  std::unordered_map<std::uint64_t, bool> space_independent_;
  std::vector<const FontFace*> faces_;
  struct AsciiCoverage {
    bool known = false;
    std::uint64_t bits[2] = {0, 0};
  };
  std::vector<AsciiCoverage> ascii_coverage_;  // by font id
  std::unordered_map<std::string, std::vector<FontId>> style_fonts_;
  std::uint64_t font_generation_ = 0;
  struct FallbackKey {
    char32_t c = 0;
    float weight = 0;
    float width = 0;
    FontSlant slant = FontSlant::Normal;
    bool color = false;
    std::string language;
    bool operator==(const FallbackKey&) const = default;
  };
  struct FallbackKeyHash {
    std::size_t operator()(const FallbackKey& key) const;
  };
  std::unordered_map<FallbackKey, std::optional<FontId>, FallbackKeyHash> fallbacks_;
  std::map<std::pair<FontId, std::string>, hb_font_t*> instances_;
  std::unordered_map<std::string, std::vector<hb_feature_t>> features_;
  std::unordered_map<std::string, hb_language_t> languages_;
};

}  // namespace platform::text
