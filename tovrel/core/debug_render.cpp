#include "tovrel/core/debug_render.h"

#include "tovrel/core/rich_block_kind.h"

namespace tovrel::core {

namespace {

using platform::base::DebugRaw;
using platform::base::DebugStruct;
using platform::base::DebugTuple;

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

void name(std::string& out, std::string_view n) { out += n; }

// A kept JSON text, shown unquoted.
struct RawJsonText {
  std::string_view text;
};
void debug_fmt(std::string& out, RawJsonText raw, bool pretty, int indent) {
  DebugTuple(out, "RawValue", pretty, indent).field_with([&](std::string& o, bool, int) { o += raw.text; }).finish();
}

struct RangeOf {
  std::uint64_t start, end;
};
void debug_fmt(std::string& out, RangeOf r, bool, int) {
  out += std::to_string(r.start);
  out += "..";
  out += std::to_string(r.end);
}

}  // namespace

#define TOVREL_DEBUG(T) \
  void debug_fmt(std::string& out, const T& v, [[maybe_unused]] bool pretty, [[maybe_unused]] int indent)
#define S(N) DebugStruct(out, N, pretty, indent)

TOVREL_DEBUG(UnknownWire) {
  S("UnknownWire").field("tag", v.tag).field("json", RawJsonText{v.json}).field("reason", v.reason).finish();
}
TOVREL_DEBUG(SchemaVersion) { S("SchemaVersion").field("major", v.major).field("minor", v.minor).finish(); }
TOVREL_DEBUG(EnvelopeDomain) { name(out, envelope_domain_debug_name(v)); }
TOVREL_DEBUG(VersionedEnvelope) {
  S("VersionedEnvelope").field("domain", v.domain).field("version", v.version).field("body", RawJsonText{v.body}).finish();
}
TOVREL_DEBUG(InlineMark) {
  const std::string_view n = inline_mark_name(v.kind);
  if (v.has_href()) S(n).field("href", v.value).finish();
  else if (v.kind >= InlineMark::Kind::Color) DebugTuple(out, n, pretty, indent).field(v.value).finish();
  else name(out, n);
}
TOVREL_DEBUG(InlineSpan) { S("InlineSpan").field("text", v.text).field("marks", v.marks).finish(); }
TOVREL_DEBUG(CalloutVariant) { name(out, kCalloutVariantNames[static_cast<int>(v)]); }
TOVREL_DEBUG(RichBlockKind) {
  using V = RichBlockKind::Variant;
  const std::string_view n = rich_block_kind_name(v.variant());
  switch (v.variant()) {
    case V::Heading: S(n).field("level", v.level()).finish(); return;
    case V::Callout: S(n).field("variant", v.callout_variant()).finish(); return;
    case V::Todo: S(n).field("checked", v.checked()).finish(); return;
    case V::Code: S(n).field("language", v.language()).finish(); return;
    case V::Custom: DebugTuple(out, n, pretty, indent).field(v.custom_name()).finish(); return;
    case V::Unknown: DebugTuple(out, n, pretty, indent).field(v.unknown_wire()).finish(); return;
    default: name(out, n);
  }
}

TOVREL_DEBUG(TableLength) {
  if (v.is_auto()) name(out, "Auto");
  else DebugTuple(out, "Px", pretty, indent).field(*v.px).finish();
}
TOVREL_DEBUG(TableCellAlign) { name(out, kTableCellAlignNames[static_cast<int>(v)]); }
TOVREL_DEBUG(TableCellMerge) {
  switch (v.kind) {
    case TableCellMerge::Kind::Unmerged: name(out, "Unmerged"); return;
    case TableCellMerge::Kind::Origin: S("Origin").field("row_span", v.a).field("col_span", v.b).finish(); return;
    case TableCellMerge::Kind::Covered: S("Covered").field("origin_row", v.a).field("origin_col", v.b).finish(); return;
  }
}
TOVREL_DEBUG(TableCellStyle) { S("TableCellStyle").field("background_color", v.background_color).finish(); }
TOVREL_DEBUG(TableHeaderStyle) {
  S("TableHeaderStyle")
      .field("row_background_color", v.row_background_color)
      .field("column_background_color", v.column_background_color)
      .finish();
}
TOVREL_DEBUG(TableCellPayload) {
  S("TableCellPayload").field("spans", v.spans).field("align", v.align).field("merge", v.merge).field("style", v.style).finish();
}
TOVREL_DEBUG(TableRowPayload) { S("TableRowPayload").field("cells", v.cells).field("height", v.height).finish(); }
TOVREL_DEBUG(TableColumnPayload) { S("TableColumnPayload").field("width", v.width).finish(); }
TOVREL_DEBUG(TableRange) {
  S("TableRange").field("start_row", v.start_row).field("start_col", v.start_col).field("end_row", v.end_row).field("end_col", v.end_col).finish();
}
TOVREL_DEBUG(TablePayload) {
  S("TablePayload")
      .field("rows", v.rows)
      .field("columns", v.columns)
      .field("header_rows", v.header_rows)
      .field("header_cols", v.header_cols)
      .field("header_style", v.header_style)
      .finish();
}

TOVREL_DEBUG(ImagePayload) {
  S("ImagePayload").field("source", v.source).field("alt", v.alt).field("caption", v.caption)
      .field("display_width_ratio_milli", v.display_width_ratio_milli).finish();
}
TOVREL_DEBUG(VideoPayload) {
  S("VideoPayload").field("source", v.source).field("title", v.title).field("caption", v.caption)
      .field("poster", v.poster).field("media_type", v.media_type).field("intrinsic_width", v.intrinsic_width)
      .field("intrinsic_height", v.intrinsic_height).field("duration_millis", v.duration_millis)
      .field("display_width_ratio_milli", v.display_width_ratio_milli).finish();
}
TOVREL_DEBUG(FilePayload) { S("FilePayload").field("name", v.name).field("source", v.source).field("size_bytes", v.size_bytes).finish(); }
TOVREL_DEBUG(EmbedPayload) { S("EmbedPayload").field("url", v.url).field("title", v.title).finish(); }
TOVREL_DEBUG(ColumnSpec) { S("ColumnSpec").field("block_id", v.block_id).field("weight", v.weight).finish(); }
TOVREL_DEBUG(ColumnsGroupPayload) { S("ColumnsGroupPayload").field("columns", v.columns).field("gap_milli", v.gap_milli).finish(); }
TOVREL_DEBUG(WhiteboardPayload) { S("WhiteboardPayload").field("scene_json", v.scene_json).finish(); }
TOVREL_DEBUG(CollectionPropertyKind) { name(out, kCollectionPropertyKindNames[static_cast<int>(v)]); }
TOVREL_DEBUG(CollectionViewLayout) { name(out, kCollectionViewLayoutNames[static_cast<int>(v)]); }
TOVREL_DEBUG(CollectionPropertyPayload) {
  S("CollectionPropertyPayload").field("property_id", v.property_id).field("name", v.name).field("kind", v.kind)
      .field("required", v.required).finish();
}
TOVREL_DEBUG(CollectionViewPayload) {
  S("CollectionViewPayload").field("view_id", v.view_id).field("name", v.name).field("layout", v.layout).finish();
}
TOVREL_DEBUG(CollectionPayload) {
  S("CollectionPayload").field("collection_id", v.collection_id).field("title", v.title)
      .field("schema_version", v.schema_version).field("properties", v.properties).field("views", v.views)
      .field("active_view_id", v.active_view_id).finish();
}

TOVREL_DEBUG(BlockPayload) {
  auto tuple = [&](std::string_view n, const auto& value) { DebugTuple(out, n, pretty, indent).field(value).finish(); };
  std::visit(Overloaded{
                 [&](const RichTextBody& b) { S("RichText").field("spans", b.spans).finish(); },
                 [&](const CodeBody& b) { S("Code").field("language", b.language).field("text", b.text).finish(); },
                 [&](const TablePayload& t) { tuple("Table", t); },
                 [&](const ColumnsGroupPayload& c) { tuple("Columns", c); },
                 [&](const ImagePayload& p) { tuple("Image", p); },
                 [&](const VideoPayload& p) { tuple("Video", p); },
                 [&](const CollectionPayload& p) { tuple("Collection", p); },
                 [&](const FilePayload& p) { tuple("File", p); },
                 [&](const WhiteboardPayload& p) { tuple("Whiteboard", p); },
                 [&](const EmbedPayload& p) { tuple("Embed", p); },
                 [&](const HtmlBody& b) { S("Html").field("html", b.html).field("sanitized", b.sanitized).finish(); },
                 [&](const OpaqueBody& b) {
                   S("Opaque").field("envelope", b.envelope).field("plain_text_fallback", b.plain_text_fallback).finish();
                 },
                 [&](const UnknownWire& u) { tuple("Unknown", u); },
                 [&](const EmptyBody&) { name(out, "Empty"); },
             },
             v.value);
}

TOVREL_DEBUG(BlockTextAlign) { name(out, kBlockTextAlignNames[static_cast<int>(v)]); }
TOVREL_DEBUG(BlockAttrs) {
  S("BlockAttrs").field("color", v.color).field("background_color", v.background_color).field("text_align", v.text_align)
      .field("indent", v.indent).field("folded", v.folded).field("locked", v.locked).field("custom", v.custom).finish();
}
TOVREL_DEBUG(BlockLayoutMeta) {
  S("BlockLayoutMeta").field("block_id", v.block_id).field("estimated_height", v.estimated_height)
      .field("measured_height", v.measured_height).field("width_bucket", v.width_bucket)
      .field("layout_version", v.layout_version).field("dirty", v.dirty).finish();
}
TOVREL_DEBUG(BlockIndexRecord) {
  S("BlockIndexRecord").field("id", v.id).field("parent_id", v.parent_id).field("depth", v.depth)
      .field("kind_tag", v.kind_tag).field("flags", v.flags).field("layout_meta", v.layout_meta).finish();
}
TOVREL_DEBUG(BlockPayloadRecord) {
  S("BlockPayloadRecord").field("block_id", v.block_id).field("content_version", v.content_version)
      .field("kind", v.kind).field("payload", v.payload).finish();
}

TOVREL_DEBUG(Range) { debug_fmt(out, RangeOf{v.start, v.end}, pretty, indent); }
TOVREL_DEBUG(SurfaceId) {
  switch (v.kind) {
    case SurfaceId::Kind::Block: DebugTuple(out, "Block", pretty, indent).field(v.block_id).finish(); return;
    case SurfaceId::Kind::TableCell:
      S("TableCell").field("block_id", v.block_id).field("row", v.row).field("column", v.column).finish();
      return;
    case SurfaceId::Kind::ImageCaption: S("ImageCaption").field("block_id", v.block_id).finish(); return;
    case SurfaceId::Kind::CollectionTitle: S("CollectionTitle").field("block_id", v.block_id).finish(); return;
    case SurfaceId::Kind::Ephemeral: S("Ephemeral").field("owner_id", v.owner_id()).field("local_id", v.local_id()).finish(); return;
  }
}
TOVREL_DEBUG(TextAffinity) { name(out, kTextAffinityNames[static_cast<int>(v)]); }
TOVREL_DEBUG(TextPosition) {
  S("TextPosition").field("block_id", v.block_id).field("offset", v.offset).field("affinity", v.affinity).finish();
}
TOVREL_DEBUG(DocumentSelection) { S("DocumentSelection").field("anchor", v.anchor).field("focus", v.focus).finish(); }
TOVREL_DEBUG(ScrollAnchor) {
  S("ScrollAnchor").field("block_id", v.block_id).field("offset_in_block", v.offset_in_block).field("viewport_y", v.viewport_y).finish();
}
TOVREL_DEBUG(TransactionPrecondition) {
  const std::string_view n = kTransactionPreconditionNames[static_cast<int>(v.kind)];
  if (v.kind == TransactionPrecondition::Kind::BlockContentVersion) S(n).field("block_id", v.value).field("version", v.version).finish();
  else DebugTuple(out, n, pretty, indent).field(v.value).finish();
}
TOVREL_DEBUG(TransactionOrigin) {
  static constexpr std::string_view kNames[] = {"User", "Ime", "Undo", "Redo", "Remote", "Ai", "Plugin", "Host", "Import", "Migration"};
  name(out, kNames[static_cast<int>(v)]);
}
TOVREL_DEBUG(TransactionKind) { name(out, kTransactionKindNames[static_cast<int>(v)]); }

TOVREL_DEBUG(TextEditOperation) {
  const auto& r = std::get<TextEditOperation::ReplaceSpans>(v.value);
  S("ReplaceSpans").field("surface_id", r.surface_id).field("range", r.range).field("old_spans", r.old_spans)
      .field("new_spans", r.new_spans).finish();
}
TOVREL_DEBUG(BlockEditOperation) {
  std::visit(Overloaded{
                 [&](const BlockEditOperation::ReplacePayload& p) {
                   S("ReplacePayload").field("block_id", p.block_id).field("before_kind", p.before_kind)
                       .field("before_payload", p.before_payload).field("after_kind", p.after_kind)
                       .field("after_payload", p.after_payload).finish();
                 },
                 [&](const BlockEditOperation::SetAttrs& a) {
                   S("SetAttrs").field("block_id", a.block_id).field("before", a.before).field("after", a.after).finish();
                 },
             },
             v.value);
}
TOVREL_DEBUG(TableEditOperation) {
  using T = TableEditOperation;
  std::visit(Overloaded{
                 [&](const T::SetCellText& o) {
                   S("SetCellText").field("block_id", o.block_id).field("row", o.row).field("col", o.col)
                       .field("old_spans", o.old_spans).field("new_spans", o.new_spans).finish();
                 },
                 [&](const T::InsertRows& o) { S("InsertRows").field("block_id", o.block_id).field("index", o.index).field("rows", o.rows).finish(); },
                 [&](const T::DeleteRows& o) { S("DeleteRows").field("block_id", o.block_id).field("index", o.index).field("rows", o.rows).finish(); },
                 [&](const T::InsertColumns& o) {
                   S("InsertColumns").field("block_id", o.block_id).field("index", o.index).field("columns", o.columns)
                       .field("cells_by_row", o.cells_by_row).finish();
                 },
                 [&](const T::DeleteColumns& o) {
                   S("DeleteColumns").field("block_id", o.block_id).field("index", o.index).field("columns", o.columns)
                       .field("cells_by_row", o.cells_by_row).finish();
                 },
                 [&](const T::ResizeRow& o) {
                   S("ResizeRow").field("block_id", o.block_id).field("row", o.row).field("old_height", o.old_height)
                       .field("new_height", o.new_height).finish();
                 },
                 [&](const T::ResizeColumn& o) {
                   S("ResizeColumn").field("block_id", o.block_id).field("column", o.column).field("old_width", o.old_width)
                       .field("new_width", o.new_width).finish();
                 },
                 [&](const T::MoveRows& o) { S("MoveRows").field("block_id", o.block_id).field("from", o.from).field("to", o.to).field("count", o.count).finish(); },
                 [&](const T::MoveColumns& o) { S("MoveColumns").field("block_id", o.block_id).field("from", o.from).field("to", o.to).field("count", o.count).finish(); },
                 [&](const T::MergeCells& o) {
                   S("MergeCells").field("block_id", o.block_id).field("range", o.range).field("before", o.before).field("after", o.after).finish();
                 },
                 [&](const T::SplitCell& o) {
                   S("SplitCell").field("block_id", o.block_id).field("row", o.row).field("col", o.col)
                       .field("before", o.before).field("after", o.after).finish();
                 },
                 [&](const T::SetCellAlign& o) {
                   S("SetCellAlign").field("block_id", o.block_id).field("range", o.range).field("old_aligns", o.old_aligns)
                       .field("new_align", o.new_align).finish();
                 },
             },
             v.value);
}

TOVREL_DEBUG(CollectionPropertyValue) {
  auto tuple = [&](std::string_view n, const auto& value) { DebugTuple(out, n, pretty, indent).field(value).finish(); };
  std::visit(Overloaded{
                 [&](const EmptyValue&) { name(out, "Empty"); },
                 [&](const RichTextValue& x) { tuple("RichText", x.spans); },
                 [&](const NumberValue& x) { tuple("Number", x.value); },
                 [&](const CheckboxValue& x) { tuple("Checkbox", x.value); },
                 [&](const SelectValue& x) { tuple("Select", x.options); },
                 [&](const DateValue& x) { S("Date").field("start", x.start).field("end", x.end).field("time_zone", x.time_zone).finish(); },
                 [&](const UrlValue& x) { tuple("Url", x.value); },
                 [&](const EmailValue& x) { tuple("Email", x.value); },
                 [&](const PhoneValue& x) { tuple("Phone", x.value); },
                 [&](const RelationValue& x) { tuple("Relation", x.ids); },
                 [&](const JsonValue& x) { tuple("Json", RawJsonText{x.value.to_json()}); },
             },
             v.value);
}
TOVREL_DEBUG(CollectionRecordSnapshot) {
  S("CollectionRecordSnapshot").field("record_id", v.record_id).field("collection_id", v.collection_id)
      .field("page_block_id", v.page_block_id).field("values", v.values).finish();
}
TOVREL_DEBUG(CollectionEditOperation) {
  using C = CollectionEditOperation;
  std::visit(Overloaded{
                 [&](const C::SetTitle& o) { S("SetTitle").field("block_id", o.block_id).field("collection_id", o.collection_id).field("before", o.before).field("after", o.after).finish(); },
                 [&](const C::InsertProperty& o) { S("InsertProperty").field("block_id", o.block_id).field("collection_id", o.collection_id).field("index", o.index).field("property", o.property).finish(); },
                 [&](const C::DeleteProperty& o) { S("DeleteProperty").field("block_id", o.block_id).field("collection_id", o.collection_id).field("index", o.index).field("property", o.property).finish(); },
                 [&](const C::UpdateProperty& o) { S("UpdateProperty").field("block_id", o.block_id).field("collection_id", o.collection_id).field("before", o.before).field("after", o.after).finish(); },
                 [&](const C::InsertView& o) { S("InsertView").field("block_id", o.block_id).field("collection_id", o.collection_id).field("index", o.index).field("view", o.view).finish(); },
                 [&](const C::DeleteView& o) { S("DeleteView").field("block_id", o.block_id).field("collection_id", o.collection_id).field("index", o.index).field("view", o.view).finish(); },
                 [&](const C::UpdateView& o) { S("UpdateView").field("block_id", o.block_id).field("collection_id", o.collection_id).field("before", o.before).field("after", o.after).finish(); },
                 [&](const C::InsertRecord& o) { S("InsertRecord").field("block_id", o.block_id).field("index", o.index).field("record", o.record).finish(); },
                 [&](const C::DeleteRecord& o) { S("DeleteRecord").field("block_id", o.block_id).field("index", o.index).field("record", o.record).finish(); },
                 [&](const C::SetRecordValue& o) {
                   S("SetRecordValue").field("block_id", o.block_id).field("collection_id", o.collection_id).field("record_id", o.record_id)
                       .field("property_id", o.property_id).field("before", o.before).field("after", o.after).finish();
                 },
                 [&](const C::SetActiveView& o) { S("SetActiveView").field("block_id", o.block_id).field("collection_id", o.collection_id).field("before", o.before).field("after", o.after).finish(); },
             },
             v.value);
}

TOVREL_DEBUG(CommentAnchor) { S("CommentAnchor").field("surface_id", v.surface_id).field("range", v.range).field("quoted_text", v.quoted_text).finish(); }
TOVREL_DEBUG(CommentMessageSnapshot) {
  S("CommentMessageSnapshot").field("comment_id", v.comment_id).field("author_id", v.author_id).field("body", v.body)
      .field("created_at_ms", v.created_at_ms).field("edited_at_ms", v.edited_at_ms).finish();
}
TOVREL_DEBUG(CommentThreadSnapshot) {
  S("CommentThreadSnapshot").field("thread_id", v.thread_id).field("anchor", v.anchor).field("resolved", v.resolved).field("messages", v.messages).finish();
}
TOVREL_DEBUG(CommentEditOperation) {
  using C = CommentEditOperation;
  std::visit(Overloaded{
                 [&](const C::CreateThread& o) { S("CreateThread").field("thread", o.thread).finish(); },
                 [&](const C::DeleteThread& o) { S("DeleteThread").field("thread", o.thread).finish(); },
                 [&](const C::AddMessage& o) { S("AddMessage").field("thread_id", o.thread_id).field("index", o.index).field("message", o.message).finish(); },
                 [&](const C::DeleteMessage& o) { S("DeleteMessage").field("thread_id", o.thread_id).field("index", o.index).field("message", o.message).finish(); },
                 [&](const C::UpdateMessage& o) { S("UpdateMessage").field("thread_id", o.thread_id).field("before", o.before).field("after", o.after).finish(); },
                 [&](const C::SetResolved& o) { S("SetResolved").field("thread_id", o.thread_id).field("before", o.before).field("after", o.after).finish(); },
                 [&](const C::MoveAnchor& o) { S("MoveAnchor").field("thread_id", o.thread_id).field("before", o.before).field("after", o.after).finish(); },
             },
             v.value);
}

TOVREL_DEBUG(AssetState) { name(out, kAssetStateNames[static_cast<int>(v)]); }
TOVREL_DEBUG(AssetSnapshot) {
  S("AssetSnapshot").field("asset_id", v.asset_id).field("file_name", v.file_name).field("media_type", v.media_type)
      .field("size_bytes", v.size_bytes).field("source", v.source).field("checksum", v.checksum).field("state", v.state).finish();
}
TOVREL_DEBUG(AssetEditOperation) {
  using A = AssetEditOperation;
  std::visit(Overloaded{
                 [&](const A::Attach& o) { S("Attach").field("block_id", o.block_id).field("asset", o.asset).finish(); },
                 [&](const A::Detach& o) { S("Detach").field("block_id", o.block_id).field("asset", o.asset).finish(); },
                 [&](const A::Update& o) { S("Update").field("block_id", o.block_id).field("before", o.before).field("after", o.after).finish(); },
             },
             v.value);
}

TOVREL_DEBUG(EditOperation) {
  using E = EditOperation;
  auto family = [&](std::string_view n, const auto& op) { DebugTuple(out, n, pretty, indent).field(op).finish(); };
  std::visit(Overloaded{
                 [&](const E::InsertText& o) { S("InsertText").field("block_id", o.block_id).field("offset", o.offset).field("text", o.text).finish(); },
                 [&](const E::DeleteText& o) { S("DeleteText").field("block_id", o.block_id).field("range", o.range).finish(); },
                 [&](const E::SplitBlock& o) { S("SplitBlock").field("block_id", o.block_id).field("offset", o.offset).field("new_block_id", o.new_block_id).finish(); },
                 [&](const E::MergeBlocks& o) { S("MergeBlocks").field("previous", o.previous).field("current", o.current).finish(); },
                 [&](const E::InsertBlock& o) { S("InsertBlock").field("index", o.index).field("block", o.block).finish(); },
                 [&](const E::DeleteBlock& o) { S("DeleteBlock").field("block_id", o.block_id).finish(); },
                 [&](const E::MoveBlock& o) { S("MoveBlock").field("block_id", o.block_id).field("target_index", o.target_index).finish(); },
                 [&](const E::MoveBlockToParent& o) {
                   S("MoveBlockToParent").field("block_id", o.block_id).field("parent_id", o.parent_id).field("sibling_index", o.sibling_index).finish();
                 },
                 [&](const E::SetBlockKind& o) { S("SetBlockKind").field("block_id", o.block_id).field("kind", o.kind).finish(); },
                 [&](const E::InsertBlocks& o) { S("InsertBlocks").field("index", o.index).field("blocks", o.blocks).field("payloads", o.payloads).finish(); },
                 [&](const E::DeleteBlockRange& o) { S("DeleteBlockRange").field("range", o.range).finish(); },
                 [&](const E::MoveBlockRange& o) { S("MoveBlockRange").field("range", o.range).field("target_index", o.target_index).finish(); },
                 [&](const TextEditOperation& o) { family("Text", o); },
                 [&](const BlockEditOperation& o) { family("Block", o); },
                 [&](const TableEditOperation& o) { family("Table", o); },
                 [&](const CollectionEditOperation& o) { family("Collection", o); },
                 [&](const CommentEditOperation& o) { family("Comment", o); },
                 [&](const AssetEditOperation& o) { family("Asset", o); },
             },
             v.value);
}

TOVREL_DEBUG(EditTransaction) {
  static const std::vector<EditOperation> kNone;
  S("EditTransaction").field("id", v.id).field("origin", v.origin).field("preconditions", v.preconditions)
      .field("ops", v.ops ? *v.ops : kNone).field("inverse_ops", v.inverse_ops ? *v.inverse_ops : kNone)
      .field("affected_blocks", v.affected_blocks).field("before_selection", v.before_selection)
      .field("after_selection", v.after_selection).field("before_selected_blocks", v.before_selected_blocks)
      .field("after_selected_blocks", v.after_selected_blocks).field("before_anchor", v.before_anchor)
      .field("after_anchor", v.after_anchor).field("timestamp", v.timestamp).field("kind", v.kind).finish();
}

#undef S
#undef TOVREL_DEBUG

}  // namespace tovrel::core
