#include "tovrel/core/page_chrome.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using pj::field;

constexpr auto kAssetRef = pj::record("AssetRef", field("source", &AssetRef::source),
                                      field("media_type", &AssetRef::media_type), field("name", &AssetRef::name),
                                      field("size_bytes", &AssetRef::size_bytes));

constexpr auto kIcon = pj::internally_tagged<PageIcon>(
    "PageIcon", "type", pj::struct_variant<EmojiIcon>("emoji", field("emoji", &EmojiIcon::emoji)),
    pj::struct_variant<AssetIcon>("asset", field("asset", &AssetIcon::asset)));

constexpr auto kCover = pj::internally_tagged<PageCover>(
    "PageCover", "type",
    pj::struct_variant<ExternalCover>("external", field("url", &ExternalCover::url),
                                      field("position_y", &ExternalCover::position_y)),
    pj::struct_variant<AssetCover>("asset", field("asset", &AssetCover::asset),
                                   field("position_y", &AssetCover::position_y)));

constexpr std::string_view kIconRefTags[] = {"system", "emoji", "asset", "asset_source"};

constexpr auto kIconRef = pj::adjacently_tagged<IconRef>(
    "IconRef", "type", "value", pj::newtype_variant("system", &SystemIconRef::value),
    pj::newtype_variant("emoji", &EmojiIconRef::value), pj::newtype_variant("asset", &AssetIconRef::value),
    pj::newtype_variant("asset_source", &AssetSourceIconRef::value));

}  // namespace

pj::Result<IconRef::Kind> icon_ref_tag_from_str(std::string_view tag) {
  for (std::size_t i = 0; i < std::size(kIconRefTags); ++i)
    if (kIconRefTags[i] == tag) return static_cast<IconRef::Kind>(i);
  return std::unexpected(pj::unknown_variant(tag, kIconRefTags));
}

std::string page_icon_to_stored_json(const PageIcon& icon) { return pj::to_json(icon); }
std::string page_cover_to_stored_json(const PageCover& cover) { return pj::to_json(cover); }
pj::Result<PageIcon> page_icon_from_stored_json(std::string_view text) { return pj::from_json<PageIcon>(text); }
pj::Result<PageCover> page_cover_from_stored_json(std::string_view text) { return pj::from_json<PageCover>(text); }

PageChrome read_stored_page_chrome(const StoredPageChromeTexts& texts) {
  PageChrome chrome;
  if (texts.icon_json) {
    if (auto icon = page_icon_from_stored_json(*texts.icon_json)) chrome.icon = std::move(*icon);
    else chrome.unreadable_icon_json = texts.icon_json;
  }
  if (texts.cover_json) {
    if (auto cover = page_cover_from_stored_json(*texts.cover_json)) chrome.cover = std::move(*cover);
    else chrome.unreadable_cover_json = texts.cover_json;
  }
  return chrome;
}

StoredPageChromeTexts stored_page_chrome_texts(const PageChrome& chrome) {
  StoredPageChromeTexts out;
  if (chrome.icon) out.icon_json = page_icon_to_stored_json(*chrome.icon);
  else out.icon_json = chrome.unreadable_icon_json;
  if (chrome.cover) out.cover_json = page_cover_to_stored_json(*chrome.cover);
  else out.cover_json = chrome.unreadable_cover_json;
  return out;
}

}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;

TOVREL_SCHEMA_CODEC(AssetRef, kAssetRef)
TOVREL_SCHEMA_CODEC(PageIcon, kIcon)
TOVREL_SCHEMA_CODEC(PageCover, kCover)

TOVREL_SCHEMA_CODEC(IconRef, kIconRef)

Status Codec<AssetId>::read(Reader& r, AssetId& out) {
  return r.read_str_with("a UUID string", [&](std::string_view s) -> Status {
    auto u = platform::base::Uuid::parse(s);
    if (!u) return std::unexpected(Error::custom(u.error().display()));
    out.id = *u;
    return {};
  });
}
void Codec<AssetId>::write(Writer& w, const AssetId& v) { w.string(v.id.to_string()); }

}  // namespace platform::json
