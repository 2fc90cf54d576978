// The JSON forms of surfaces, ranges, caret positions and selections.
#include "tovrel/core/edit_operation_json.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using pj::field;

struct SurfaceFields {
  std::uint64_t a = 0, b = 0, c = 0;
};
constexpr auto kTableCellFields = std::tuple{field("block_id", &SurfaceFields::a), field("row", &SurfaceFields::b),
                                             field("column", &SurfaceFields::c)};
constexpr auto kBlockIdFields = std::tuple{field("block_id", &SurfaceFields::a)};
constexpr auto kEphemeralFields =
    std::tuple{field("owner_id", &SurfaceFields::a), field("local_id", &SurfaceFields::b)};

template <class Fields>
[[nodiscard]] pj::Status read_surface_fields(pj::VariantAccess& va, std::string_view name, SurfaceFields& out, const Fields& fields) {
  const pj::Expecting exp("struct variant SurfaceId::", name);
  return va.struct_variant(
      exp, [&](pj::MapAccess& map) { return pj::detail::read_fields_map(map, out, fields, false); },
      [&](pj::SeqAccess& seq) { return pj::detail::read_fields_seq(seq, out, fields, exp); });
}

[[nodiscard]] pj::Result<std::size_t> match_surface(std::string_view s) {
  for (std::size_t i = 0; i < std::size(kSurfaceIdNames); ++i)
    if (kSurfaceIdNames[i] == s) return i;
  return std::unexpected(pj::unknown_variant(s, kSurfaceIdNames));
}

constexpr auto kRange = pj::record("Range", field("start", &Range::start), field("end", &Range::end)).deny_unknown_fields();
constexpr auto kTextPosition =
    pj::record("TextPosition", field("block_id", &TextPosition::block_id), field("offset", &TextPosition::offset),
               field("affinity", &TextPosition::affinity));
constexpr auto kSelection = pj::record("DocumentSelection", field("anchor", &DocumentSelection::anchor),
                                       field("focus", &DocumentSelection::focus));

}  // namespace
}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;

Status Codec<SurfaceId>::read(Reader& r, SurfaceId& out) {
  return r.read_enum(match_surface, [&](std::size_t i, VariantAccess& va) -> Status {
    const auto kind = static_cast<SurfaceId::Kind>(i);
    SurfaceFields f;
    switch (kind) {
      case SurfaceId::Kind::Block: PLATFORM_TRY_VOID(va.newtype(f.a)); break;
      case SurfaceId::Kind::TableCell: PLATFORM_TRY_VOID(read_surface_fields(va, kSurfaceIdNames[i], f, kTableCellFields)); break;
      case SurfaceId::Kind::ImageCaption:
      case SurfaceId::Kind::CollectionTitle:
        PLATFORM_TRY_VOID(read_surface_fields(va, kSurfaceIdNames[i], f, kBlockIdFields));
        break;
      case SurfaceId::Kind::Ephemeral: PLATFORM_TRY_VOID(read_surface_fields(va, kSurfaceIdNames[i], f, kEphemeralFields)); break;
    }
    out = SurfaceId{kind, f.a, f.b, f.c};
    return {};
  });
}

void Codec<SurfaceId>::write(Writer& w, const SurfaceId& s) {
  w.begin_object();
  w.key(kSurfaceIdNames[static_cast<int>(s.kind)]);
  switch (s.kind) {
    case SurfaceId::Kind::Block: w.u64(s.block_id); break;
    case SurfaceId::Kind::TableCell:
      w.begin_object();
      w.key("block_id");
      w.u64(s.block_id);
      w.key("row");
      w.u64(s.row);
      w.key("column");
      w.u64(s.column);
      w.end_object();
      break;
    case SurfaceId::Kind::ImageCaption:
    case SurfaceId::Kind::CollectionTitle:
      w.begin_object();
      w.key("block_id");
      w.u64(s.block_id);
      w.end_object();
      break;
    case SurfaceId::Kind::Ephemeral:
      w.begin_object();
      w.key("owner_id");
      w.u64(s.owner_id());
      w.key("local_id");
      w.u64(s.local_id());
      w.end_object();
      break;
  }
  w.end_object();
}

TOVREL_SCHEMA_CODEC(Range, kRange)
TOVREL_SCHEMA_CODEC(TextPosition, kTextPosition)
TOVREL_SCHEMA_CODEC(DocumentSelection, kSelection)

}  // namespace platform::json
