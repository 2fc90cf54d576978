#include "tovrel/core/table_payload_json.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;

struct SpanPair {
  std::uint64_t a = 0, b = 0;
};
constexpr auto kOriginFields = std::tuple{pj::field("row_span", &SpanPair::a), pj::field("col_span", &SpanPair::b)};
constexpr auto kCoveredFields =
    std::tuple{pj::field("origin_row", &SpanPair::a), pj::field("origin_col", &SpanPair::b)};

constexpr std::string_view kLengthNames[] = {"Auto", "Px"};
constexpr std::string_view kMergeNames[] = {"Unmerged", "Origin", "Covered"};

constexpr auto kCellStyle = pj::record("TableCellStyle", pj::field("background_color", &TableCellStyle::background_color));
constexpr auto kHeaderStyle =
    pj::record("TableHeaderStyle", pj::field("row_background_color", &TableHeaderStyle::row_background_color),
               pj::field("column_background_color", &TableHeaderStyle::column_background_color));
constexpr auto kCell = pj::record("TableCellPayload", pj::field("spans", &TableCellPayload::spans),
                                  pj::field("align", &TableCellPayload::align),
                                  pj::field("merge", &TableCellPayload::merge),
                                  pj::field("style", &TableCellPayload::style));
constexpr auto kRow =
    pj::record("TableRowPayload", pj::field("cells", &TableRowPayload::cells), pj::field("height", &TableRowPayload::height));
constexpr auto kColumn = pj::record("TableColumnPayload", pj::field("width", &TableColumnPayload::width));
constexpr auto kRange = pj::record("TableRange", pj::field("start_row", &TableRange::start_row),
                                   pj::field("start_col", &TableRange::start_col),
                                   pj::field("end_row", &TableRange::end_row), pj::field("end_col", &TableRange::end_col));
constexpr auto kTable = pj::record("TablePayload", pj::field("rows", &TablePayload::rows),
                                   pj::field("columns", &TablePayload::columns),
                                   pj::field("header_rows", &TablePayload::header_rows),
                                   pj::field("header_cols", &TablePayload::header_cols),
                                   pj::field("header_style", &TablePayload::header_style));

template <std::size_t N>
auto matcher(const std::string_view (&names)[N]) {
  return [&names](std::string_view s) -> pj::Result<std::size_t> {
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == s) return i;
    return std::unexpected(pj::unknown_variant(s, names));
  };
}

template <class Fields>
[[nodiscard]] pj::Status read_pair(pj::VariantAccess& va, std::string_view expecting, SpanPair& out, const Fields& fields) {
  const pj::Expecting exp(expecting);
  return va.struct_variant(
      exp, [&](pj::MapAccess& map) { return pj::detail::read_fields_map(map, out, fields, false); },
      [&](pj::SeqAccess& seq) { return pj::detail::read_fields_seq(seq, out, fields, exp); });
}

}  // namespace
}  // namespace tovrel::core

namespace platform::json {

using namespace tovrel::core;

Status Codec<TableLength>::read(Reader& r, TableLength& out) {
  return r.read_enum(matcher(kLengthNames), [&](std::size_t i, VariantAccess& va) -> Status {
    if (i == 0) {
      out = TableLength::automatic();
      return va.unit();
    }
    std::uint16_t px = 0;
    PLATFORM_TRY_VOID(va.newtype(px));
    out = TableLength::pixels(px);
    return {};
  });
}
void Codec<TableLength>::write(Writer& w, const TableLength& v) {
  if (v.is_auto()) {
    w.string("Auto");
    return;
  }
  w.begin_object();
  w.key("Px");
  w.u64(*v.px);
  w.end_object();
}

Status Codec<TableCellMerge>::read(Reader& r, TableCellMerge& out) {
  return r.read_enum(matcher(kMergeNames), [&](std::size_t i, VariantAccess& va) -> Status {
    if (i == 0) {
      out = TableCellMerge::unmerged();
      return va.unit();
    }
    SpanPair p;
    if (i == 1) {
      PLATFORM_TRY_VOID(read_pair(va, "struct variant TableCellMerge::Origin", p, kOriginFields));
      out = TableCellMerge::origin(p.a, p.b);
    } else {
      PLATFORM_TRY_VOID(read_pair(va, "struct variant TableCellMerge::Covered", p, kCoveredFields));
      out = TableCellMerge::covered(p.a, p.b);
    }
    return {};
  });
}
void Codec<TableCellMerge>::write(Writer& w, const TableCellMerge& m) {
  if (m.kind == TableCellMerge::Kind::Unmerged) {
    w.string("Unmerged");
    return;
  }
  const bool origin = m.kind == TableCellMerge::Kind::Origin;
  w.begin_object();
  w.key(origin ? "Origin" : "Covered");
  w.begin_object();
  w.key(origin ? "row_span" : "origin_row");
  w.u64(m.a);
  w.key(origin ? "col_span" : "origin_col");
  w.u64(m.b);
  w.end_object();
  w.end_object();
}

TOVREL_SCHEMA_CODEC(TableCellStyle, kCellStyle)
TOVREL_SCHEMA_CODEC(TableHeaderStyle, kHeaderStyle)
TOVREL_SCHEMA_CODEC(TableCellPayload, kCell)
TOVREL_SCHEMA_CODEC(TableRowPayload, kRow)
TOVREL_SCHEMA_CODEC(TableColumnPayload, kColumn)
TOVREL_SCHEMA_CODEC(TableRange, kRange)
TOVREL_SCHEMA_CODEC(TablePayload, kTable)

}  // namespace platform::json
