// The JSON forms of the operation families (text, block, table, collection,
// comment, asset) and of the records they carry.
#include <cmath>

#include "tovrel/core/edit_operation_json.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using pj::field;
using pj::struct_variant;

using BO = BlockEditOperation;
using TO = TextEditOperation;
using TB = TableEditOperation;
using CO = CollectionEditOperation;
using MO = CommentEditOperation;
using AO = AssetEditOperation;

constexpr auto kText = pj::tagged_enum<decltype(TO::value)>(
    "TextEditOperation",
    struct_variant<TO::ReplaceSpans>("ReplaceSpans", field("surface_id", &TO::ReplaceSpans::surface_id),
                                     field("range", &TO::ReplaceSpans::range),
                                     field("old_spans", &TO::ReplaceSpans::old_spans),
                                     field("new_spans", &TO::ReplaceSpans::new_spans)));

constexpr auto kBlock = pj::tagged_enum<decltype(BO::value)>(
    "BlockEditOperation",
    struct_variant<BO::ReplacePayload>("ReplacePayload", field("block_id", &BO::ReplacePayload::block_id),
                                       field("before_kind", &BO::ReplacePayload::before_kind),
                                       field("before_payload", &BO::ReplacePayload::before_payload),
                                       field("after_kind", &BO::ReplacePayload::after_kind),
                                       field("after_payload", &BO::ReplacePayload::after_payload)),
    struct_variant<BO::SetAttrs>("SetAttrs", field("block_id", &BO::SetAttrs::block_id),
                                 field("before", &BO::SetAttrs::before), field("after", &BO::SetAttrs::after)));

constexpr auto kTable = pj::tagged_enum<decltype(TB::value)>(
    "TableEditOperation",
    struct_variant<TB::SetCellText>("SetCellText", field("block_id", &TB::SetCellText::block_id),
                                    field("row", &TB::SetCellText::row), field("col", &TB::SetCellText::col),
                                    field("old_spans", &TB::SetCellText::old_spans),
                                    field("new_spans", &TB::SetCellText::new_spans)),
    struct_variant<TB::InsertRows>("InsertRows", field("block_id", &TB::InsertRows::block_id),
                                   field("index", &TB::InsertRows::index), field("rows", &TB::InsertRows::rows)),
    struct_variant<TB::DeleteRows>("DeleteRows", field("block_id", &TB::DeleteRows::block_id),
                                   field("index", &TB::DeleteRows::index), field("rows", &TB::DeleteRows::rows)),
    struct_variant<TB::InsertColumns>("InsertColumns", field("block_id", &TB::InsertColumns::block_id),
                                      field("index", &TB::InsertColumns::index),
                                      field("columns", &TB::InsertColumns::columns),
                                      field("cells_by_row", &TB::InsertColumns::cells_by_row)),
    struct_variant<TB::DeleteColumns>("DeleteColumns", field("block_id", &TB::DeleteColumns::block_id),
                                      field("index", &TB::DeleteColumns::index),
                                      field("columns", &TB::DeleteColumns::columns),
                                      field("cells_by_row", &TB::DeleteColumns::cells_by_row)),
    struct_variant<TB::ResizeRow>("ResizeRow", field("block_id", &TB::ResizeRow::block_id),
                                  field("row", &TB::ResizeRow::row), field("old_height", &TB::ResizeRow::old_height),
                                  field("new_height", &TB::ResizeRow::new_height)),
    struct_variant<TB::ResizeColumn>("ResizeColumn", field("block_id", &TB::ResizeColumn::block_id),
                                     field("column", &TB::ResizeColumn::column),
                                     field("old_width", &TB::ResizeColumn::old_width),
                                     field("new_width", &TB::ResizeColumn::new_width)),
    struct_variant<TB::MoveRows>("MoveRows", field("block_id", &TB::MoveRows::block_id),
                                 field("from", &TB::MoveRows::from), field("to", &TB::MoveRows::to),
                                 field("count", &TB::MoveRows::count)),
    struct_variant<TB::MoveColumns>("MoveColumns", field("block_id", &TB::MoveColumns::block_id),
                                    field("from", &TB::MoveColumns::from), field("to", &TB::MoveColumns::to),
                                    field("count", &TB::MoveColumns::count)),
    struct_variant<TB::MergeCells>("MergeCells", field("block_id", &TB::MergeCells::block_id),
                                   field("range", &TB::MergeCells::range), field("before", &TB::MergeCells::before),
                                   field("after", &TB::MergeCells::after)),
    struct_variant<TB::SplitCell>("SplitCell", field("block_id", &TB::SplitCell::block_id),
                                  field("row", &TB::SplitCell::row), field("col", &TB::SplitCell::col),
                                  field("before", &TB::SplitCell::before), field("after", &TB::SplitCell::after)),
    struct_variant<TB::SetCellAlign>("SetCellAlign", field("block_id", &TB::SetCellAlign::block_id),
                                     field("range", &TB::SetCellAlign::range),
                                     field("old_aligns", &TB::SetCellAlign::old_aligns),
                                     field("new_align", &TB::SetCellAlign::new_align)));

