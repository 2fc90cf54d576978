// platform/text/font_collection.cpp
#include "platform/text/font_collection.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/base/format.h"

namespace platform::text {
namespace {

std::atomic<std::uint64_t> next_blob_id{1};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Generic family names; "system-ui" and the ui-* names stand for the UI's
// ordinary families.
std::optional<std::string_view> generic_family(std::string_view family) {
  static constexpr std::pair<std::string_view, std::string_view> kGeneric[] = {
      {"sans-serif", "sans-serif"}, {"serif", "serif"},         {"monospace", "monospace"},
      {"cursive", "cursive"},       {"fantasy", "fantasy"},     {"system-ui", "system-ui"},
      {"emoji", "emoji"},           {"math", "math"},           {"ui-sans-serif", "sans-serif"},
      {"ui-serif", "serif"},        {"ui-monospace", "monospace"}, {"ui-rounded", "sans-serif"},
  };
  for (const auto& [name, mapped] : kGeneric) {
    if (equals_ignoring_ascii_case(family, name)) return mapped;
  }
  return std::nullopt;
}

std::string read_name(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned int length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (length == 0) return {};
  std::string out(length + 1, '\0');
  unsigned int size = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, out.data());
  out.resize(size);
  return out;
}

float metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t value = 0;
  hb_ot_metrics_get_position_with_fallback(font, tag, &value);
  return static_cast<float>(value);
}

FontMetrics read_metrics(hb_face_t* face, hb_font_t* font) {
  FontMetrics m;
  m.units_per_em = static_cast<float>(hb_face_get_upem(face));
  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  m.ascent = static_cast<float>(extents.ascender);
  m.descent = static_cast<float>(-extents.descender);
  m.line_gap = static_cast<float>(extents.line_gap);
  m.x_height = metric(font, HB_OT_METRICS_TAG_X_HEIGHT);
  m.cap_height = metric(font, HB_OT_METRICS_TAG_CAP_HEIGHT);
  m.underline_offset = metric(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.underline_thickness = metric(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  m.strikeout_offset = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
  m.strikeout_thickness = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
  return m;
}

int fc_weight(float weight) { return FcWeightFromOpenTypeDouble(std::clamp(weight, 1.0f, 1000.0f)); }

void add_properties(FcPattern* pattern, const FontProperties& p) {
  FcPatternAddInteger(pattern, FC_WEIGHT, fc_weight(p.weight));
  FcPatternAddInteger(pattern, FC_SLANT, p.slant == FontSlant::Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, static_cast<int>(std::lround(p.width * 100)));
}

// How far a face is from the requested properties (smaller is better).
float style_distance(const FontFace& face, const FontProperties& p) {
  float d = std::abs(face.weight - p.weight);
  d += std::abs(face.width - p.width * 100) * 10;
  if (face.slant != p.slant) d += 10000;
  return d;
}

}  // namespace

std::string display(const FontFailure& failure) {
  switch (failure.kind) {
    case FontError::ConfigLoadFailed:
      return fmt::format("could not load font configuration: {}", failure.detail);
    case FontError::FontFileUnreadable:
      return fmt::format("could not read font file: {}", failure.detail);
    case FontError::InvalidFontData:
      return fmt::format("invalid font data: {}", failure.detail);
  }
  return "unknown font error";
}

// ---- FontBlob ---------------------------------------------------------------

FontBlob::FontBlob(hb_blob_t* blob) : blob_(blob), id_(next_blob_id.fetch_add(1)) {}
FontBlob::~FontBlob() { hb_blob_destroy(blob_); }

base::Result<std::shared_ptr<const FontBlob>, FontFailure> FontBlob::from_file(const std::filesystem::path& path) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (blob == nullptr) return std::unexpected(FontFailure{FontError::FontFileUnreadable, path.string()});
  return std::shared_ptr<const FontBlob>(new FontBlob(blob));
}

std::shared_ptr<const FontBlob> FontBlob::from_bytes(std::vector<std::uint8_t> bytes) {
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(owned->data()),
                                   static_cast<unsigned int>(owned->size()), HB_MEMORY_MODE_READONLY, owned,
                                   [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
  return std::shared_ptr<const FontBlob>(new FontBlob(blob));
}

std::span<const std::uint8_t> FontBlob::bytes() const {
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob_, &length);
  return {reinterpret_cast<const std::uint8_t*>(data), length};
}

