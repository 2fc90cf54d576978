// platform/json/schema_enum.h — enum descriptors (included by schema.h).
//
// Reading rules (the convention's):
//   unit_enum / tagged_enum (externally tagged): a variant without data is
//     "Name" or {"Name":null}; with data {"Name": data}; the object must hold
//     exactly that one key. A name that is no variant: "unknown variant `x`,
//     expected one of `A`, `B`, `C`" (all names in declaration order). The
//     bare name of a variant with data: "invalid type: unit variant, expected
//     struct variant" (no position of its own: the enclosing record's is used).
//   internally_tagged: an object whose tag member (anywhere in it) names the
//     variant and whose other members are the variant's fields, or an array
//     [tag, fields...]. Other members are buffered until the tag is known;
//     errors in the fields have no position of their own.
//   adjacently_tagged: {"type": tag, "value": data} in either order, or
//     [tag, data]; other keys are skipped.
//   untagged: each alternative is tried on the buffered value in order; none
//     fits: "data did not match any variant of untagged enum Name".
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform::json {

// ---- unit enums --------------------------------------------------------------

template <class E, std::size_t N>
struct UnitEnumSchema {
  std::string_view name;
  std::array<std::string_view, N> names;
  std::array<E, N> values;

  [[nodiscard]] Result<std::size_t> index_of(std::string_view text) const {
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == text) return i;
    return std::unexpected(unknown_variant(text, names));
  }
  // The enumerator named `text`, or the unknown-variant error (no position).
  [[nodiscard]] Result<E> from_name(std::string_view text) const {
    PLATFORM_TRY(std::size_t i, index_of(text));
    return values[i];
  }
  std::string_view name_of(E v) const {
    for (std::size_t i = 0; i < N; ++i)
      if (values[i] == v) return names[i];
    return {};
  }
  [[nodiscard]] Status read(Reader& r, E& out) const {
    return r.read_enum([&](std::string_view s) { return index_of(s); },
                       [&](std::size_t i, VariantAccess& va) -> Status {
                         PLATFORM_TRY_VOID(va.unit());
                         out = values[i];
                         return {};
                       });
  }
  void write(Writer& w, E v) const { w.string(name_of(v)); }
};

template <class E>
struct EnumName {
  E value;
  std::string_view name;
};
template <class E>
constexpr EnumName<E> enum_name(E value, std::string_view name) {
  return {value, name};
}

// unit_enum<E>("Name", "A", "B") — the names of the enumerators 0, 1, ...;
// unit_enum<E>("Name", enum_name(E::A, "a"), ...) — explicit values.
template <class E, class... Names>
constexpr auto unit_enum(std::string_view name, Names... names) {
  constexpr std::size_t n = sizeof...(Names);
  UnitEnumSchema<E, n> s{name, {}, {}};
  std::size_t i = 0;
  auto add = [&](auto item) {
    if constexpr (std::is_same_v<decltype(item), EnumName<E>>) {
      s.names[i] = item.name;
      s.values[i] = item.value;
    } else {
      s.names[i] = std::string_view(item);
      s.values[i] = static_cast<E>(i);
    }
    ++i;
  };
  (add(names), ...);
  return s;
}

// unit_enum<E>("Name", kNames) — the same from a table of names (enumerators
// 0, 1, ... in order), for an enum whose display shares the table.
template <class E, std::size_t N>
constexpr auto unit_enum(std::string_view name, const std::string_view (&names)[N]) {
  UnitEnumSchema<E, N> s{name, {}, {}};
  for (std::size_t i = 0; i < N; ++i) {
    s.names[i] = names[i];
    s.values[i] = static_cast<E>(i);
  }
  return s;
}

// The name of a unit enum's value, and the value of a name (with the
// unknown-variant error, without position).
template <class E>
  requires HasSchema<E>
