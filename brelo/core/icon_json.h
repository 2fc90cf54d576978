// brelo/core/icon_json.h — the JSON form of IconRef.
//
//   write_icon_json(IconRef::emoji("📘"))             == R"({"type":"emoji","value":"📘"})"
//   read_icon_json(R"({"value":"x","type":"system"})") -> IconRef::system("x")
//   read_icon_json(R"({"type":"Emoji","value":"x"})")
//     -> "unknown variant `Emoji`, expected one of `system`, `emoji`, `asset`, `asset_source` at line 1 column 15"
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "brelo/core/icon_ref.h"
#include "platform/json/value.h"

namespace brelo::core {

// Compact JSON: "type" first, then "value".
std::string write_icon_json(const IconRef& icon);

// Reads one icon from JSON text (object or two-element array form; only white
// space may follow). The failure is the JSON reader's message.
[[nodiscard]] std::expected<IconRef, std::string> read_icon_json(std::string_view text);

// Reads one icon from an already parsed value.
[[nodiscard]] std::expected<IconRef, std::string> read_icon_value(const platform::json::Value& value);

// The tag reader: "system" -> 0 … "asset_source" -> 3, or the unknown-variant text.
[[nodiscard]] std::expected<std::uint8_t, std::string> read_icon_tag(std::string_view tag);

}  // namespace brelo::core