constexpr auto kValue = pj::tagged_enum<CollectionPropertyValue::Value>(
    "CollectionPropertyValue", pj::unit_variant<EmptyValue>("Empty"), pj::newtype_variant<RichTextValue>("RichText"),
    pj::newtype_variant("Number", &NumberValue::value), pj::newtype_variant("Checkbox", &CheckboxValue::value),
    pj::newtype_variant("Select", &SelectValue::options),
    struct_variant<DateValue>("Date", field("start", &DateValue::start), field("end", &DateValue::end),
                              field("time_zone", &DateValue::time_zone)),
    pj::newtype_variant("Url", &UrlValue::value), pj::newtype_variant("Email", &EmailValue::value),
    pj::newtype_variant("Phone", &PhoneValue::value), pj::newtype_variant("Relation", &RelationValue::ids),
    pj::newtype_variant("Json", &JsonValue::value));

constexpr auto kRecord = pj::record("CollectionRecordSnapshot", field("record_id", &CollectionRecordSnapshot::record_id),
                                    field("collection_id", &CollectionRecordSnapshot::collection_id),
                                    field("page_block_id", &CollectionRecordSnapshot::page_block_id),
                                    field("values", &CollectionRecordSnapshot::values));

constexpr auto kCollection = pj::tagged_enum<decltype(CO::value)>(
    "CollectionEditOperation",
    struct_variant<CO::SetTitle>("SetTitle", field("block_id", &CO::SetTitle::block_id),
                                 field("collection_id", &CO::SetTitle::collection_id),
                                 field("before", &CO::SetTitle::before).with<RichTextContentCodec>(),
                                 field("after", &CO::SetTitle::after).with<RichTextContentCodec>()),
    struct_variant<CO::InsertProperty>("InsertProperty", field("block_id", &CO::InsertProperty::block_id),
                                       field("collection_id", &CO::InsertProperty::collection_id),
                                       field("index", &CO::InsertProperty::index),
                                       field("property", &CO::InsertProperty::property)),
    struct_variant<CO::DeleteProperty>("DeleteProperty", field("block_id", &CO::DeleteProperty::block_id),
                                       field("collection_id", &CO::DeleteProperty::collection_id),
                                       field("index", &CO::DeleteProperty::index),
                                       field("property", &CO::DeleteProperty::property)),
    struct_variant<CO::UpdateProperty>("UpdateProperty", field("block_id", &CO::UpdateProperty::block_id),
                                       field("collection_id", &CO::UpdateProperty::collection_id),
                                       field("before", &CO::UpdateProperty::before),
                                       field("after", &CO::UpdateProperty::after)),
    struct_variant<CO::InsertView>("InsertView", field("block_id", &CO::InsertView::block_id),
                                   field("collection_id", &CO::InsertView::collection_id),
                                   field("index", &CO::InsertView::index), field("view", &CO::InsertView::view)),
    struct_variant<CO::DeleteView>("DeleteView", field("block_id", &CO::DeleteView::block_id),
                                   field("collection_id", &CO::DeleteView::collection_id),
                                   field("index", &CO::DeleteView::index), field("view", &CO::DeleteView::view)),
    struct_variant<CO::UpdateView>("UpdateView", field("block_id", &CO::UpdateView::block_id),
                                   field("collection_id", &CO::UpdateView::collection_id),
                                   field("before", &CO::UpdateView::before), field("after", &CO::UpdateView::after)),
    struct_variant<CO::InsertRecord>("InsertRecord", field("block_id", &CO::InsertRecord::block_id),
                                     field("index", &CO::InsertRecord::index),
                                     field("record", &CO::InsertRecord::record)),
    struct_variant<CO::DeleteRecord>("DeleteRecord", field("block_id", &CO::DeleteRecord::block_id),
                                     field("index", &CO::DeleteRecord::index),
                                     field("record", &CO::DeleteRecord::record)),
    struct_variant<CO::SetRecordValue>("SetRecordValue", field("block_id", &CO::SetRecordValue::block_id),
                                       field("collection_id", &CO::SetRecordValue::collection_id),
                                       field("record_id", &CO::SetRecordValue::record_id),
                                       field("property_id", &CO::SetRecordValue::property_id),
                                       field("before", &CO::SetRecordValue::before),
                                       field("after", &CO::SetRecordValue::after)),
    struct_variant<CO::SetActiveView>("SetActiveView", field("block_id", &CO::SetActiveView::block_id),
                                      field("collection_id", &CO::SetActiveView::collection_id),
                                      field("before", &CO::SetActiveView::before),
                                      field("after", &CO::SetActiveView::after)));

constexpr auto kAnchor = pj::record("CommentAnchor", field("surface_id", &CommentAnchor::surface_id),
                                    field("range", &CommentAnchor::range),
                                    field("quoted_text", &CommentAnchor::quoted_text));
constexpr auto kMessage = pj::record(
    "CommentMessageSnapshot", field("comment_id", &CommentMessageSnapshot::comment_id),
    field("author_id", &CommentMessageSnapshot::author_id),
    field("body", &CommentMessageSnapshot::body).with<RichTextContentCodec>(),
    field("created_at_ms", &CommentMessageSnapshot::created_at_ms),
    field("edited_at_ms", &CommentMessageSnapshot::edited_at_ms));
