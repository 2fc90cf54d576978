#include "brelo/core/icon_ref.h"

namespace brelo::core {

std::string_view icon_tag(IconRef::Kind kind) {
  switch (kind) {
    case IconRef::Kind::System: return "system";
    case IconRef::Kind::Emoji: return "emoji";
    case IconRef::Kind::Asset: return "asset";
    case IconRef::Kind::AssetSource: return "asset_source";
  }
  return "emoji";
}

}  // namespace brelo::core
