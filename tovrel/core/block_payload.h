// tovrel/core/block_payload.h — the content of one block.
//
// Fourteen variants; `Unknown` keeps a stored payload that matches none of the
// tagged forms as its exact JSON text and is written back byte for byte.
//
//   BlockPayload p = BlockPayload::rich_text({{"hi", {}}});
//   p.plain_text()   → "hi"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrel/core/collection_payload.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/core/media_payloads.h"
#include "tovrel/core/table_payload.h"
#include "tovrel/core/unknown_wire.h"
#include "tovrel/core/versioned_envelope.h"

namespace tovrel::core {

struct RichTextBody {
  std::vector<InlineSpan> spans;
  friend bool operator==(const RichTextBody&, const RichTextBody&) = default;
};
struct CodeBody {
  std::optional<std::string> language;
  std::string text;
  friend bool operator==(const CodeBody&, const CodeBody&) = default;
};
struct HtmlBody {
  std::string html;
  bool sanitized = false;
  friend bool operator==(const HtmlBody&, const HtmlBody&) = default;
};
// The envelope of an opaque payload carries the block_payload domain; the
// content store and the clipboard checks refuse any other domain.
struct OpaqueBody {
  VersionedEnvelope envelope;
  std::string plain_text_fallback;
  friend bool operator==(const OpaqueBody&, const OpaqueBody&) = default;
};
struct EmptyBody {
  friend bool operator==(const EmptyBody&, const EmptyBody&) = default;
};

struct BlockPayload {
  // Declaration order: Unknown stands after Opaque and before Empty.
  enum class Variant : std::uint8_t {
    RichText, Code, Table, Columns, Image, Video, Collection, File, Whiteboard, Embed, Html, Opaque, Unknown, Empty
  };
  using Value = std::variant<RichTextBody, CodeBody, TablePayload, ColumnsGroupPayload, ImagePayload, VideoPayload,
                             CollectionPayload, FilePayload, WhiteboardPayload, EmbedPayload, HtmlBody, OpaqueBody,
                             UnknownWire, EmptyBody>;
  Value value = EmptyBody{};

  BlockPayload() = default;
  template <class T>
    requires std::is_constructible_v<Value, T&&> && (!std::is_same_v<std::decay_t<T>, BlockPayload>)
  BlockPayload(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: implicit on purpose

  static BlockPayload rich_text(std::vector<InlineSpan> spans) { return RichTextBody{std::move(spans)}; }
  static BlockPayload empty() { return EmptyBody{}; }

  Variant variant() const { return static_cast<Variant>(value.index()); }
  bool is(Variant v) const { return variant() == v; }
  template <class T>
  const T* get_if() const { return std::get_if<T>(&value); }
  template <class T>
  T* get_if() { return std::get_if<T>(&value); }

  // The plain text the content store keeps beside the payload (see the .cpp).
  std::string plain_text() const;

  friend bool operator==(const BlockPayload&, const BlockPayload&) = default;
};

// The thirteen tagged names in declaration order ("RichText" … "Empty").
extern const std::string_view kBlockPayloadNames[13];
std::string_view block_payload_variant_name(BlockPayload::Variant v);

}  // namespace tovrel::core
