// platform/text/glyph_scaler.cpp
#include "platform/text/glyph_scaler.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_COLOR_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "platform/base/format.h"

namespace platform::text {

struct Scaler::Face {
  FT_Face face = nullptr;
  std::shared_ptr<const FontBlob> blob;  // keeps the bytes FreeType reads alive
  // What the FT_Face is currently set to, so repeated renders skip the work.
  float size = -1;
  std::optional<int> strike;
  std::vector<std::int16_t> coords;
  bool coords_set = false;
};

struct ScaleContext::State {
  FT_Library library = nullptr;
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::unique_ptr<Scaler::Face>> faces;
  ~State() {
    for (auto& [key, face] : faces) FT_Done_Face(face->face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

FT_Fixed to_fixed(float v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0f)); }
FT_Pos to_26_6(float v) { return static_cast<FT_Pos>(std::lround(v * 64.0f)); }

// Converts FreeType's premultiplied BGRA to straight RGBA.
void bgra_to_rgba(const FT_Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows * 4);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const std::uint8_t* p = row + x * 4;
      std::uint8_t* q = out.data() + (static_cast<std::size_t>(y) * bitmap.width + x) * 4;
      const unsigned a = p[3];
      auto un = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      q[0] = static_cast<std::uint8_t>(un(p[2]));
      q[1] = static_cast<std::uint8_t>(un(p[1]));
      q[2] = static_cast<std::uint8_t>(un(p[0]));
      q[3] = static_cast<std::uint8_t>(a);
    }
  }
}

void gray_to_mask(const FT_Bitmap& bitmap, std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      std::uint8_t v = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        v = static_cast<std::uint8_t>(bitmap.num_grays > 1 ? row[x] * 255 / (bitmap.num_grays - 1) : row[x]);
      }
      out[static_cast<std::size_t>(y) * bitmap.width + x] = v;
    }
  }
}

// Box-filtered resampling of an image with `channels` bytes per pixel.
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& src, std::uint32_t sw, std::uint32_t sh,
                                   std::uint32_t dw, std::uint32_t dh, int channels) {
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(dw) * dh * channels);
  const double fx = static_cast<double>(sw) / dw;
  const double fy = static_cast<double>(sh) / dh;
  for (std::uint32_t y = 0; y < dh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    for (std::uint32_t x = 0; x < dw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double acc[4] = {0, 0, 0, 0};
      double total = 0;
      for (auto sy = static_cast<std::uint32_t>(y0); sy < std::min<double>(std::ceil(y1), sh); ++sy) {
        const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (auto sx = static_cast<std::uint32_t>(x0); sx < std::min<double>(std::ceil(x1), sw); ++sx) {
          const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const std::uint8_t* p = src.data() + (static_cast<std::size_t>(sy) * sw + sx) * channels;
          if (channels == 4) {
            // Average premultiplied so transparent pixels do not darken edges.
            const double a = p[3] / 255.0;
            acc[0] += p[0] * a * w;
            acc[1] += p[1] * a * w;
            acc[2] += p[2] * a * w;
            acc[3] += p[3] * w;
          } else {
            acc[0] += p[0] * w;
          }
          total += w;
        }
      }
      std::uint8_t* q = dst.data() + (static_cast<std::size_t>(y) * dw + x) * channels;
      if (total <= 0) continue;
      if (channels == 4) {
        const double a = acc[3] / total;
        q[3] = static_cast<std::uint8_t>(std::lround(a));
        for (int c = 0; c < 3; ++c) {
          q[c] = a <= 0 ? 0 : static_cast<std::uint8_t>(std::clamp(std::lround(acc[c] / total / (a / 255.0)), 0L, 255L));
        }
      } else {
        q[0] = static_cast<std::uint8_t>(std::lround(acc[0] / total));
      }
    }
  }
  return dst;
}

