// platform/text/shaping_cache.cpp
#include "platform/text/shaping_cache.h"

#include <hb-ot.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/base/format.h"
#include "platform/base/utf8.h"

namespace platform::text {

std::vector<std::string> split_settings(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = text.substr(start, comma - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    start = comma + 1;
  }
  return out;
}

std::vector<hb_variation_t> parse_variations(std::string_view text) {
  std::vector<hb_variation_t> out;
  for (const std::string& item : split_settings(text)) {
    hb_variation_t v;
    if (hb_variation_from_string(item.c_str(), static_cast<int>(item.size()), &v)) out.push_back(v);
  }
  return out;
}

std::vector<hb_feature_t> parse_features(std::string_view text) {
  std::vector<hb_feature_t> out;
  for (const std::string& item : split_settings(text)) {
    hb_feature_t f;
    if (hb_feature_from_string(item.c_str(), static_cast<int>(item.size()), &f)) out.push_back(f);
  }
  return out;
}

Synthesis synthesis_for(const FontFace& face, const TextStyle& style) {
  Synthesis s;
  bool has_wght = false;
  bool has_wdth = false;
  if (face.variable) {
    hb_ot_var_axis_info_t info;
    has_wght = hb_ot_var_find_axis_info(face.hb_face, HB_TAG('w', 'g', 'h', 't'), &info);
    has_wdth = hb_ot_var_find_axis_info(face.hb_face, HB_TAG('w', 'd', 't', 'h'), &info);
  }
  if (has_wght) {
    s.variations.push_back({HB_TAG('w', 'g', 'h', 't'), style.font_weight});
  } else if (style.font_weight >= 600.0f && face.weight < 600.0f) {
    s.embolden = true;
  }
  if (has_wdth && style.font_width != 1.0f) {
    s.variations.push_back({HB_TAG('w', 'd', 't', 'h'), style.font_width * 100.0f});
  }
  if (style.font_slant == FontSlant::Italic && face.slant == FontSlant::Normal) s.skew = 14.0f;
  return s;
}

ShapingCache::ShapingCache() {
  buffer = hb_buffer_create();
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  bidi = ubidi_open();
  UErrorCode err = U_ZERO_ERROR;
  line_breaker = ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
  err = U_ZERO_ERROR;
  grapheme_breaker = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
}

ShapingCache::~ShapingCache() {
  for (auto& [key, font] : instances_) hb_font_destroy(font);
  hb_buffer_destroy(buffer);
  ubidi_close(bidi);
  ubrk_close(line_breaker);
  ubrk_close(grapheme_breaker);
}

void ShapingCache::follow_fonts(std::uint64_t generation) {
  if (generation == font_generation_) return;
  font_generation_ = generation;
  style_fonts_.clear();
  fallbacks_.clear();
}

const FontFace& ShapingCache::face(FontCollection& fonts, FontId id) {
  if (id >= faces_.size()) faces_.resize(id + 1, nullptr);
  if (faces_[id] == nullptr) faces_[id] = &fonts.face(id);
  return *faces_[id];
}

bool ShapingCache::has_glyph(FontCollection& fonts, FontId id, char32_t c) {
  if (c >= 0x80) return face(fonts, id).has_glyph(c);
  if (id >= ascii_coverage_.size()) ascii_coverage_.resize(id + 1);
  AsciiCoverage& coverage = ascii_coverage_[id];
  if (!coverage.known) {
    const FontFace& f = face(fonts, id);
    for (char32_t a = 0; a < 0x80; ++a) {
      if (f.has_glyph(a)) coverage.bits[a >> 6] |= std::uint64_t{1} << (a & 63);
    }
    coverage.known = true;
  }
  return (coverage.bits[c >> 6] >> (c & 63)) & 1;
}

const std::vector<FontId>& ShapingCache::style_fonts(FontCollection& fonts, const TextStyle& style) {
  std::string key = fmt::format("{}|{}|{}|{}", style.font_family, style.font_weight, style.font_width,
                                static_cast<int>(style.font_slant));
  auto it = style_fonts_.find(key);
  if (it != style_fonts_.end()) return it->second;
  FontProperties props{style.font_weight, style.font_width, style.font_slant};
  std::vector<FontId> ids;
  for (const std::string& family : parse_family_list(style.font_family)) {
    if (auto id = fonts.match_family(family, props)) {
      if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
  }
  if (ids.empty()) ids.push_back(fonts.resolve("", props));
  return style_fonts_.emplace(std::move(key), std::move(ids)).first->second;
}

FontId ShapingCache::choose_font(FontCollection& fonts, const TextStyle& style,
                                 const std::vector<FontId>& candidates, char32_t c, char32_t next,
                                 std::optional<FontId> current) {
  const bool color = [&] {
    if (next == 0xFE0F) return true;
    if (next == 0xFE0E || c < 0x80) return false;
    return static_cast<bool>(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION));
  }();
  for (FontId id : candidates) {
    if ((!color || face(fonts, id).color) && has_glyph(fonts, id, c)) return id;
  }
  if (current) {
    if ((!color || face(fonts, *current).color) && has_glyph(fonts, *current, c)) return *current;
  }
  FontProperties props{style.font_weight, style.font_width, style.font_slant};
  // The collection's answer, kept here too so repeated characters skip its
  // lock and key formatting (forgotten with the family lists when fonts are added).
  FallbackKey key{c, style.font_weight, style.font_width, style.font_slant, color, style.locale.value_or("")};
  auto [it, inserted] = fallbacks_.try_emplace(std::move(key));
  if (inserted) it->second = fonts.fallback_for(c, props, color, it->first.language);
  if (it->second) return *it->second;
  if (color) {
    for (FontId id : candidates) {
      if (face(fonts, id).has_glyph(c)) return id;
    }
  }
  return candidates.front();
}

hb_font_t* ShapingCache::instance(const FontFace& face, const TextStyle& style, const Synthesis& synthesis,
                                  std::vector<std::int16_t>& coords) {
  coords.clear();
  if (!face.variable || (style.font_variations.empty() && synthesis.variations.empty())) return face.hb_font;
  std::vector<hb_variation_t> variations;
  for (const FontVariationSetting& v : synthesis.variations) variations.push_back({v.tag, v.value});
  for (const hb_variation_t& v : parse_variations(style.font_variations)) {
    bool replaced = false;
    for (hb_variation_t& existing : variations) {
      if (existing.tag == v.tag) {
        existing.value = v.value;
        replaced = true;
      }
    }
    if (!replaced) variations.push_back(v);
  }
  std::string key;
  for (const hb_variation_t& v : variations) key += fmt::format("{}={};", v.tag, v.value);
  auto [it, inserted] = instances_.try_emplace({face.id, key}, nullptr);
  if (inserted) {
    hb_font_t* font = hb_font_create_sub_font(face.hb_font);
    hb_font_set_variations(font, variations.data(), static_cast<unsigned>(variations.size()));
    hb_font_make_immutable(font);
    it->second = font;
  }
  unsigned length = 0;
  const int* normalized = hb_font_get_var_coords_normalized(it->second, &length);
  for (unsigned i = 0; i < length; ++i) coords.push_back(static_cast<std::int16_t>(normalized[i]));
  return it->second;
}

bool ShapingCache::space_is_independent(const FontFace& face, hb_script_t script) {
  const std::uint64_t key = (static_cast<std::uint64_t>(face.id) << 32) | script;
  auto it = space_independent_.find(key);
  if (it != space_independent_.end()) return it->second;
  hb_codepoint_t space = 0;
  // Colour bitmap faces make whole emoji sequences into one glyph; keep them whole.
  bool independent = !face.color && hb_font_get_nominal_glyph(face.hb_font, ' ', &space);
  // The lookups this script can reach (its own tags and the default script).
  hb_tag_t tags[HB_OT_MAX_TAGS_PER_SCRIPT + 2] = {};
  unsigned count = HB_OT_MAX_TAGS_PER_SCRIPT;
  hb_ot_tags_from_script_and_language(script, HB_LANGUAGE_INVALID, &count, tags, nullptr, nullptr);
  tags[count++] = HB_OT_TAG_DEFAULT_SCRIPT;
  tags[count] = HB_TAG_NONE;
  hb_set_t* lookups = hb_set_create();
  hb_set_t* before = hb_set_create();
  hb_set_t* input = hb_set_create();
  hb_set_t* after = hb_set_create();
  hb_set_t* output = hb_set_create();
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    if (!independent) break;
    hb_set_clear(lookups);
    hb_ot_layout_collect_lookups(face.hb_face, table, tags, nullptr, nullptr, lookups);
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; independent && hb_set_next(lookups, &lookup);) {
      hb_set_clear(before);
      hb_set_clear(input);
      hb_set_clear(after);
      hb_set_clear(output);
      hb_ot_layout_lookup_collect_glyphs(face.hb_face, table, lookup, before, input, after, output);
      independent = !hb_set_has(before, space) && !hb_set_has(input, space) && !hb_set_has(after, space);
    }
  }
  for (hb_set_t* set : {lookups, before, input, after, output}) hb_set_destroy(set);
  space_independent_.emplace(key, independent);
  return independent;
}

