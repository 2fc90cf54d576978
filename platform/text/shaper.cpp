// platform/text/shaper.cpp — analysis (bidi, graphemes, line breaks),
// itemisation (style, level, script, font coverage) and shaping.
#include "platform/text/shaper.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "platform/text/shaping_cache.h"

namespace platform::text {
namespace {

constexpr char32_t kObjectReplacement = 0xFFFC;

bool is_newline(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85; }

bool is_breaking_whitespace(char32_t c) {
  if (c == ' ' || c == '\t') return true;
  if (c < 0x80 || c == 0xA0 || c == 0x2007 || c == 0x202F) return false;
  return u_isUWhiteSpace(static_cast<UChar32>(c)) && !is_newline(c);
}

bool is_control(char32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  if (c < 0x80) return false;
  return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
}

// Characters that belong to the cluster of the character before them and so
// keep its font: combining marks, joiners, variation selectors, tags.
bool joins_previous(char32_t c) {
  if (c < 0x300) return false;
  if (c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0020 && c <= 0xE007F) ||
      (c >= 0xE0100 && c <= 0xE01EF) || c == 0x20E3) {
    return true;
  }
  UScriptCode script;
  UErrorCode err = U_ZERO_ERROR;
  script = uscript_getScript(static_cast<UChar32>(c), &err);
  return script == USCRIPT_INHERITED;
}

UScriptCode script_of(char32_t c) {
  if (c < 0x80) {
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? USCRIPT_LATIN : USCRIPT_COMMON;
  }
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &err);
  return U_FAILURE(err) ? USCRIPT_COMMON : script;
}

bool is_real_script(UScriptCode s) { return s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN; }

char32_t decode_at(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  UChar32 c = 0;
  std::int32_t i = static_cast<std::int32_t>(offset);
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

struct Item {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  StyleIndex style = 0;
  FontId font = 0;
  std::uint8_t level = 0;
  UScriptCode script = USCRIPT_COMMON;
};

// Per-byte analysis of the paragraph.
struct Analysis {
  std::vector<std::uint8_t> levels;           // bidi level of each byte
  std::vector<std::uint8_t> grapheme_start;   // 1 where a grapheme cluster starts (size n + 1)
  std::vector<std::uint8_t> break_kind;       // BoundaryKind before each byte (size n + 1)
};

bool needs_bidi(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t n = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(p, i, n, c);
    if (c < 0) continue;
    switch (u_charDirection(c)) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
        return true;
      default:
        break;
    }
  }
  return false;
}

void analyse_bidi(ShapingCache& cache, Layout& layout, std::span<const InlineBox> boxes,
                  std::vector<std::uint8_t>& levels, std::vector<std::uint8_t>& box_levels,
                  std::vector<std::pair<std::uint32_t, std::uint8_t>>& paragraphs) {
  const std::string_view text = layout.text();
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t n = static_cast<std::int32_t>(text.size());
  // UTF-16 copy with U+FFFC where each inline box stands.
  std::u16string u16;
  std::vector<std::uint32_t> u16_byte;  // byte offset of each UTF-16 unit
  std::vector<std::int32_t> box_u16(boxes.size());
  u16.reserve(text.size() + boxes.size());
  u16_byte.reserve(text.size() + boxes.size() + 1);
  std::size_t box = 0;
  for (std::int32_t i = 0; i <= n;) {
    while (box < boxes.size() && boxes[box].index == static_cast<std::size_t>(i)) {
      box_u16[box++] = static_cast<std::int32_t>(u16.size());
      u16.push_back(static_cast<char16_t>(kObjectReplacement));
      u16_byte.push_back(static_cast<std::uint32_t>(i));
    }
    if (i == n) break;
    std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(p, i, n, c);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      u16.push_back(static_cast<char16_t>(U16_LEAD(c)));
      u16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
      u16_byte.push_back(static_cast<std::uint32_t>(start));
      u16_byte.push_back(static_cast<std::uint32_t>(start));
    } else {
      u16.push_back(static_cast<char16_t>(c));
      u16_byte.push_back(static_cast<std::uint32_t>(start));
    }
  }
  u16_byte.push_back(static_cast<std::uint32_t>(n));
  UErrorCode err = U_ZERO_ERROR;
  ubidi_setPara(cache.bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()),
                UBIDI_DEFAULT_LTR, nullptr, &err);
  if (U_FAILURE(err)) return;
  const UBiDiLevel* lv = ubidi_getLevels(cache.bidi, &err);
  if (U_FAILURE(err) || lv == nullptr) return;
  for (std::size_t i = 0; i < u16.size(); ++i) {
    std::uint32_t from = u16_byte[i];
    std::uint32_t to = u16_byte[i + 1];
    for (std::uint32_t b = from; b < to; ++b) levels[b] = lv[i];
  }
  for (std::size_t b = 0; b < boxes.size(); ++b) box_levels[b] = lv[box_u16[b]];
  std::int32_t count = ubidi_countParagraphs(cache.bidi);
  paragraphs.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t start = 0, limit = 0;
    UBiDiLevel level = 0;
    ubidi_getParagraphByIndex(cache.bidi, i, &start, &limit, &level, &err);
    paragraphs.emplace_back(u16_byte[static_cast<std::size_t>(limit)], level);
  }
}

