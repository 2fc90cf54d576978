#include "tovrel/core/rich_block_kind_json.h"

#include "tovrel/core/unknown_wire_json.h"

namespace tovrel::core {

namespace pj = platform::json;

namespace {

using V = RichBlockKind::Variant;

struct HeadingBody {
  std::uint8_t level = 0;
};
struct CalloutBody {
  CalloutVariant variant = CalloutVariant::Note;
};
struct TodoBody {
  bool checked = false;
};
struct CodeBody {
  std::optional<std::string> language;
};

constexpr auto kHeadingFields = std::tuple{pj::field("level", &HeadingBody::level)};
constexpr auto kCalloutFields = std::tuple{pj::field("variant", &CalloutBody::variant)};
constexpr auto kTodoFields = std::tuple{pj::field("checked", &TodoBody::checked)};
constexpr auto kCodeFields = std::tuple{pj::field("language", &CodeBody::language)};

template <class Body, class Fields>
[[nodiscard]] pj::Status read_body(pj::VariantAccess& va, std::string_view variant, Body& body, const Fields& fields) {
  const pj::Expecting exp("struct variant RichBlockKind::", variant);
  return va.struct_variant(
      exp, [&](pj::MapAccess& map) { return pj::detail::read_fields_map(map, body, fields, false); },
      [&](pj::SeqAccess& seq) { return pj::detail::read_fields_seq(seq, body, fields, exp); });
}

[[nodiscard]] pj::Result<std::size_t> match_kind(std::string_view name) {
  if (auto v = rich_block_kind_variant_from_name(name)) return static_cast<std::size_t>(*v);
  return std::unexpected(pj::unknown_variant(name, kRichBlockKindNames));
}

[[nodiscard]] pj::Status read_kind(pj::Reader& r, RichBlockKind& out) {
  return r.read_enum(match_kind, [&](std::size_t i, pj::VariantAccess& va) -> pj::Status {
    const auto v = static_cast<V>(i);
    const std::string_view name = kRichBlockKindNames[i];
    switch (v) {
      case V::Heading: {
        HeadingBody b;
        PLATFORM_TRY_VOID(read_body(va, name, b, kHeadingFields));
        out = RichBlockKind::heading(b.level);
        return {};
      }
      case V::Callout: {
        CalloutBody b;
        PLATFORM_TRY_VOID(read_body(va, name, b, kCalloutFields));
        out = RichBlockKind::callout(b.variant);
        return {};
      }
      case V::Todo: {
        TodoBody b;
        PLATFORM_TRY_VOID(read_body(va, name, b, kTodoFields));
        out = RichBlockKind::todo(b.checked);
        return {};
      }
      case V::Code: {
        CodeBody b;
        PLATFORM_TRY_VOID(read_body(va, name, b, kCodeFields));
        out = RichBlockKind::code(std::move(b.language));
        return {};
      }
      case V::Custom: {
        std::string custom;
        PLATFORM_TRY_VOID(va.newtype(custom));
        out = RichBlockKind::custom(std::move(custom));
        return {};
      }
      default:
        PLATFORM_TRY_VOID(va.unit());
        out = RichBlockKind(v);
        return {};
    }
  });
}

}  // namespace

pj::Result<RichBlockKind> read_block_kind_strict(std::string_view text) {
  pj::Reader r(text);
  RichBlockKind k;
  PLATFORM_TRY_VOID(read_kind(r, k));
  PLATFORM_TRY_VOID(r.end());
  return k;
}

pj::Status parse_block_kind_json(pj::Reader& r, RichBlockKind& out) {
  return read_or_keep_unknown(r, out, read_kind, read_block_kind_strict,
                              [](UnknownWire wire) { return RichBlockKind::unknown(std::move(wire)); });
}

void rich_block_kind_serialize(pj::Writer& w, const RichBlockKind& kind) {
  const V v = kind.variant();
  if (v == V::Unknown) {
    w.raw(kind.unknown_wire().json);
    return;
  }
  const std::string_view name = rich_block_kind_name(v);
  auto one_field = [&](std::string_view key, auto&& write_value) {
    w.begin_object();
    w.key(name);
    w.begin_object();
    w.key(key);
    write_value();
    w.end_object();
    w.end_object();
  };
  switch (v) {
    case V::Heading: one_field("level", [&] { w.u64(kind.level()); }); return;
    case V::Callout:
      one_field("variant", [&] { w.string(kCalloutVariantNames[static_cast<int>(kind.callout_variant())]); });
      return;
    case V::Todo: one_field("checked", [&] { w.boolean(kind.checked()); }); return;
    case V::Code:
      one_field("language", [&] {
        if (kind.language()) w.string(*kind.language());
        else w.null();
      });
      return;
    case V::Custom:
      w.begin_object();
      w.key(name);
      w.string(kind.custom_name());
      w.end_object();
      return;
    default:
      w.string(name);
  }
}

std::string rich_block_kind_to_json(const RichBlockKind& kind) {
  std::string out;
  pj::Writer w(out);
  rich_block_kind_serialize(w, kind);
  return out;
}

}  // namespace tovrel::core