// Applies embolden, transform and offset to a loaded outline.
void adjust_outline(FT_Outline* outline, const RenderOptions& options) {
  if (options.embolden > 0) FT_Outline_EmboldenXY(outline, to_26_6(options.embolden), to_26_6(options.embolden));
  if (options.transform) {
    FT_Matrix m{to_fixed(options.transform->xx), to_fixed(options.transform->xy), to_fixed(options.transform->yx),
                to_fixed(options.transform->yy)};
    FT_Outline_Transform(outline, &m);
  }
  if (options.offset_x != 0 || options.offset_y != 0) {
    FT_Outline_Translate(outline, to_26_6(options.offset_x), -to_26_6(options.offset_y));
  }
}

struct PixelBox {
  FT_Pos x_min, y_min, x_max, y_max;  // whole pixels
};

PixelBox pixel_box(FT_Outline* outline) {
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  return PixelBox{static_cast<FT_Pos>(std::floor(box.xMin / 64.0)), static_cast<FT_Pos>(std::floor(box.yMin / 64.0)),
                  static_cast<FT_Pos>(std::ceil(box.xMax / 64.0)), static_cast<FT_Pos>(std::ceil(box.yMax / 64.0))};
}

// Renders an outline into a coverage mask of the given pixel box.
void rasterise(FT_Library library, FT_Outline* outline, const PixelBox& box, std::vector<std::uint8_t>& mask) {
  const auto width = static_cast<unsigned>(box.x_max - box.x_min);
  const auto height = static_cast<unsigned>(box.y_max - box.y_min);
  mask.assign(static_cast<std::size_t>(width) * height, 0);
  if (width == 0 || height == 0) return;
  FT_Outline_Translate(outline, -box.x_min * 64, -box.y_min * 64);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = height;
  bitmap.width = width;
  bitmap.pitch = static_cast<int>(width);
  bitmap.buffer = mask.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Outline_Get_Bitmap(library, outline, &bitmap);
  FT_Outline_Translate(outline, box.x_min * 64, box.y_min * 64);
}

}  // namespace

std::vector<SourceSpec> default_sources(bool color_glyph) {
  if (color_glyph) {
    return {{GlyphSource::ColorOutline, StrikeWith::BestFit, 0},
            {GlyphSource::ColorBitmap, StrikeWith::BestFit, 0},
            {GlyphSource::Bitmap, StrikeWith::BestFit, 0},
            {GlyphSource::Outline, StrikeWith::BestFit, 0}};
  }
  return {{GlyphSource::Bitmap, StrikeWith::ExactSize, 0},
          {GlyphSource::Outline, StrikeWith::BestFit, 0},
          {GlyphSource::ColorOutline, StrikeWith::BestFit, 0},
          {GlyphSource::ColorBitmap, StrikeWith::BestFit, 0}};
}

GlyphTransform GlyphTransform::skew(float degrees) {
  GlyphTransform t;
  t.xy = std::tan(degrees * std::numbers::pi_v<float> / 180.0f);
  return t;
}

std::string display(ScaleError error, std::uint32_t face_index) {
  switch (error) {
    case ScaleError::InvalidFace:
      return fmt::format("invalid font face: {}", face_index);
  }
  return "unknown scale error";
}

// ---- ScaleContext -------------------------------------------------------------

ScaleContext::ScaleContext() : state_(std::make_unique<State>()) { FT_Init_FreeType(&state_->library); }
ScaleContext::~ScaleContext() = default;

ScaleContext& ScaleContext::for_this_thread() {
  thread_local ScaleContext context;
  return context;
}

base::Result<Scaler, ScaleError> ScaleContext::scaler(const FontRef& font, float size, bool hint,
                                                       std::span<const std::int16_t> coords) {
  auto key = std::make_pair(font.blob->id(), font.face_index);
  auto it = state_->faces.find(key);
  if (it == state_->faces.end()) {
    auto bytes = font.blob->bytes();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(state_->library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(font.face_index), &face) != 0) {
      return std::unexpected(ScaleError::InvalidFace);
    }
    auto entry = std::make_unique<Scaler::Face>();
    entry->face = face;
    entry->blob = font.blob;
    it = state_->faces.emplace(key, std::move(entry)).first;
  }
  return Scaler(it->second.get(), size, hint, std::vector<std::int16_t>(coords.begin(), coords.end()));
}

