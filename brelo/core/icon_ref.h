// brelo/core/icon_ref.h — the icon of a workspace, knowledge base or node.
//
// Stored as compact JSON {"type":…,"value":…} (see icon_json.h):
//   IconRef::emoji("📘")                 -> {"type":"emoji","value":"📘"}
//   IconRef::asset(uuid)                 -> {"type":"asset","value":"<hyphenated id>"}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/base/uuid.h"

namespace brelo::core {

struct IconRef {
  enum class Kind : std::uint8_t { System, Emoji, Asset, AssetSource };

  Kind kind = Kind::Emoji;
  std::string text;               // System, Emoji, AssetSource
  platform::base::Uuid asset_id;  // Asset

  static IconRef system(std::string name) { return {Kind::System, std::move(name), {}}; }
  static IconRef emoji(std::string emoji) { return {Kind::Emoji, std::move(emoji), {}}; }
  static IconRef asset(platform::base::Uuid id) { return {Kind::Asset, {}, id}; }
  static IconRef asset_source(std::string source) { return {Kind::AssetSource, std::move(source), {}}; }

  // Equal when the kinds match and so do the values (text bytes, or asset id).
  friend bool operator==(const IconRef& a, const IconRef& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::Asset ? a.asset_id == b.asset_id : a.text == b.text;
  }
};

// The JSON tag of a kind: "system", "emoji", "asset", "asset_source".
std::string_view icon_tag(IconRef::Kind kind);

}  // namespace brelo::core
