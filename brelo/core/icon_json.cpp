#include "brelo/core/icon_json.h"

#include <array>
#include <optional>

#include "platform/json/reader.h"
#include "platform/json/writer.h"

namespace brelo::core {

namespace pj = platform::json;

namespace {

constexpr std::array<std::string_view, 4> kTags = {"system", "emoji", "asset", "asset_source"};
constexpr std::string_view kExpecting = "adjacently tagged enum IconRef";

[[nodiscard]] pj::Result<std::size_t> match_tag(std::string_view name) {
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i] == name) return i;
  }
  return std::unexpected(pj::unknown_variant(name, kTags));
}

// Reads the "value" member for the kind `tag` from the reader's next value.
[[nodiscard]] pj::Status read_value(pj::Reader& reader, std::size_t tag, IconRef& out) {
  out.kind = static_cast<IconRef::Kind>(tag);
  if (out.kind != IconRef::Kind::Asset) return reader.read_string(out.text);
  return reader.read_str_with("a formatted UUID string", [&](std::string_view s) -> pj::Status {
    auto id = platform::base::Uuid::parse(s);
    if (!id) return std::unexpected(pj::Error::custom(id.error().display()));
    out.asset_id = *id;
    return {};
  });
}

[[nodiscard]] pj::Status read_icon(pj::Reader& reader, IconRef& out) {
  auto visit_map = [&](pj::MapAccess& map) -> pj::Status {
    std::optional<std::size_t> tag;
    bool have_value = false;
    std::optional<std::string> buffered;  // "value" seen before "type"
    for (;;) {
      PLATFORM_TRY(auto key, map.next_key());
      if (!key) break;
      if (*key == "type") {
        if (tag) return std::unexpected(pj::duplicate_field("type"));
        PLATFORM_TRY_VOID(map.colon());
        PLATFORM_TRY(tag, reader.read_identifier(match_tag));
      } else if (*key == "value") {
        if (have_value) return std::unexpected(pj::duplicate_field("value"));
        have_value = true;
        PLATFORM_TRY_VOID(map.colon());
        if (tag) {
          PLATFORM_TRY_VOID(read_value(reader, *tag, out));
        } else {
          PLATFORM_TRY(std::string_view raw, reader.capture_content());
          buffered = std::string(raw);
        }
      } else {
        PLATFORM_TRY_VOID(map.skip_value());
      }
    }
    if (!tag) return std::unexpected(pj::missing_field("type"));
    if (!have_value) return std::unexpected(pj::missing_field("value"));
    if (buffered) {
      pj::Reader content(*buffered, pj::Reader::Mode::Content);
      PLATFORM_TRY_VOID(read_value(content, *tag, out));
    }
    return {};
  };
  auto visit_seq = [&](pj::SeqAccess& seq) -> pj::Status {
    PLATFORM_TRY(bool has_tag, seq.next());
    if (!has_tag) return std::unexpected(pj::invalid_length(0, kExpecting));
    PLATFORM_TRY(std::size_t tag, reader.read_identifier(match_tag));
    PLATFORM_TRY(bool has_value, seq.next());
    if (!has_value) return std::unexpected(pj::invalid_length(1, kExpecting));
    return read_value(reader, tag, out);
  };
  return reader.read_struct(kExpecting, visit_map, visit_seq);
}

}  // namespace

std::string write_icon_json(const IconRef& icon) {
  std::string out;
  pj::Writer writer(out);
  writer.begin_object();
  writer.key("type");
  writer.string(icon_tag(icon.kind));
  writer.key("value");
  if (icon.kind == IconRef::Kind::Asset) {
    writer.string(icon.asset_id.to_string());
  } else {
    writer.string(icon.text);
  }
  writer.end_object();
  return out;
}

std::expected<IconRef, std::string> read_icon_json(std::string_view text) {
  pj::Reader reader(text);
  IconRef icon;
  if (auto r = read_icon(reader, icon); !r) return std::unexpected(r.error().to_string());
  if (auto r = reader.end(); !r) return std::unexpected(r.error().to_string());
  return icon;
}

std::expected<IconRef, std::string> read_icon_value(const platform::json::Value& value) {
  return read_icon_json(value.to_json());
}

std::expected<std::uint8_t, std::string> read_icon_tag(std::string_view tag) {
  auto index = match_tag(tag);
  if (!index) return std::unexpected(index.error().to_string());
  return static_cast<std::uint8_t>(*index);
}

}  // namespace brelo::core