std::uint32_t FontBlob::face_count() const { return hb_face_count(blob_); }

// ---- FontMetrics / FontFace -------------------------------------------------

FontMetrics FontMetrics::scaled(float font_size) const {
  const float k = units_per_em > 0 ? font_size / units_per_em : 0;
  FontMetrics m = *this;
  m.ascent *= k;
  m.descent *= k;
  m.line_gap *= k;
  m.x_height *= k;
  m.cap_height *= k;
  m.underline_offset *= k;
  m.underline_thickness *= k;
  m.strikeout_offset *= k;
  m.strikeout_thickness *= k;
  return m;
}

bool FontFace::has_glyph(char32_t code_point) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(hb_font, code_point, &glyph) != 0;
}

std::vector<std::string> parse_family_list(std::string_view families) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= families.size()) {
    std::size_t comma = families.find(',', start);
    if (comma == std::string_view::npos) comma = families.size();
    std::string_view name = families.substr(start, comma - start);
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
    while (!name.empty() && (name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
    if (!name.empty()) out.emplace_back(name);
    start = comma + 1;
  }
  return out;
}

// ---- FontCollection ---------------------------------------------------------

struct FontCollection::State {
  mutable std::mutex mutex;
  FcConfig* config = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces;  // index = FontId
  std::map<std::pair<std::uint64_t, std::uint32_t>, FontId> by_blob;
  std::map<std::string, std::shared_ptr<const FontBlob>> blobs_by_path;
  std::vector<FontId> added;  // faces added from bytes, in order
  std::atomic<std::uint64_t> generation{0};
  std::unordered_map<std::string, std::optional<FontId>> family_cache;
  std::unordered_map<std::string, std::optional<FontId>> fallback_cache;
  std::optional<std::vector<std::string>> family_names;
  FontId default_face = 0;

  ~State() {
    for (auto& face : faces) {
      hb_font_destroy(face->hb_font);
      hb_face_destroy(face->hb_face);
    }
    if (config != nullptr) FcConfigDestroy(config);
  }

  // Loads (or finds) one face of a blob. Caller holds the mutex.
  std::optional<FontId> load_face(std::shared_ptr<const FontBlob> blob, std::uint32_t index,
                                  std::optional<std::filesystem::path> path) {
    auto key = std::make_pair(blob->id(), index);
    if (auto it = by_blob.find(key); it != by_blob.end()) return it->second;
    if (index >= blob->face_count()) return std::nullopt;
    hb_face_t* hb_face = hb_face_create(blob->hb_blob(), index);
    if (hb_face_get_glyph_count(hb_face) == 0) {
      hb_face_destroy(hb_face);
      return std::nullopt;
    }
    hb_font_t* hb_font = hb_font_create(hb_face);
    hb_font_make_immutable(hb_font);
    auto face = std::make_unique<FontFace>();
    face->id = static_cast<FontId>(faces.size());
    face->blob = std::move(blob);
    face->face_index = index;
    face->family = read_name(hb_face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (face->family.empty()) face->family = read_name(hb_face, HB_OT_NAME_ID_FONT_FAMILY);
    face->style_name = read_name(hb_face, HB_OT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
    if (face->style_name.empty()) face->style_name = read_name(hb_face, HB_OT_NAME_ID_FONT_SUBFAMILY);
    face->weight = hb_style_get_value(hb_font, HB_STYLE_TAG_WEIGHT);
    face->width = hb_style_get_value(hb_font, HB_STYLE_TAG_WIDTH);
    face->slant = (hb_style_get_value(hb_font, HB_STYLE_TAG_ITALIC) > 0.5f ||
                   hb_style_get_value(hb_font, HB_STYLE_TAG_SLANT_ANGLE) != 0.0f)
                      ? FontSlant::Italic
                      : FontSlant::Normal;
    face->color = hb_ot_color_has_layers(hb_face) || hb_ot_color_has_png(hb_face);
    face->variable = hb_ot_var_has_data(hb_face);
    face->path = std::move(path);
    face->metrics = read_metrics(hb_face, hb_font);
    face->hb_face = hb_face;
    face->hb_font = hb_font;
    FontId id = face->id;
    by_blob.emplace(key, id);
    faces.push_back(std::move(face));
    return id;
  }

  std::optional<FontId> load_file(const char* file, int fc_index) {
    std::shared_ptr<const FontBlob> blob;
    if (auto it = blobs_by_path.find(file); it != blobs_by_path.end()) {
      blob = it->second;
    } else {
      auto loaded = FontBlob::from_file(file);
      if (!loaded) return std::nullopt;
      blob = *loaded;
      blobs_by_path.emplace(file, blob);
    }
    // fontconfig keeps the named instance of a variable font in the high bits.
    return load_face(std::move(blob), static_cast<std::uint32_t>(fc_index) & 0xFFFFu,
                     std::filesystem::path(file));
  }

  std::optional<FontId> load_pattern(FcPattern* match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    return load_file(reinterpret_cast<const char*>(file), index);
  }

  std::optional<FontId> match_added(std::string_view family, const FontProperties& p) {
    std::optional<FontId> best;
    float best_distance = 0;
    for (FontId id : added) {
      const FontFace& face = *faces[id];
      if (!equals_ignoring_ascii_case(face.family, family)) continue;
      float d = style_distance(face, p);
      if (!best || d < best_distance) {
        best = id;
        best_distance = d;
      }
    }
    return best;
  }

  std::optional<FontId> match_fontconfig(std::string_view family, const FontProperties& p) {
    auto generic = generic_family(family);
    FcPattern* pattern = FcPatternCreate();
    std::string name(generic ? *generic : family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    add_properties(pattern, p);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return std::nullopt;
    bool accepted = generic.has_value();
    FcChar8* matched_family = nullptr;
    for (int i = 0; !accepted && FcPatternGetString(match, FC_FAMILY, i, &matched_family) == FcResultMatch; ++i) {
      accepted = equals_ignoring_ascii_case(reinterpret_cast<const char*>(matched_family), family);
    }
    std::optional<FontId> id = accepted ? load_pattern(match) : std::nullopt;
    FcPatternDestroy(match);
    return id;
  }

  std::optional<FontId> match_family(std::string_view family, const FontProperties& p) {
    std::string key = fmt::format("{}|{}|{}|{}", ascii_lower(family), p.weight, p.width,
                                        static_cast<int>(p.slant));
    if (auto it = family_cache.find(key); it != family_cache.end()) return it->second;
    std::optional<FontId> id = match_added(family, p);
    if (!id) id = match_fontconfig(family, p);
    family_cache.emplace(std::move(key), id);
    return id;
  }

  bool covers(FcPattern* match, char32_t cp) {
    FcCharSet* charset = nullptr;
    return FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
           FcCharSetHasChar(charset, cp);
  }

  std::optional<FontId> fallback_fontconfig(char32_t cp, const FontProperties& p, bool prefer_color,
                                            std::string_view language) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    add_properties(pattern, p);
    if (prefer_color) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    std::string lang(language);
    if (!lang.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::optional<FontId> id;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      if (covers(match, cp)) id = load_pattern(match);
      FcPatternDestroy(match);
    }
    if (!id) {
      if (FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont && !id; ++i) {
          if (covers(set->fonts[i], cp)) id = load_pattern(set->fonts[i]);
        }
        FcFontSetDestroy(set);
      }
    }
    FcPatternDestroy(pattern);
    return id;
  }
};

FontCollection::FontCollection(std::unique_ptr<State> state) : state_(std::move(state)) {}
FontCollection::~FontCollection() = default;

base::Result<std::shared_ptr<FontCollection>, FontFailure> FontCollection::create(
    const FontCollectionOptions& options) {
  auto state = std::make_unique<State>();
  if (options.config_file) {
    state->config = FcConfigCreate();
    if (!FcConfigParseAndLoad(state->config, reinterpret_cast<const FcChar8*>(options.config_file->c_str()),
                              FcTrue) ||
        !FcConfigBuildFonts(state->config)) {
      return std::unexpected(FontFailure{FontError::ConfigLoadFailed, options.config_file->string()});
    }
  } else {
    state->config = FcInitLoadConfigAndFonts();
    if (state->config == nullptr) {
      return std::unexpected(FontFailure{FontError::ConfigLoadFailed, "system configuration"});
    }
  }
  auto default_face = state->match_fontconfig("sans-serif", FontProperties{});
  if (!default_face) {
    return std::unexpected(FontFailure{FontError::ConfigLoadFailed, "no usable font in the configuration"});
  }
  state->default_face = *default_face;
  return std::shared_ptr<FontCollection>(new FontCollection(std::move(state)));
}

std::optional<FontId> FontCollection::match_family(std::string_view family, const FontProperties& properties) {
  std::lock_guard lock(state_->mutex);
  return state_->match_family(family, properties);
}

FontId FontCollection::resolve(std::string_view family_list, const FontProperties& properties) {
  std::lock_guard lock(state_->mutex);
  for (const std::string& family : parse_family_list(family_list)) {
    if (auto id = state_->match_family(family, properties)) return *id;
  }
  if (auto id = state_->match_family("sans-serif", properties)) return *id;
  return state_->default_face;
}

std::optional<FontId> FontCollection::fallback_for(char32_t code_point, const FontProperties& properties,
                                                   bool prefer_color, std::string_view language) {
  std::lock_guard lock(state_->mutex);
  std::string key = fmt::format("{}|{}|{}|{}|{}|{}", static_cast<std::uint32_t>(code_point),
                                      properties.weight, properties.width, static_cast<int>(properties.slant),
                                      prefer_color, language);
  if (auto it = state_->fallback_cache.find(key); it != state_->fallback_cache.end()) return it->second;
  std::optional<FontId> id;
  for (FontId added : state_->added) {
    if (state_->faces[added]->has_glyph(code_point) && (!prefer_color || state_->faces[added]->color)) {
      id = added;
      break;
    }
  }
  if (!id) id = state_->fallback_fontconfig(code_point, properties, prefer_color, language);
  if (!id && prefer_color) id = state_->fallback_fontconfig(code_point, properties, false, language);
  state_->fallback_cache.emplace(std::move(key), id);
  return id;
}

base::Result<std::vector<FontId>, FontFailure> FontCollection::add_font_bytes(std::vector<std::uint8_t> bytes) {
  return add_font_blob(FontBlob::from_bytes(std::move(bytes)));
}

base::Result<std::vector<FontId>, FontFailure> FontCollection::add_font_blob(std::shared_ptr<const FontBlob> blob) {
  std::uint32_t count = blob->face_count();
  if (count == 0) return std::unexpected(FontFailure{FontError::InvalidFontData, "no font face in the bytes"});
  std::lock_guard lock(state_->mutex);
  state_->generation.fetch_add(1, std::memory_order_release);
  std::vector<FontId> ids;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto id = state_->load_face(blob, i, std::nullopt);
    if (!id) {
      return std::unexpected(FontFailure{FontError::InvalidFontData, fmt::format("face {} has no glyphs", i)});
    }
    if (std::find(state_->added.begin(), state_->added.end(), *id) == state_->added.end()) {
      state_->added.push_back(*id);
    }
    ids.push_back(*id);
  }
  // Matching results may change now that new families exist.
  state_->family_cache.clear();
  state_->fallback_cache.clear();
  state_->family_names.reset();
  return ids;
}

std::vector<std::string> FontCollection::family_names() {
  std::lock_guard lock(state_->mutex);
  if (!state_->family_names) {
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(state_->config, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
          names.emplace_back(reinterpret_cast<const char*>(family));
        }
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (FontId id : state_->added) names.push_back(state_->faces[id]->family);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    state_->family_names = std::move(names);
  }
  return *state_->family_names;
}

const FontFace& FontCollection::face(FontId id) const {
  std::lock_guard lock(state_->mutex);
  if (id >= state_->faces.size()) throw std::out_of_range("font id not handed out by this collection");
  return *state_->faces[id];
}

std::size_t FontCollection::face_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->faces.size();
}

std::uint64_t FontCollection::generation() const { return state_->generation.load(std::memory_order_acquire); }

std::optional<FontId> FontCollection::find_face(std::uint64_t blob_id, std::uint32_t face_index) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->by_blob.find({blob_id, face_index});
  if (it == state_->by_blob.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::text
