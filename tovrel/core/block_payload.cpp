#include "tovrel/core/block_payload.h"

namespace tovrel::core {

const std::string_view kBlockPayloadNames[13] = {"RichText", "Code",       "Table", "Columns", "Image",
                                                 "Video",    "Collection", "File",  "Whiteboard", "Embed",
                                                 "Html",     "Opaque",     "Empty"};

std::string_view block_payload_variant_name(BlockPayload::Variant v) {
  switch (v) {
    case BlockPayload::Variant::Unknown: return "Unknown";
    case BlockPayload::Variant::Empty: return "Empty";
    default: return kBlockPayloadNames[static_cast<std::size_t>(v)];
  }
}

namespace {

struct PlainText {
  std::string operator()(const RichTextBody& b) const { return rich_text_plain_text(b.spans); }
  std::string operator()(const CodeBody& b) const { return b.text; }
  std::string operator()(const TablePayload& t) const { return table_rows_plain_text(t.rows); }
  std::string operator()(const ColumnsGroupPayload&) const { return {}; }
  std::string operator()(const ImagePayload& p) const { return p.alt + " " + rich_text_plain_text(p.caption); }
  std::string operator()(const VideoPayload& p) const {
    return p.title + " " + rich_text_plain_text(p.caption) + " " + p.source;
  }
  std::string operator()(const CollectionPayload& p) const { return rich_text_plain_text(p.title); }
  std::string operator()(const FilePayload& p) const { return p.name; }
  std::string operator()(const WhiteboardPayload&) const { return "whiteboard"; }
  std::string operator()(const EmbedPayload& p) const { return p.title + " " + p.url; }
  std::string operator()(const HtmlBody& b) const { return b.html; }
  std::string operator()(const OpaqueBody& b) const { return b.plain_text_fallback; }
  std::string operator()(const UnknownWire&) const { return {}; }
  std::string operator()(const EmptyBody&) const { return {}; }
};

}  // namespace

std::string BlockPayload::plain_text() const { return std::visit(PlainText{}, value); }

}  // namespace tovrel::core