void analyse_breaks(ShapingCache& cache, std::string_view text, Analysis& a) {
  const std::size_t n = text.size();
  a.grapheme_start.assign(n + 1, 0);
  a.break_kind.assign(n + 1, 0);
  bool simple = true;
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\r') {
      simple = false;
      break;
    }
  }
  UErrorCode err = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(n), &err);
  if (simple) {
    std::fill(a.grapheme_start.begin(), a.grapheme_start.end(), 1);
  } else {
    ubrk_setUText(cache.grapheme_breaker, ut, &err);
    for (std::int32_t b = ubrk_first(cache.grapheme_breaker); b != UBRK_DONE; b = ubrk_next(cache.grapheme_breaker)) {
      a.grapheme_start[static_cast<std::size_t>(b)] = 1;
    }
  }
  ubrk_setUText(cache.line_breaker, ut, &err);
  for (std::int32_t b = ubrk_following(cache.line_breaker, 0); b != UBRK_DONE;
       b = ubrk_next(cache.line_breaker)) {
    std::int32_t status = ubrk_getRuleStatus(cache.line_breaker);
    bool hard = status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT;
    a.break_kind[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(hard ? BoundaryKind::Mandatory : BoundaryKind::Line);
  }
  utext_close(ut);
}

}  // namespace