std::size_t ShapingCache::WordKeyHash::operator()(const WordKey& key) const {
  std::size_t h = std::hash<std::string>{}(key.text);
  h ^= (static_cast<std::size_t>(key.before) << 40) ^ (static_cast<std::size_t>(key.after) << 20) ^ key.flags;
  auto mix = [&h](std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(reinterpret_cast<std::uintptr_t>(key.shape.font));
  mix(reinterpret_cast<std::uintptr_t>(key.shape.features));
  mix(static_cast<std::uint64_t>(key.shape.script) << 8 | static_cast<std::uint64_t>(key.shape.direction));
  mix(reinterpret_cast<std::uintptr_t>(key.shape.language));
  return h;
}

const std::vector<ShapingCache::WordGlyph>& ShapingCache::shape_word(const ShapeKey& key, std::string_view word) {
  return shape_piece(WordKey{key, std::string(word), 0, 0, HB_BUFFER_FLAG_DEFAULT});
}

void ShapingCache::run_harfbuzz(const ShapeKey& key, std::string_view text, std::uint32_t offset,
                                std::uint32_t length, std::uint32_t flags) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), offset, static_cast<int>(length));
  hb_buffer_set_direction(buffer, key.direction);
  hb_buffer_set_script(buffer, key.script);
  hb_buffer_set_language(buffer, key.language);
  hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
  hb_shape(key.font, buffer, key.features->data(), static_cast<unsigned>(key.features->size()));
}

