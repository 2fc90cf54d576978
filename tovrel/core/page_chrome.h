// tovrel/core/page_chrome.h — a page's icon and cover, and references to stored assets.
//
//   icon:  {"type":"emoji","emoji":"🚀"}   {"type":"asset","asset":{"source":"assets/a.png",…}}
//   cover: {"type":"external","url":"https://…","position_y":500}   {"type":"asset","asset":{…},"position_y":500}
//   asset reference: {"source":"s","media_type":null,"name":null,"size_bytes":null}
// The tag may stand anywhere on read; the program writes it first.
//
// A stored icon or cover text that does not read opens as no icon or cover,
// and its text is kept and written back unchanged until the user sets a new
// one, so an unreadable (for instance newer) value is never erased by a save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/base/uuid.h"
#include "platform/json/json.h"
#include "tovrel/core/codec_macros.h"

namespace tovrel::core {

struct AssetRef {
  std::string source;
  std::optional<std::string> media_type;
  std::optional<std::string> name;
  std::optional<std::uint64_t> size_bytes;
  friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

struct EmojiIcon {
  std::string emoji;
  friend bool operator==(const EmojiIcon&, const EmojiIcon&) = default;
};
struct AssetIcon {
  AssetRef asset;
  friend bool operator==(const AssetIcon&, const AssetIcon&) = default;
};
struct PageIcon : std::variant<EmojiIcon, AssetIcon> {
  using variant::variant;
};

struct ExternalCover {
  std::string url;
  std::uint16_t position_y = 0;
  friend bool operator==(const ExternalCover&, const ExternalCover&) = default;
};
struct AssetCover {
  AssetRef asset;
  std::uint16_t position_y = 0;
  friend bool operator==(const AssetCover&, const AssetCover&) = default;
};
struct PageCover : std::variant<ExternalCover, AssetCover> {
  using variant::variant;
};

// The vertical position the editor's cover command stores: at most 1000.
inline std::uint16_t cover_position_from_command(std::uint64_t position_y_milli) {
  return static_cast<std::uint16_t>(position_y_milli > 1000 ? 1000 : position_y_milli);
}

// PageIcon::to_stored_json / from_stored_json and the same for PageCover.
std::string page_icon_to_stored_json(const PageIcon& icon);
std::string page_cover_to_stored_json(const PageCover& cover);
[[nodiscard]] platform::json::Result<PageIcon> page_icon_from_stored_json(std::string_view text);
[[nodiscard]] platform::json::Result<PageCover> page_cover_from_stored_json(std::string_view text);

// The two stored texts of a document (no text: no icon / no cover).
struct StoredPageChromeTexts {
  std::optional<std::string> icon_json;
  std::optional<std::string> cover_json;
};

// What opening a document hands to the runtime.
struct PageChrome {
  std::optional<PageIcon> icon;
  std::optional<PageCover> cover;
  // A stored text that did not read, kept to be written back unchanged.
  std::optional<std::string> unreadable_icon_json;
  std::optional<std::string> unreadable_cover_json;

  void set_icon(std::optional<PageIcon> v) {
    icon = std::move(v);
    unreadable_icon_json.reset();
  }
  void set_cover(std::optional<PageCover> v) {
    cover = std::move(v);
    unreadable_cover_json.reset();
  }
};

// read_stored_page_chrome: never fails; an unreadable text opens as absent
// and is kept in `unreadable_*`.
PageChrome read_stored_page_chrome(const StoredPageChromeTexts& texts);
// The texts a save stores: the current value, else the kept unreadable text, else none.
StoredPageChromeTexts stored_page_chrome_texts(const PageChrome& chrome);

// IconRef: the icon of a workspace, notebook or tree node, adjacently tagged:
//   {"type":"system","value":"folder"}   {"type":"asset","value":"<uuid>"}
struct AssetId {
  platform::base::Uuid id;
  friend bool operator==(const AssetId&, const AssetId&) = default;
};
struct SystemIconRef {
  std::string value;
  friend bool operator==(const SystemIconRef&, const SystemIconRef&) = default;
};
struct EmojiIconRef {
  std::string value;
  friend bool operator==(const EmojiIconRef&, const EmojiIconRef&) = default;
};
struct AssetIconRef {
  AssetId value;
  friend bool operator==(const AssetIconRef&, const AssetIconRef&) = default;
};
struct AssetSourceIconRef {
  std::string value;
  friend bool operator==(const AssetSourceIconRef&, const AssetSourceIconRef&) = default;
};
struct IconRef : std::variant<SystemIconRef, EmojiIconRef, AssetIconRef, AssetSourceIconRef> {
  using variant::variant;
  enum class Kind : std::uint8_t { System, Emoji, Asset, AssetSource };
};
// icon_ref_tag_from_str: "system", "emoji", "asset", "asset_source", or the
// unknown-variant error listing the four tags.
[[nodiscard]] platform::json::Result<IconRef::Kind> icon_ref_tag_from_str(std::string_view tag);

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::AssetRef);
TOVREL_DECLARE_CODEC(tovrel::core::PageIcon);
TOVREL_DECLARE_CODEC(tovrel::core::PageCover);
TOVREL_DECLARE_CODEC(tovrel::core::AssetId);
TOVREL_DECLARE_CODEC(tovrel::core::IconRef);