void Shaper::shape(LayoutContext& context, Layout& layout, std::span<const StyleRunSpan> style_runs) {
  ShapingCache& cache = *context.caches_;
  FontCollection& fonts = *context.fonts_;
  cache.follow_fonts(fonts.generation());
  const std::string_view text = layout.text_;
  const std::uint32_t n = static_cast<std::uint32_t>(text.size());

  // ---- analysis
  Analysis a;
  a.levels.assign(n, 0);
  layout.box_levels_.assign(layout.boxes_.size(), 0);
  std::vector<std::pair<std::uint32_t, std::uint8_t>> paragraphs{{n, 0}};
  if (needs_bidi(text)) {
    analyse_bidi(cache, layout, layout.boxes_, a.levels, layout.box_levels_, paragraphs);
  }
  layout.paragraph_levels_.clear();
  for (auto [end, level] : paragraphs) layout.paragraph_levels_.push_back({end, level});
  analyse_breaks(cache, text, a);

  // Metrics for lines without runs (an empty text, the line after a final newline).
  {
    const TextStyle& style0 = layout.styles_.front();
    const auto& fonts0 = cache.style_fonts(fonts, style0);
    layout.empty_metrics_ = cache.face(fonts, fonts0.front()).metrics.scaled(style0.font_size);
    layout.empty_style_ = 0;
  }

  // ---- itemisation
  std::vector<Item> items;
  std::vector<const std::vector<FontId>*> style_candidates(layout.styles_.size(), nullptr);
  std::size_t run_i = 0;
  std::size_t box_i = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::uint32_t i = 0; i < n;) {
    while (run_i + 1 < style_runs.size() && style_runs[run_i].end <= i) ++run_i;
    const StyleIndex style_index = style_runs[run_i].style;
    const TextStyle& style = layout.styles_[style_index];
    std::int32_t next = static_cast<std::int32_t>(i);
    UChar32 uc = 0;
    U8_NEXT(bytes, next, static_cast<std::int32_t>(n), uc);
    const char32_t c = uc < 0 ? 0xFFFD : static_cast<char32_t>(uc);
    const std::uint8_t level = a.levels[i];
    UScriptCode script = script_of(c);
    bool box_here = false;
    while (box_i < layout.boxes_.size() && layout.boxes_[box_i].index <= i) {
      box_here = layout.boxes_[box_i].index == i;
      ++box_i;
    }
    Item* current = items.empty() ? nullptr : &items.back();
    const bool same_context = current != nullptr && !box_here && current->style == style_index &&
                              current->level == level && current->end == i;
    FontId font;
    if (same_context && (joins_previous(c) || is_control(c) ||
                         (is_breaking_whitespace(c) && cache.has_glyph(fonts, current->font, c)))) {
      font = current->font;
    } else {
      const char32_t after = decode_at(text, static_cast<std::size_t>(next));
      if (style_candidates[style_index] == nullptr) style_candidates[style_index] = &cache.style_fonts(fonts, style);
      font = cache.choose_font(fonts, style, *style_candidates[style_index], c, after,
                               same_context ? std::optional<FontId>(current->font) : std::nullopt);
    }
    bool compatible_script = current == nullptr || !is_real_script(script) || !is_real_script(current->script) ||
                             script == current->script;
    if (same_context && font == current->font && compatible_script) {
      current->end = static_cast<std::uint32_t>(next);
      if (!is_real_script(current->script) && is_real_script(script)) current->script = script;
    } else {
      if (!is_real_script(script) && current != nullptr && current->end == i && current->level == level &&
          is_real_script(current->script)) {
        script = current->script;
      }
      items.push_back(Item{i, static_cast<std::uint32_t>(next), style_index, font, level, script});
    }
    i = static_cast<std::uint32_t>(next);
  }

  // ---- shaping
  layout.runs_.clear();
  layout.clusters_.clear();
  layout.glyphs_.clear();
  layout.clusters_.reserve(n);
  layout.glyphs_.reserve(n);
  for (const Item& item : items) {
    const TextStyle& style = layout.styles_[item.style];
    const FontFace& face = cache.face(fonts, item.font);
    ShapedRun run;
    run.text_start = item.start;
    run.text_end = item.end;
    run.style = item.style;
    run.font = item.font;
    run.font_size = style.font_size;
    run.bidi_level = item.level;
    run.metrics = face.metrics.scaled(style.font_size);
    run.synthesis = synthesis_for(face, style);
    hb_font_t* hb_font = cache.instance(face, style, run.synthesis, run.normalized_coords);

    const bool rtl = item.level & 1;
    const std::vector<hb_feature_t>& features = cache.features(style.font_features);
    const ShapeKey shape_key{hb_font, &features, cache.hb_script(item.script),
                             rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR, cache.language(style.locale)};
    if (cache.space_is_independent(face, shape_key.script)) {
      // Word by word through the word cache: the space takes part in no
      // substitution or positioning of this face, so words shape alike in
      // any context.
      cache.shape_words(shape_key, text, item.start, item.end);
    } else {
      // The item as one buffer, cached with the context HarfBuzz reads.
      cache.shape_item(shape_key, text, item.start, item.end);
    }
    const auto glyph_count = static_cast<unsigned>(cache.infos.size());
    const hb_glyph_info_t* info = cache.infos.data();
    const hb_glyph_position_t* pos = cache.positions.data();
    const float k = style.font_size / face.metrics.units_per_em;
    const bool png = face.color && hb_ot_color_has_png(face.hb_face);

    // HarfBuzz clusters as glyph ranges, in logical order.
    std::vector<ClusterGroup>& groups = cache.groups;
    groups.clear();
    for (unsigned g = 0; g < glyph_count; ++g) {
      if (g == 0 || info[g].cluster != info[g - 1].cluster) {
        groups.push_back(ClusterGroup{info[g].cluster, g, g + 1});
      } else {
        groups.back().glyph_end = g + 1;
      }
    }
    if (rtl) std::reverse(groups.begin(), groups.end());

    run.cluster_start = static_cast<std::uint32_t>(layout.clusters_.size());
    float space_advance = -1;
    for (std::size_t gi = 0; gi < groups.size();) {
      std::size_t gj = gi;
      const std::uint32_t seg_start = groups[gi].byte_start;
      auto group_end = [&](std::size_t g) { return g + 1 < groups.size() ? groups[g + 1].byte_start : item.end; };
      std::uint32_t seg_end = group_end(gj);
      while (seg_end < item.end && !a.grapheme_start[seg_end] && gj + 1 < groups.size()) {
        ++gj;
        seg_end = group_end(gj);
      }
      const std::uint32_t g_from = std::min(groups[gi].glyph_start, groups[gj].glyph_start);
      const std::uint32_t g_to = std::max(groups[gi].glyph_end, groups[gj].glyph_end);
      const char32_t c = decode_at(text, seg_start);
      Cluster cluster;
      cluster.text_start = seg_start;
      cluster.source_char = c;
      cluster.glyph_start = static_cast<std::uint32_t>(layout.glyphs_.size());
      float advance = 0;
      if (is_newline(c)) {
        cluster.flags |= cluster_flags::kNewline;
      } else if (c == '\t') {
        if (space_advance < 0) {
          space_advance = static_cast<float>(hb_font_get_glyph_h_advance(
                              hb_font, [&] {
                                hb_codepoint_t g = 0;
                                hb_font_get_nominal_glyph(hb_font, ' ', &g);
                                return g;
                              }())) * k;
        }
        advance = space_advance * 4;
        cluster.flags |= cluster_flags::kWhitespace;
      } else if (!is_control(c)) {
        for (std::uint32_t g = g_from; g < g_to; ++g) {
          Glyph glyph;
          glyph.id = info[g].codepoint;
          glyph.x = static_cast<float>(pos[g].x_offset) * k;
          glyph.y = -static_cast<float>(pos[g].y_offset) * k;
          glyph.advance = static_cast<float>(pos[g].x_advance) * k;
          if (face.color && glyph.id != 0) {
            glyph.color = png || hb_ot_color_glyph_get_layers(face.hb_face, glyph.id, 0, nullptr, nullptr) > 0;
          }
          advance += glyph.advance;
          layout.glyphs_.push_back(glyph);
        }
        if (is_breaking_whitespace(c)) cluster.flags |= cluster_flags::kWhitespace;
      }
      cluster.glyph_count = static_cast<std::uint32_t>(layout.glyphs_.size()) - cluster.glyph_start;
      if (cluster.is_whitespace()) advance += style.word_spacing;
      // Split the segment into its grapheme clusters (ligatures over several graphemes).
      std::uint32_t graphemes = 1;
      for (std::uint32_t b = seg_start + 1; b < seg_end; ++b) graphemes += a.grapheme_start[b];
      if (!cluster.is_newline()) advance += style.letter_spacing * static_cast<float>(graphemes);
      if (graphemes == 1) {
        cluster.text_length = seg_end - seg_start;
        cluster.advance = advance;
        layout.clusters_.push_back(cluster);
      } else {
        const float part = advance / static_cast<float>(graphemes);
        std::uint32_t start = seg_start;
        bool first = true;
        while (start < seg_end) {
          std::uint32_t end = start + 1;
          while (end < seg_end && !a.grapheme_start[end]) ++end;
          Cluster piece = cluster;
          piece.text_start = start;
          piece.text_length = end - start;
          piece.advance = part;
          if (first) {
            piece.flags |= cluster_flags::kLigatureStart;
          } else {
            piece.source_char = decode_at(text, start);
            piece.glyph_start = static_cast<std::uint32_t>(layout.glyphs_.size());
            piece.glyph_count = 0;
            piece.flags |= cluster_flags::kLigatureContinuation;
          }
          layout.clusters_.push_back(piece);
          first = false;
          start = end;
        }
      }
      gi = gj + 1;
    }
    run.cluster_end = static_cast<std::uint32_t>(layout.clusters_.size());
    for (std::uint32_t ci = run.cluster_start; ci < run.cluster_end; ++ci) run.advance += layout.clusters_[ci].advance;
    layout.runs_.push_back(std::move(run));
  }

  // ---- break opportunities per cluster
  for (const ShapedRun& run : layout.runs_) {
    const TextStyle& style = layout.styles_[run.style];
    for (std::uint32_t ci = run.cluster_start; ci < run.cluster_end; ++ci) {
      Cluster& cluster = layout.clusters_[ci];
      if (cluster.text_start == 0) continue;
      auto kind = static_cast<BoundaryKind>(a.break_kind[cluster.text_start]);
      if (kind == BoundaryKind::None && style.word_break == WordBreak::BreakAll &&
          !cluster.is_ligature_continuation() && !cluster.is_whitespace() && ci > 0) {
        kind = BoundaryKind::Line;
      }
      if (kind == BoundaryKind::Line && style.word_break == WordBreak::KeepAll && ci > 0 &&
          u_isalpha(static_cast<UChar32>(cluster.source_char)) &&
          u_isalpha(static_cast<UChar32>(layout.clusters_[ci - 1].source_char))) {
        kind = BoundaryKind::None;
      }
      cluster.boundary = kind;
    }
  }
}

}  // namespace platform::text