constexpr auto kThread = pj::record("CommentThreadSnapshot", field("thread_id", &CommentThreadSnapshot::thread_id),
                                    field("anchor", &CommentThreadSnapshot::anchor),
                                    field("resolved", &CommentThreadSnapshot::resolved),
                                    field("messages", &CommentThreadSnapshot::messages));

constexpr auto kComment = pj::tagged_enum<decltype(MO::value)>(
    "CommentEditOperation", struct_variant<MO::CreateThread>("CreateThread", field("thread", &MO::CreateThread::thread)),
    struct_variant<MO::DeleteThread>("DeleteThread", field("thread", &MO::DeleteThread::thread)),
    struct_variant<MO::AddMessage>("AddMessage", field("thread_id", &MO::AddMessage::thread_id),
                                   field("index", &MO::AddMessage::index), field("message", &MO::AddMessage::message)),
    struct_variant<MO::DeleteMessage>("DeleteMessage", field("thread_id", &MO::DeleteMessage::thread_id),
                                      field("index", &MO::DeleteMessage::index),
                                      field("message", &MO::DeleteMessage::message)),
    struct_variant<MO::UpdateMessage>("UpdateMessage", field("thread_id", &MO::UpdateMessage::thread_id),
                                      field("before", &MO::UpdateMessage::before),
                                      field("after", &MO::UpdateMessage::after)),
    struct_variant<MO::SetResolved>("SetResolved", field("thread_id", &MO::SetResolved::thread_id),
                                    field("before", &MO::SetResolved::before), field("after", &MO::SetResolved::after)),
    struct_variant<MO::MoveAnchor>("MoveAnchor", field("thread_id", &MO::MoveAnchor::thread_id),
                                   field("before", &MO::MoveAnchor::before), field("after", &MO::MoveAnchor::after)));

constexpr auto kAssetSnapshot = pj::record(
    "AssetSnapshot", field("asset_id", &AssetSnapshot::asset_id), field("file_name", &AssetSnapshot::file_name),
    field("media_type", &AssetSnapshot::media_type), field("size_bytes", &AssetSnapshot::size_bytes),
    field("source", &AssetSnapshot::source), field("checksum", &AssetSnapshot::checksum),
    field("state", &AssetSnapshot::state));
constexpr auto kAsset = pj::tagged_enum<decltype(AO::value)>(
    "AssetEditOperation",
    struct_variant<AO::Attach>("Attach", field("block_id", &AO::Attach::block_id), field("asset", &AO::Attach::asset)),
    struct_variant<AO::Detach>("Detach", field("block_id", &AO::Detach::block_id), field("asset", &AO::Detach::asset)),
    struct_variant<AO::Update>("Update", field("block_id", &AO::Update::block_id), field("before", &AO::Update::before),
                               field("after", &AO::Update::after)));

}  // namespace
}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;

#define TOVREL_FAMILY_CODEC(T, schema)                                           \
  Status Codec<T>::read(Reader& r, T& out) { return schema.read(r, out.value); } \
  void Codec<T>::write(Writer& w, const T& v) { schema.write(w, v.value); }

TOVREL_FAMILY_CODEC(TextEditOperation, kText)
TOVREL_FAMILY_CODEC(BlockEditOperation, kBlock)
TOVREL_FAMILY_CODEC(TableEditOperation, kTable)
TOVREL_FAMILY_CODEC(CollectionEditOperation, kCollection)
TOVREL_FAMILY_CODEC(CommentEditOperation, kComment)
TOVREL_FAMILY_CODEC(AssetEditOperation, kAsset)

Status Codec<CollectionPropertyValue>::read(Reader& r, CollectionPropertyValue& out) {
  return kValue.read(r, out.value);
}
void Codec<CollectionPropertyValue>::write(Writer& w, const CollectionPropertyValue& v) {
  // A non-finite number has no JSON form (null would make the whole
  // transaction unreadable); such a value carries no information, so it is
  // written as Empty, the value of a record without an entry.
  if (const auto* n = std::get_if<NumberValue>(&v.value); n && !std::isfinite(n->value)) {
    w.string("Empty");
    return;
  }
  kValue.write(w, v.value);
}

Status Codec<RichTextValue>::read(Reader& r, RichTextValue& out) { return RichTextContentCodec::read(r, out.spans); }
void Codec<RichTextValue>::write(Writer& w, const RichTextValue& v) { RichTextContentCodec::write(w, v.spans); }

TOVREL_SCHEMA_CODEC(CollectionRecordSnapshot, kRecord)
TOVREL_SCHEMA_CODEC(CommentAnchor, kAnchor)
TOVREL_SCHEMA_CODEC(CommentMessageSnapshot, kMessage)
TOVREL_SCHEMA_CODEC(CommentThreadSnapshot, kThread)
TOVREL_SCHEMA_CODEC(AssetSnapshot, kAssetSnapshot)

}  // namespace platform::json
