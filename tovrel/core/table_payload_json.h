// tovrel/core/table_payload_json.h — the JSON forms of tables and their parts.
//
//   {"rows":[{"cells":[{"spans":[],"align":"Left","merge":"Unmerged","style":{"background_color":null}}],
//     "height":"Auto"}],"columns":[{"width":{"Px":120}}],"header_rows":0,"header_cols":0,
//    "header_style":{"row_background_color":null,"column_background_color":null}}
// A table reads back exactly as written; nothing is checked or repaired here.
#pragma once

#include "platform/json/json.h"
#include "tovrel/core/codec_macros.h"
#include "tovrel/core/inline_span_json.h"
#include "tovrel/core/table_payload.h"

namespace tovrel::core {

constexpr auto json_schema(platform::json::Tag<TableCellAlign>) {
  return platform::json::unit_enum<TableCellAlign>("TableCellAlign", kTableCellAlignNames);
}

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::TableLength);
TOVREL_DECLARE_CODEC(tovrel::core::TableCellMerge);
TOVREL_DECLARE_CODEC(tovrel::core::TableCellStyle);
TOVREL_DECLARE_CODEC(tovrel::core::TableHeaderStyle);
TOVREL_DECLARE_CODEC(tovrel::core::TableCellPayload);
TOVREL_DECLARE_CODEC(tovrel::core::TableRowPayload);
TOVREL_DECLARE_CODEC(tovrel::core::TableColumnPayload);
TOVREL_DECLARE_CODEC(tovrel::core::TableRange);
TOVREL_DECLARE_CODEC(tovrel::core::TablePayload);