const std::vector<ShapingCache::WordGlyph>& ShapingCache::shape_piece(WordKey&& word_key) {
  // Bounded: a cache that grows past its size starts over.
  constexpr std::size_t kMaxWords = 32768;
  if (auto it = words_.find(word_key); it != words_.end()) return it->second;
  if (words_.size() >= kMaxWords) words_.clear();
  const auto length =
      static_cast<std::uint32_t>(word_key.text.size()) - word_key.before - word_key.after;
  run_harfbuzz(word_key.shape, word_key.text, word_key.before, length, word_key.flags);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<WordGlyph> glyphs(count);
  for (unsigned i = 0; i < count; ++i) {
    glyphs[i] = WordGlyph{info[i].codepoint, info[i].cluster - word_key.before, pos[i].x_advance, pos[i].x_offset,
                          pos[i].y_offset};
  }
  return words_.emplace(std::move(word_key), std::move(glyphs)).first->second;
}

void ShapingCache::append_piece(const std::vector<WordGlyph>& glyphs, std::uint32_t offset) {
  for (const WordGlyph& g : glyphs) {
    hb_glyph_info_t info{};
    info.codepoint = g.glyph;
    info.cluster = offset + g.cluster;
    hb_glyph_position_t position{};
    position.x_advance = g.x_advance;
    position.x_offset = g.x_offset;
    position.y_offset = g.y_offset;
    infos.push_back(info);
    positions.push_back(position);
  }
}