// ---- Scaler --------------------------------------------------------------------

bool Scaler::apply() {
  FT_Face face = face_->face;
  if (FT_HAS_MULTIPLE_MASTERS(face) && (!face_->coords_set || face_->coords != coords_)) {
    std::vector<FT_Fixed> fixed;
    for (std::int16_t c : coords_) fixed.push_back(static_cast<FT_Fixed>(c) * 4);  // F2DOT14 -> 16.16
    FT_Set_Var_Blend_Coordinates(face, static_cast<FT_UInt>(fixed.size()), fixed.empty() ? nullptr : fixed.data());
    face_->coords = coords_;
    face_->coords_set = true;
  }
  if (face_->size != size_ || face_->strike) {
    if (!FT_IS_SCALABLE(face)) return false;
    if (FT_Set_Char_Size(face, 0, to_26_6(size_), 72, 72) != 0) return false;
    face_->size = size_;
    face_->strike.reset();
  }
  return true;
}

std::optional<GlyphImage> Scaler::render(std::uint32_t glyph, const RenderOptions& options) {
  for (const SourceSpec& source : options.sources) {
    std::optional<GlyphImage> image;
    switch (source.kind) {
      case GlyphSource::Outline:
        image = render_outline(glyph, options);
        break;
      case GlyphSource::ColorOutline:
        image = render_color_outline(glyph, options, source.palette);
        break;
      case GlyphSource::ColorBitmap:
        image = render_bitmap(glyph, true, source.strike);
        break;
      case GlyphSource::Bitmap:
        image = render_bitmap(glyph, false, source.strike);
        break;
    }
    if (image) return image;
  }
  return std::nullopt;
}