constexpr std::string_view variant_name(E v) {
  return schema_of<E>.name_of(v);
}
template <class E>
  requires HasSchema<E>
  [[nodiscard]] Result<E> variant_from_name(std::string_view text) { return schema_of<E>.from_name(text); }

  // ---- variants of data enums ---------------------------------------------------

  enum class VariantKind : unsigned char { Unit, Newtype, NewtypeMember, Struct, Tuple };

  // `name` is the variant's name on the wire; `ident` its name in messages
  // ("struct variant Cover::External"). Both are the name given to the
  // factory; .tag("external") changes the wire name only.
  template <class A, VariantKind K, class Payload = std::tuple<>>
  struct VariantDesc {
    using Alt = A;
    static constexpr VariantKind kind = K;
    std::string_view name;
    std::string_view ident;
    Payload payload;

    constexpr VariantDesc tag(std::string_view wire_name) const {
      VariantDesc d = *this;
      d.name = wire_name;
      return d;
    }
};

template <class A>
constexpr auto unit_variant(std::string_view name) {
  return VariantDesc<A, VariantKind::Unit>{name, name, {}};
}
template <class A>
constexpr auto newtype_variant(std::string_view name) {
  return VariantDesc<A, VariantKind::Newtype>{name, name, {}};
}
template <class A, class M>
constexpr auto newtype_variant(std::string_view name, M A::*member) {
  return VariantDesc<A, VariantKind::NewtypeMember, M A::*>{name, name, member};
}
template <class A, class... Fs>
constexpr auto struct_variant(std::string_view name, Fs... fields) {
  if constexpr (sizeof...(Fs) == 0 && HasSchema<A>) {
    return VariantDesc<A, VariantKind::Struct, decltype(schema_of<A>.fields)>{name, name, schema_of<A>.fields};
  } else {
    return VariantDesc<A, VariantKind::Struct, std::tuple<Fs...>>{name, name, std::tuple<Fs...>(fields...)};
  }
}
template <class A, class... Ms>
constexpr auto tuple_variant(std::string_view name, Ms A::*... members) {
  return VariantDesc<A, VariantKind::Tuple, std::tuple<Ms A::*...>>{name, name, std::tuple<Ms A::*...>(members...)};
}

namespace detail {

// The index of a variant name, or the unknown-variant error listing them all.
template <std::size_t N>
auto variant_matcher(const std::array<std::string_view, N>& names) {
  return [&names](std::string_view s) -> Result<std::size_t> {
    std::size_t i = find_name(names, s);
    if (i == N) return std::unexpected(unknown_variant(s, names));
    return i;
  };
}

// Accepts null only.
struct UnitOnlyVisitor {
  Expecting exp;
  [[nodiscard]] Status null() { return {}; }
  [[nodiscard]] Status boolean(bool b) { return std::unexpected(invalid_type(Unexpected::boolean(b), exp.str())); }
  [[nodiscard]] Status number(const Number& n) { return std::unexpected(invalid_type(n.unexpected(), exp.str())); }
  [[nodiscard]] Status string(std::string_view s) {
    return std::unexpected(invalid_type(Unexpected::str(s), exp.str()));
  }
  [[nodiscard]] Status seq(SeqAccess&) {
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Seq), exp.str()));
  }
  [[nodiscard]] Status map(MapAccess&) {
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Map), exp.str()));
  }
};