std::size_t ShapingCache::FallbackKeyHash::operator()(const FallbackKey& key) const {
  std::size_t h = std::hash<std::string>{}(key.language);
  h ^= (static_cast<std::size_t>(key.c) << 8 | static_cast<std::size_t>(key.slant) << 1 | key.color) +
       0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= (static_cast<std::size_t>(std::bit_cast<std::uint32_t>(key.weight)) << 32 |
        std::bit_cast<std::uint32_t>(key.width)) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

void ShapingCache::shape_words(const ShapeKey& key, std::string_view text, std::uint32_t start, std::uint32_t end) {
  infos.clear();
  positions.clear();
  infos.reserve(end - start);
  positions.reserve(end - start);
  // Words and single spaces, in logical order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& pieces = word_pieces_;
  pieces.clear();
  std::uint32_t word_start = start;
  for (std::uint32_t i = start; i < end; ++i) {
    if (text[i] != ' ') continue;
    if (i > word_start) pieces.emplace_back(word_start, i);
    pieces.emplace_back(i, i + 1);
    word_start = i + 1;
  }
  if (end > word_start) pieces.emplace_back(word_start, end);
  auto append = [&](std::pair<std::uint32_t, std::uint32_t> piece) {
    append_piece(shape_word(key, text.substr(piece.first, piece.second - piece.first)), piece.first);
  };
  // HarfBuzz gives right-to-left text in visual order: the last word first.
  if (key.direction == HB_DIRECTION_RTL) {
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) append(*it);
  } else {
    for (const auto& piece : pieces) append(piece);
  }
}

void ShapingCache::shape_item(const ShapeKey& key, std::string_view text, std::uint32_t start, std::uint32_t end) {
  infos.clear();
  positions.clear();
  infos.reserve(end - start);
  positions.reserve(end - start);
  // HarfBuzz reads at most five code points of context on each side (of at
  // most four bytes each); keep a little more, cut on character starts.
  constexpr std::uint32_t kContextBytes = 24;
  const auto n = static_cast<std::uint32_t>(text.size());
  std::uint32_t from = start > kContextBytes ? start - kContextBytes : 0;
  while (from > 0 && platform::base::is_utf8_continuation(static_cast<unsigned char>(text[from]))) --from;
  std::uint32_t to = n - end > kContextBytes ? end + kContextBytes : n;
  while (to < n && platform::base::is_utf8_continuation(static_cast<unsigned char>(text[to]))) ++to;
  unsigned flags = HB_BUFFER_FLAG_DEFAULT;
  if (start == 0) flags |= HB_BUFFER_FLAG_BOT;
  if (end == n) flags |= HB_BUFFER_FLAG_EOT;
  // Long items are seldom seen twice: shape them without keeping them.
  constexpr std::uint32_t kMaxCachedItem = 256;
  if (end - start > kMaxCachedItem) {
    run_harfbuzz(key, text, start, end - start, flags);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    infos.assign(info, info + count);
    positions.assign(pos, pos + count);
    return;
  }
  append_piece(shape_piece(WordKey{key, std::string(text.substr(from, to - from)), start - from, to - end, flags}),
               start);
}

hb_script_t ShapingCache::hb_script(UScriptCode script) {
  const char* name = uscript_getShortName(script);
  return name == nullptr ? HB_SCRIPT_COMMON : hb_script_from_string(name, -1);
}

hb_language_t ShapingCache::language(const std::optional<std::string>& locale) {
  // No locale: HarfBuzz's language-neutral behaviour, never the process's
  // locale, so results do not depend on the machine.
  if (!locale || locale->empty()) return HB_LANGUAGE_INVALID;
  auto it = languages_.find(*locale);
  if (it != languages_.end()) return it->second;
  hb_language_t language = hb_language_from_string(locale->c_str(), static_cast<int>(locale->size()));
  languages_.emplace(*locale, language);
  return language;
}

const std::vector<hb_feature_t>& ShapingCache::features(const std::string& text) {
  auto it = features_.find(text);
  if (it != features_.end()) return it->second;
  return features_.emplace(text, parse_features(text)).first->second;
}

}  // namespace platform::text