std::optional<GlyphImage> Scaler::render_outline(std::uint32_t glyph, const RenderOptions& options) {
  FT_Face face = face_->face;
  if (!FT_IS_SCALABLE(face) || !apply()) return std::nullopt;
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hint_ ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(face, glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  FT_Outline* outline = &face->glyph->outline;
  if (outline->n_points == 0) return std::nullopt;
  adjust_outline(outline, options);
  PixelBox box = pixel_box(outline);
  GlyphImage image;
  image.content = GlyphContent::Mask;
  image.source = GlyphSource::Outline;
  image.placement = Placement{static_cast<std::int32_t>(box.x_min), static_cast<std::int32_t>(box.y_max),
                              static_cast<std::uint32_t>(box.x_max - box.x_min),
                              static_cast<std::uint32_t>(box.y_max - box.y_min)};
  rasterise(face->glyph->library, outline, box, image.data);
  return image;
}

std::optional<GlyphImage> Scaler::render_color_outline(std::uint32_t glyph, const RenderOptions& options,
                                                       std::uint16_t palette_index) {
  FT_Face face = face_->face;
  if (!FT_IS_SCALABLE(face) || !apply()) return std::nullopt;
  FT_Color* palette = nullptr;
  FT_Palette_Data palette_data{};
  if (FT_Palette_Data_Get(face, &palette_data) != 0 || FT_Palette_Select(face, palette_index, &palette) != 0) {
    palette = nullptr;
  }
  struct Layer {
    FT_UInt glyph;
    FT_UInt color;
  };
  std::vector<Layer> layers;
  FT_LayerIterator iterator{};
  FT_UInt layer_glyph = 0, color_index = 0;
  while (FT_Get_Color_Glyph_Layer(face, glyph, &layer_glyph, &color_index, &iterator)) {
    layers.push_back({layer_glyph, color_index});
  }
  if (layers.empty()) return std::nullopt;
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hint_ ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  // First pass: the union of the layers' boxes.
  std::optional<PixelBox> total;
  for (const Layer& layer : layers) {
    if (FT_Load_Glyph(face, layer.glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    adjust_outline(&face->glyph->outline, options);
    PixelBox b = pixel_box(&face->glyph->outline);
    if (b.x_max <= b.x_min || b.y_max <= b.y_min) continue;
    total = total ? PixelBox{std::min(total->x_min, b.x_min), std::min(total->y_min, b.y_min),
                             std::max(total->x_max, b.x_max), std::max(total->y_max, b.y_max)}
                  : b;
  }
  if (!total) return std::nullopt;
  const auto width = static_cast<std::uint32_t>(total->x_max - total->x_min);
  const auto height = static_cast<std::uint32_t>(total->y_max - total->y_min);
  // Second pass: each layer's coverage composited source-over in its colour
  // (premultiplied floats, converted to straight RGBA at the end).
  std::vector<float> acc(static_cast<std::size_t>(width) * height * 4, 0.0f);
  std::vector<std::uint8_t> mask;
  for (const Layer& layer : layers) {
    if (FT_Load_Glyph(face, layer.glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    FT_Outline* outline = &face->glyph->outline;
    adjust_outline(outline, options);
    rasterise(face->glyph->library, outline, *total, mask);
    float r, g, b, a;
    if (layer.color == 0xFFFF || palette == nullptr || layer.color >= palette_data.num_palette_entries) {
      r = ((options.foreground >> 16) & 0xFF) / 255.0f;
      g = ((options.foreground >> 8) & 0xFF) / 255.0f;
      b = (options.foreground & 0xFF) / 255.0f;
      a = ((options.foreground >> 24) & 0xFF) / 255.0f;
    } else {
      const FT_Color& c = palette[layer.color];
      r = c.red / 255.0f;
      g = c.green / 255.0f;
      b = c.blue / 255.0f;
      a = c.alpha / 255.0f;
    }
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const float cov = mask[i] / 255.0f * a;
      if (cov <= 0) continue;
      float* p = &acc[i * 4];
      p[0] = r * cov + p[0] * (1 - cov);
      p[1] = g * cov + p[1] * (1 - cov);
      p[2] = b * cov + p[2] * (1 - cov);
      p[3] = cov + p[3] * (1 - cov);
    }
  }
  GlyphImage image;
  image.content = GlyphContent::Color;
  image.source = GlyphSource::ColorOutline;
  image.placement = Placement{static_cast<std::int32_t>(total->x_min), static_cast<std::int32_t>(total->y_max),
                              width, height};
  image.data.resize(acc.size());
  for (std::size_t i = 0; i < acc.size(); i += 4) {
    const float a = acc[i + 3];
    for (int c = 0; c < 3; ++c) {
      image.data[i + c] = a > 0 ? static_cast<std::uint8_t>(std::lround(std::clamp(acc[i + c] / a, 0.0f, 1.0f) * 255))
                                : 0;
    }
    image.data[i + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
  }
  return image;
}

std::optional<GlyphImage> Scaler::render_bitmap(std::uint32_t glyph, bool color, StrikeWith strike_with) {
  FT_Face face = face_->face;
  if (!FT_HAS_FIXED_SIZES(face) || face->num_fixed_sizes == 0) return std::nullopt;
  if (color != static_cast<bool>(FT_HAS_COLOR(face))) return std::nullopt;
  // Pick the strike: the exact size, or the smallest at least as large, else the largest.
  int chosen = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const float ppem = face->available_sizes[i].y_ppem / 64.0f;
    if (strike_with == StrikeWith::ExactSize) {
      if (std::lround(ppem) == std::lround(size_)) chosen = i;
      continue;
    }
    const float best = chosen < 0 ? 0 : face->available_sizes[chosen].y_ppem / 64.0f;
    if (chosen < 0 || (ppem >= size_ && (best < size_ || ppem < best)) || (best < size_ && ppem > best)) chosen = i;
  }
  if (chosen < 0) return std::nullopt;
  if (face_->strike != chosen) {
    if (FT_Select_Size(face, chosen) != 0) return std::nullopt;
    face_->strike = chosen;
    face_->size = -1;
  }
  if (FT_Load_Glyph(face, glyph, color ? FT_LOAD_COLOR : FT_LOAD_DEFAULT) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) return std::nullopt;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return std::nullopt;
  const bool is_color = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
  if (is_color != color) return std::nullopt;
  GlyphImage image;
  image.content = is_color ? GlyphContent::Color : GlyphContent::Mask;
  image.source = is_color ? GlyphSource::ColorBitmap : GlyphSource::Bitmap;
  if (is_color) {
    bgra_to_rgba(bitmap, image.data);
  } else {
    gray_to_mask(bitmap, image.data);
  }
  const float ppem = face->available_sizes[chosen].y_ppem / 64.0f;
  const float scale = ppem > 0 ? size_ / ppem : 1.0f;
  if (std::abs(scale - 1.0f) < 1e-3f) {
    image.placement = Placement{slot->bitmap_left, slot->bitmap_top, bitmap.width, bitmap.rows};
    return image;
  }
  const auto dw = static_cast<std::uint32_t>(std::max(1L, std::lround(bitmap.width * scale)));
  const auto dh = static_cast<std::uint32_t>(std::max(1L, std::lround(bitmap.rows * scale)));
  image.data = resample(image.data, bitmap.width, bitmap.rows, dw, dh, is_color ? 4 : 1);
  image.placement = Placement{static_cast<std::int32_t>(std::lround(slot->bitmap_left * scale)),
                              static_cast<std::int32_t>(std::lround(slot->bitmap_top * scale)), dw, dh};
  return image;
}

std::optional<GlyphOutline> Scaler::outline(std::uint32_t glyph) {
  FT_Face face = face_->face;
  if (!FT_IS_SCALABLE(face) || !apply()) return std::nullopt;
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hint_ ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(face, glyph, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  GlyphOutline out;
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    auto* o = static_cast<GlyphOutline*>(user);
    if (!o->verbs.empty() && o->verbs.back() != PathVerb::Close) o->verbs.push_back(PathVerb::Close);
    o->verbs.push_back(PathVerb::MoveTo);
    o->points.push_back({to->x / 64.0f, to->y / 64.0f});
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    auto* o = static_cast<GlyphOutline*>(user);
    o->verbs.push_back(PathVerb::LineTo);
    o->points.push_back({to->x / 64.0f, to->y / 64.0f});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* o = static_cast<GlyphOutline*>(user);
    o->verbs.push_back(PathVerb::QuadTo);
    o->points.push_back({c->x / 64.0f, c->y / 64.0f});
    o->points.push_back({to->x / 64.0f, to->y / 64.0f});
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* o = static_cast<GlyphOutline*>(user);
    o->verbs.push_back(PathVerb::CurveTo);
    o->points.push_back({c1->x / 64.0f, c1->y / 64.0f});
    o->points.push_back({c2->x / 64.0f, c2->y / 64.0f});
    o->points.push_back({to->x / 64.0f, to->y / 64.0f});
    return 0;
  };
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &out);
  if (!out.verbs.empty()) out.verbs.push_back(PathVerb::Close);
  return out;
}

std::uint32_t Scaler::glyph_for(char32_t code_point) { return FT_Get_Char_Index(face_->face, code_point); }

bool Scaler::has_color_outlines() const {
  FT_Palette_Data data{};
  return FT_Palette_Data_Get(face_->face, &data) == 0 && data.num_palettes > 0;
}

bool Scaler::has_bitmaps() const { return FT_HAS_FIXED_SIZES(face_->face); }

}  // namespace platform::text