// Reads the data of variant `d` through `va` (externally tagged) or straight
// from the reader (adjacently tagged content); `enum_name` for the texts.
template <class D>
[[nodiscard]] Status read_variant_data(Reader& r, VariantAccess* va, const D& d, std::string_view enum_name,
                                       typename D::Alt& out) {
  using A = typename D::Alt;
  if constexpr (D::kind == VariantKind::Unit) {
    (void)out;
    if (va) return va->unit();
    // Adjacently tagged content of a unit variant: null only.
    return r.read_any(UnitOnlyVisitor{Expecting("unit variant ", enum_name, "::", d.ident)});
  } else if constexpr (D::kind == VariantKind::Newtype) {
    return va ? va->newtype(out) : Codec<A>::read(r, out);
  } else if constexpr (D::kind == VariantKind::NewtypeMember) {
    return va ? va->newtype(out.*(d.payload)) : Codec<std::remove_cvref_t<decltype(out.*(d.payload))>>::read(r, out.*(d.payload));
  } else if constexpr (D::kind == VariantKind::Struct) {
    const Expecting exp("struct variant ", enum_name, "::", d.ident);
    auto vm = [&](MapAccess& map) { return read_fields_map(map, out, d.payload, false); };
    auto vs = [&](SeqAccess& seq) { return read_fields_seq(seq, out, d.payload, exp); };
    if (va) return va->struct_variant(exp, vm, vs);
    // Adjacently tagged content: the object form only.
    return r.read_struct(exp, vm, [&](SeqAccess&) -> Status {
      return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Seq), exp.str()));
    });
  } else {
    const Expecting exp("tuple variant ", enum_name, "::", d.ident);
    auto vs = [&](SeqAccess& seq) -> Status {
      Status st;
      constexpr std::size_t n = std::tuple_size_v<decltype(d.payload)>;
      for_each_indexed(d.payload, [&](auto member, auto i) {
        if (!st) return;
        auto more = seq.next_element(out.*member);
        if (!more) st = std::unexpected(std::move(more.error()));
        else if (!*more) st = std::unexpected(invalid_length(i, with_elements(exp.str(), n)));
      });
      return st;
    };
    return va ? va->tuple_variant(exp, vs) : r.read_seq(exp, vs);
  }
}

template <class D>
void write_variant_data(Writer& w, const D& d, const typename D::Alt& v) {
  using A = typename D::Alt;
  if constexpr (D::kind == VariantKind::Unit) {
    w.null();
  } else if constexpr (D::kind == VariantKind::Newtype) {
    Codec<A>::write(w, v);
  } else if constexpr (D::kind == VariantKind::NewtypeMember) {
    w.value(v.*(d.payload));
  } else if constexpr (D::kind == VariantKind::Struct) {
    w.begin_object();
    write_fields(w, v, d.payload);
    w.end_object();
  } else {
    w.begin_array();
    for_each_indexed(d.payload, [&](auto member, auto) { w.value(v.*member); });
    w.end_array();
  }
}

// Stores a fresh alternative A in the variant and returns it.
template <class A, class V>
A& emplace_alt(V& out) {
  return detail::variant_base(out).template emplace<A>();
}

// Calls f(desc, alt) for the descriptor whose alternative `v` holds.
template <class Variants, class V, class F>
void with_active(const Variants& variants, const V& v, F&& f) {
  const auto& base = variant_base(v);
  for_each_indexed(variants, [&](const auto& d, auto) {
    using A = typename std::remove_cvref_t<decltype(d)>::Alt;
    if (const A* alt = std::get_if<A>(&base)) f(d, *alt);
  });
}

// Reads all remaining entries and elements of a buffered value's shape
// into a synthetic JSON text for a Content reader.
struct ContentBuffer {
  std::string text;
  bool first = true;
  void member(std::string_view raw_key, std::string_view value) {
    text += first ? "" : ",";
    first = false;
    text.append(raw_key).append(":").append(value);
  }
  void element(std::string_view value) {
    text += first ? "" : ",";
    first = false;
    text.append(value);
  }
};

}  // namespace detail

// ---- externally tagged ---------------------------------------------------------

template <class V, class... Ds>
struct TaggedEnumSchema {
  std::string_view name;
  std::tuple<Ds...> variants;

