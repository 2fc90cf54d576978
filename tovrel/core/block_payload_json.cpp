#include "tovrel/core/block_payload_json.h"

#include "tovrel/core/unknown_wire_json.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using pj::field;

constexpr auto kImage =
    pj::record("ImagePayload", field("source", &ImagePayload::source), field("alt", &ImagePayload::alt),
               field("caption", &ImagePayload::caption).with<RichTextContentCodec>().or_default(),
               field("display_width_ratio_milli", &ImagePayload::display_width_ratio_milli));

constexpr auto kVideo = pj::record(
    "VideoPayload", field("source", &VideoPayload::source), field("title", &VideoPayload::title).or_default(),
    field("caption", &VideoPayload::caption).with<RichTextContentCodec>().or_default(),
    field("poster", &VideoPayload::poster).skip_if_none().or_default(),
    field("media_type", &VideoPayload::media_type).skip_if_none().or_default(),
    field("intrinsic_width", &VideoPayload::intrinsic_width).skip_if_none().or_default(),
    field("intrinsic_height", &VideoPayload::intrinsic_height).skip_if_none().or_default(),
    field("duration_millis", &VideoPayload::duration_millis).skip_if_none().or_default(),
    field("display_width_ratio_milli", &VideoPayload::display_width_ratio_milli));

constexpr auto kFile = pj::record("FilePayload", field("name", &FilePayload::name),
                                  field("source", &FilePayload::source), field("size_bytes", &FilePayload::size_bytes));
constexpr auto kEmbed = pj::record("EmbedPayload", field("url", &EmbedPayload::url), field("title", &EmbedPayload::title));
constexpr auto kColumnSpec =
    pj::record("ColumnSpec", field("block_id", &ColumnSpec::block_id), field("weight", &ColumnSpec::weight));
constexpr auto kColumns = pj::record(
    "ColumnsGroupPayload", field("columns", &ColumnsGroupPayload::columns),
    field("gap_milli", &ColumnsGroupPayload::gap_milli).or_else([]() -> std::uint16_t { return kDefaultColumnGapMilli; }));
constexpr auto kWhiteboard = pj::record("WhiteboardPayload", field("scene_json", &WhiteboardPayload::scene_json));

constexpr auto kProperty = pj::record(
    "CollectionPropertyPayload", field("property_id", &CollectionPropertyPayload::property_id),
    field("name", &CollectionPropertyPayload::name), field("kind", &CollectionPropertyPayload::kind),
    field("required", &CollectionPropertyPayload::required).or_default());
constexpr auto kView =
    pj::record("CollectionViewPayload", field("view_id", &CollectionViewPayload::view_id),
               field("name", &CollectionViewPayload::name), field("layout", &CollectionViewPayload::layout));
constexpr auto kCollection = pj::record(
    "CollectionPayload", field("collection_id", &CollectionPayload::collection_id),
    field("title", &CollectionPayload::title).with<RichTextContentCodec>().or_default(),
    field("schema_version", &CollectionPayload::schema_version).or_else([]() -> std::uint32_t { return 1; }),
    field("properties", &CollectionPayload::properties).or_default(),
    field("views", &CollectionPayload::views).or_default(),
    field("active_view_id", &CollectionPayload::active_view_id).skip_if_none().or_default());

constexpr auto kPayload = pj::tagged_enum<BlockPayload::Value>(
    "BlockPayload", pj::struct_variant<RichTextBody>("RichText", field("spans", &RichTextBody::spans)),
    pj::struct_variant<CodeBody>("Code", field("language", &CodeBody::language), field("text", &CodeBody::text)),
    pj::newtype_variant<TablePayload>("Table"), pj::newtype_variant<ColumnsGroupPayload>("Columns"),
    pj::newtype_variant<ImagePayload>("Image"), pj::newtype_variant<VideoPayload>("Video"),
    pj::newtype_variant<CollectionPayload>("Collection"), pj::newtype_variant<FilePayload>("File"),
    pj::newtype_variant<WhiteboardPayload>("Whiteboard"), pj::newtype_variant<EmbedPayload>("Embed"),
    pj::struct_variant<HtmlBody>("Html", field("html", &HtmlBody::html), field("sanitized", &HtmlBody::sanitized)),
    pj::struct_variant<OpaqueBody>("Opaque", field("envelope", &OpaqueBody::envelope),
                                   field("plain_text_fallback", &OpaqueBody::plain_text_fallback)),
    pj::unit_variant<EmptyBody>("Empty"));

}  // namespace

pj::Result<BlockPayload> block_payload_tagged_read(std::string_view text) {
  pj::Reader r(text);
  BlockPayload p;
  PLATFORM_TRY_VOID(kPayload.read(r, p.value));
  PLATFORM_TRY_VOID(r.end());
  return p;
}

pj::Status block_payload_deserialize_lenient(pj::Reader& r, BlockPayload& out) {
  return read_or_keep_unknown(
      r, out, [](pj::Reader& in, BlockPayload& p) { return kPayload.read(in, p.value); }, block_payload_tagged_read,
      [](UnknownWire wire) { return BlockPayload(std::move(wire)); });
}

pj::Result<BlockPayload> parse_block_payload_json(std::string_view text) { return pj::from_json<BlockPayload>(text); }

void block_payload_serialize(pj::Writer& w, const BlockPayload& payload) {
  if (const auto* unknown = payload.get_if<UnknownWire>()) {
    w.raw(unknown->json);
    return;
  }
  kPayload.write(w, payload.value);
}

std::string block_payload_to_json(const BlockPayload& payload) { return pj::to_json(payload); }

pj::Status write_block_payload_json(const BlockPayload& payload, std::string& out) {
  if (payload.is(BlockPayload::Variant::Unknown))
    return std::unexpected(pj::Error::custom("the enum variant BlockPayload::Unknown cannot be serialized"));
  pj::Writer w(out);
  kPayload.write(w, payload.value);
  return {};
}

}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;
TOVREL_SCHEMA_CODEC(ImagePayload, kImage)
TOVREL_SCHEMA_CODEC(VideoPayload, kVideo)
TOVREL_SCHEMA_CODEC(FilePayload, kFile)
TOVREL_SCHEMA_CODEC(EmbedPayload, kEmbed)
TOVREL_SCHEMA_CODEC(ColumnSpec, kColumnSpec)
TOVREL_SCHEMA_CODEC(ColumnsGroupPayload, kColumns)
TOVREL_SCHEMA_CODEC(WhiteboardPayload, kWhiteboard)
TOVREL_SCHEMA_CODEC(CollectionPropertyPayload, kProperty)
TOVREL_SCHEMA_CODEC(CollectionViewPayload, kView)
TOVREL_SCHEMA_CODEC(CollectionPayload, kCollection)
}  // namespace platform::json
