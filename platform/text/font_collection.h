// platform/text/font_collection.h — the fonts the text facilities draw with.
//
// A FontCollection finds fonts through fontconfig (the system configuration or
// a given fonts.conf), keeps fonts added from byte buffers, and hands out
// stable `FontId`s: an id names one face of one font file for the life of the
// collection and never changes meaning. Every face is backed by a `FontBlob`,
// the immutable bytes of its file (memory-mapped) or of the buffer it was added
// from. The UI framework's Qt text system registers these very bytes
// (QRawFont / QFontDatabase::addApplicationFontFromData) so that both paths
// draw the same faces with the same metrics.
//
// Thread safety: every member may be called from any thread. Faces are
// created once and never destroyed before the collection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

typedef struct hb_blob_t hb_blob_t;
typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace platform::text {

// Families of the Debian font packages installed by scripts/setup.sh.
inline constexpr std::string_view kUiFontFamily = "DejaVu Sans";
inline constexpr std::string_view kMonospaceFontFamily = "DejaVu Sans Mono";
inline constexpr std::string_view kCjkFontFamily = "Noto Sans CJK SC";
inline constexpr std::string_view kEmojiFontFamily = "Noto Color Emoji";

enum class FontError : std::uint8_t {
  ConfigLoadFailed,    // the fonts.conf could not be read or parsed
  FontFileUnreadable,  // a font file named by fontconfig or a caller cannot be read
  InvalidFontData,     // bytes that hold no font face
};

struct FontFailure {
  FontError kind;
  std::string detail;
};
// "could not load font configuration: <detail>", "could not read font file: <detail>",
// "invalid font data: <detail>".
std::string display(const FontFailure& failure);

using FontId = std::uint32_t;

enum class FontSlant : std::uint8_t { Normal, Italic };

// The immutable bytes of one font file or collection. `id` is unique within
// the process and is what caches key on (together with the face index).
class FontBlob {
 public:
  ~FontBlob();
  FontBlob(const FontBlob&) = delete;
  FontBlob& operator=(const FontBlob&) = delete;

  // Maps a file; FontFileUnreadable when it cannot be read.
  [[nodiscard]] static base::Result<std::shared_ptr<const FontBlob>, FontFailure> from_file(
      const std::filesystem::path& path);
  static std::shared_ptr<const FontBlob> from_bytes(std::vector<std::uint8_t> bytes);

  std::span<const std::uint8_t> bytes() const;
  std::uint64_t id() const { return id_; }
  // Number of faces: 1 for a single font, the face count of a collection,
  // 0 when the bytes hold no font.
  std::uint32_t face_count() const;
  hb_blob_t* hb_blob() const { return blob_; }

 private:
  explicit FontBlob(hb_blob_t* blob);
  hb_blob_t* blob_;
  std::uint64_t id_;
};

// Design metrics of a face in font units; `scaled` converts to a pixel size.
// Ascent and descent are positive distances above and below the baseline;
// underline and strikeout offsets are positive above the baseline.
struct FontMetrics {
  float units_per_em = 1000;
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float x_height = 0;
  float cap_height = 0;
  float underline_offset = 0;
  float underline_thickness = 0;
  float strikeout_offset = 0;
  float strikeout_thickness = 0;

  FontMetrics scaled(float font_size) const;
};

struct FontFace {
  FontId id = 0;
  std::shared_ptr<const FontBlob> blob;
  std::uint32_t face_index = 0;
  std::string family;      // typographic family (name 16), else family (name 1)
  std::string style_name;  // subfamily name
  float weight = 400;      // OS/2 weight class
  float width = 100;       // OS/2 width, percent of normal
  FontSlant slant = FontSlant::Normal;
  bool color = false;      // has COLR layers or colour bitmaps (CBDT/sbix)
  bool variable = false;   // has variation axes
  std::optional<std::filesystem::path> path;  // none for fonts added from bytes
  FontMetrics metrics;
  hb_face_t* hb_face = nullptr;
  hb_font_t* hb_font = nullptr;  // immutable, scaled to units per em

  bool has_glyph(char32_t code_point) const;
};

// What a family list is resolved for.
struct FontProperties {
  float weight = 400;
  float width = 1.0f;  // stretch ratio, 1.0 normal
  FontSlant slant = FontSlant::Normal;
};

struct FontCollectionOptions {
  // A fonts.conf to use instead of the system configuration (tests use
  // platform/text/testdata/fonts.conf so results match on every machine).
  std::optional<std::filesystem::path> config_file;
};

// Splits a family list written in style-sheet syntax ("a, 'b c', \"d\"") into
// names, stripping white space and quotes. Empty names are dropped.
std::vector<std::string> parse_family_list(std::string_view families);

class FontCollection {
 public:
  [[nodiscard]] static base::Result<std::shared_ptr<FontCollection>, FontFailure> create(
      const FontCollectionOptions& options = {});
  ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  // Resolves one family name (a real family or a generic one such as
  // "sans-serif", "monospace", "system-ui", "emoji") to the best face for the
  // properties. None when no face of that family exists.
  std::optional<FontId> match_family(std::string_view family, const FontProperties& properties);
  // Resolves a family list: the first family that exists, else the
  // collection's default sans-serif face. Always answers.
  FontId resolve(std::string_view family_list, const FontProperties& properties);
  // A face that has a glyph for `code_point`, for text the requested fonts do
  // not cover (Han, Hangul, emoji, …); `prefer_color` asks for a colour face
  // first (emoji presentation). `language` is a BCP 47 tag or empty.
  std::optional<FontId> fallback_for(char32_t code_point, const FontProperties& properties, bool prefer_color,
                                     std::string_view language = {});

  // Adds every face of a font file or collection held in `bytes`; answers
  // their ids in face order. Added faces take part in family matching
  // (before system faces of the same family) and in fallback.
  [[nodiscard]] base::Result<std::vector<FontId>, FontFailure> add_font_bytes(std::vector<std::uint8_t> bytes);
  [[nodiscard]] base::Result<std::vector<FontId>, FontFailure> add_font_blob(std::shared_ptr<const FontBlob> blob);

  // All family names known to the collection (fontconfig's and added ones),
  // sorted, without duplicates.
  std::vector<std::string> family_names();

  // The face of an id handed out by this collection.
  const FontFace& face(FontId id) const;
  std::size_t face_count() const;
  // Changes whenever fonts are added, so results that depend on which faces
  // exist (family matching, fallback) can be cached against it.
  std::uint64_t generation() const;
  // The id of (blob, face index) when that face was loaded already.
  std::optional<FontId> find_face(std::uint64_t blob_id, std::uint32_t face_index) const;

 private:
  struct State;
  explicit FontCollection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform::text