  [[nodiscard]] Status read(Reader& r, V& out) const {
    const auto names = detail::names_of(variants);
    return r.read_enum(
        detail::variant_matcher(names),
        [&](std::size_t index, VariantAccess& va) -> Status {
          return detail::visit_at<Status>(variants, index, [&](const auto& d, auto) -> Status {
            using A = typename std::remove_cvref_t<decltype(d)>::Alt;
            return detail::read_variant_data(r, &va, d, name, detail::emplace_alt<A>(out));
          });
        });
  }
  void write(Writer& w, const V& v) const {
    detail::with_active(variants, v, [&](const auto& d, const auto& alt) {
      using D = std::remove_cvref_t<decltype(d)>;
      if constexpr (D::kind == VariantKind::Unit) {
        w.string(d.name);
      } else {
        w.begin_object();
        w.key(d.name);
        detail::write_variant_data(w, d, alt);
        w.end_object();
      }
    });
  }
};

template <class V, class... Ds>
constexpr auto tagged_enum(std::string_view name, Ds... variants) {
  return TaggedEnumSchema<V, Ds...>{name, std::tuple<Ds...>(variants...)};
}

// ---- internally tagged ---------------------------------------------------------

template <class V, class... Ds>
struct InternallyTaggedSchema {
  std::string_view name;
  std::string_view tag;
  std::tuple<Ds...> variants;

  [[nodiscard]] Status read(Reader& r, V& out) const;
  void write(Writer& w, const V& v) const {
    detail::with_active(variants, v, [&](const auto& d, const auto& alt) {
      using D = std::remove_cvref_t<decltype(d)>;
      using A = typename D::Alt;
      w.begin_object();
      w.key(tag);
      w.string(d.name);
      if constexpr (D::kind == VariantKind::Struct) {
        detail::write_fields(w, alt, d.payload);
      } else if constexpr (D::kind == VariantKind::Newtype) {
        static_assert(HasSchema<A>, "an internally tagged newtype variant holds a record");
        detail::write_fields(w, alt, schema_of<A>.fields);
      } else {
        static_assert(D::kind == VariantKind::Unit, "internally tagged variants are unit, struct or newtype of a record");
      }
      w.end_object();
    });
  }
};

template <class V, class... Ds>
constexpr auto internally_tagged(std::string_view name, std::string_view tag, Ds... variants) {
  return InternallyTaggedSchema<V, Ds...>{name, tag, std::tuple<Ds...>(variants...)};
}

// ---- adjacently tagged ---------------------------------------------------------

template <class V, class... Ds>
struct AdjacentlyTaggedSchema {
  std::string_view name;
  std::string_view tag;
  std::string_view content;
  std::tuple<Ds...> variants;
  bool deny_unknown = false;

  constexpr AdjacentlyTaggedSchema deny_unknown_fields() const {
    AdjacentlyTaggedSchema s = *this;
    s.deny_unknown = true;
    return s;
  }
  [[nodiscard]] Status read(Reader& r, V& out) const;
  void write(Writer& w, const V& v) const {
    detail::with_active(variants, v, [&](const auto& d, const auto& alt) {
      using D = std::remove_cvref_t<decltype(d)>;
      w.begin_object();
      w.key(tag);
      w.string(d.name);
      if constexpr (D::kind != VariantKind::Unit) {
        w.key(content);
        detail::write_variant_data(w, d, alt);
      }
      w.end_object();
    });
  }
};

template <class V, class... Ds>
constexpr auto adjacently_tagged(std::string_view name, std::string_view tag, std::string_view content,
                                 Ds... variants) {
  return AdjacentlyTaggedSchema<V, Ds...>{name, tag, content, std::tuple<Ds...>(variants...)};
}

// ---- untagged -----------------------------------------------------------------

template <class V>
struct UntaggedSchema {
  std::string_view name;
  [[nodiscard]] Status read(Reader& r, V& out) const;
  void write(Writer& w, const V& v) const {
    std::visit([&](const auto& alt) { w.value(alt); }, detail::variant_base(v));
  }
};

template <class V>
constexpr UntaggedSchema<V> untagged(std::string_view name) {
  return {name};
}

}  // namespace platform::json

#include "platform/json/schema_enum_read.h"
