// tovrel/core/debug_render.h — developer-facing renderings of the model types.
//
// One structural rule for every type: a record as its name and its fields in
// braces, a variant with named fields under its variant name alone, a variant
// of one value with the value in parentheses, a variant without data by name,
// texts quoted, absent values as None, ranges as start..end, and a kept raw
// JSON text unquoted inside RawValue(…). The alternate form puts one item per
// line with four blanks of indent.
//
//   platform::base::debug(SchemaVersion{1, 0})      // "SchemaVersion { major: 1, minor: 0 }"
//   platform::base::debug(BlockPayload::empty())    // "Empty"
//   platform::base::debug_pretty(tx)                // multi-line
#pragma once

#include <string>

#include "platform/base/debug_format.h"
#include "tovrel/core/edit_transaction.h"

namespace tovrel::core {

#define TOVREL_DEBUG_DECLARE(T) void debug_fmt(std::string& out, const T& v, bool pretty, int indent)

TOVREL_DEBUG_DECLARE(UnknownWire);
TOVREL_DEBUG_DECLARE(SchemaVersion);
TOVREL_DEBUG_DECLARE(EnvelopeDomain);
TOVREL_DEBUG_DECLARE(VersionedEnvelope);
TOVREL_DEBUG_DECLARE(InlineMark);
TOVREL_DEBUG_DECLARE(InlineSpan);
TOVREL_DEBUG_DECLARE(CalloutVariant);
TOVREL_DEBUG_DECLARE(RichBlockKind);
TOVREL_DEBUG_DECLARE(TableLength);
TOVREL_DEBUG_DECLARE(TableCellAlign);
TOVREL_DEBUG_DECLARE(TableCellMerge);
TOVREL_DEBUG_DECLARE(TableCellStyle);
TOVREL_DEBUG_DECLARE(TableHeaderStyle);
TOVREL_DEBUG_DECLARE(TableCellPayload);
TOVREL_DEBUG_DECLARE(TableRowPayload);
TOVREL_DEBUG_DECLARE(TableColumnPayload);
TOVREL_DEBUG_DECLARE(TableRange);
TOVREL_DEBUG_DECLARE(TablePayload);
TOVREL_DEBUG_DECLARE(ImagePayload);
TOVREL_DEBUG_DECLARE(VideoPayload);
TOVREL_DEBUG_DECLARE(FilePayload);
TOVREL_DEBUG_DECLARE(EmbedPayload);
TOVREL_DEBUG_DECLARE(ColumnSpec);
TOVREL_DEBUG_DECLARE(ColumnsGroupPayload);
TOVREL_DEBUG_DECLARE(WhiteboardPayload);
TOVREL_DEBUG_DECLARE(CollectionPropertyKind);
TOVREL_DEBUG_DECLARE(CollectionViewLayout);
TOVREL_DEBUG_DECLARE(CollectionPropertyPayload);
TOVREL_DEBUG_DECLARE(CollectionViewPayload);
TOVREL_DEBUG_DECLARE(CollectionPayload);
TOVREL_DEBUG_DECLARE(BlockPayload);
TOVREL_DEBUG_DECLARE(BlockTextAlign);
TOVREL_DEBUG_DECLARE(BlockAttrs);
TOVREL_DEBUG_DECLARE(BlockLayoutMeta);
TOVREL_DEBUG_DECLARE(BlockIndexRecord);
TOVREL_DEBUG_DECLARE(BlockPayloadRecord);
TOVREL_DEBUG_DECLARE(Range);
TOVREL_DEBUG_DECLARE(SurfaceId);
TOVREL_DEBUG_DECLARE(TextAffinity);
TOVREL_DEBUG_DECLARE(TextPosition);
TOVREL_DEBUG_DECLARE(DocumentSelection);
TOVREL_DEBUG_DECLARE(ScrollAnchor);
TOVREL_DEBUG_DECLARE(TransactionPrecondition);
TOVREL_DEBUG_DECLARE(TransactionOrigin);
TOVREL_DEBUG_DECLARE(TransactionKind);
TOVREL_DEBUG_DECLARE(TextEditOperation);
TOVREL_DEBUG_DECLARE(BlockEditOperation);
TOVREL_DEBUG_DECLARE(TableEditOperation);
TOVREL_DEBUG_DECLARE(CollectionPropertyValue);
TOVREL_DEBUG_DECLARE(CollectionRecordSnapshot);
TOVREL_DEBUG_DECLARE(CollectionEditOperation);
TOVREL_DEBUG_DECLARE(CommentAnchor);
TOVREL_DEBUG_DECLARE(CommentMessageSnapshot);
TOVREL_DEBUG_DECLARE(CommentThreadSnapshot);
TOVREL_DEBUG_DECLARE(CommentEditOperation);
TOVREL_DEBUG_DECLARE(AssetState);
TOVREL_DEBUG_DECLARE(AssetSnapshot);
TOVREL_DEBUG_DECLARE(AssetEditOperation);
TOVREL_DEBUG_DECLARE(EditOperation);
TOVREL_DEBUG_DECLARE(EditTransaction);

#undef TOVREL_DEBUG_DECLARE

}  // namespace tovrel::core
