// platform/json/schema.h — records and enums declared once, read and written
// by generated codecs.
//
// A type gets a codec by a constexpr json_schema(Tag<T>) function in its own
// namespace (found by argument-dependent lookup). The function returns one
// of the descriptors below; see json.h for a complete example.
//
//   record(name, field(...)...)       struct: object form, or array form of its
//                                     fields in declaration order; written as
//                                     an object with the keys in declaration order
//   transparent(&T::m)                a one-member wrapper read/written as the member
//   unit_enum<E>(name, "A", "B", ...) enum class of unit variants ("A" or {"A":null})
//   tagged_enum<V>(name, variants...)            externally tagged std::variant
//   internally_tagged<V>(name, "type", variants...)
//   adjacently_tagged<V>(name, "type", "value", variants...)
//   untagged<V>(name)                 each alternative of V tried in order
//
// Field options (chainable):
//   .or_default()        absent (object form) or missing (array form): keep the
//                        value the struct's default constructor gives
//   .or_else(fn)         absent/missing: the value fn() returns
//   .skip_if_none()      write: leave the key out when the optional is empty
//   .skip_if(pred)       write: leave the key out when pred(value) is true
//   .with<Codec>()       read/write the member with another codec
// A std::optional member that is absent from the object form reads as
// nullopt (no option needed); in the array form it must be present unless it
// has a default. Record option: .deny_unknown_fields().
//
// Variants (V a std::variant, or a class derived from one; each alternative
// type at most once):
//   unit_variant<A>("Name")                          "Name"
//   newtype_variant<A>("Name")                       {"Name": <A>}
//   newtype_variant("Name", &A::m)                   {"Name": <m>}
//   struct_variant<A>("Name", field(...)...)         {"Name": {fields}}
//   struct_variant<A>("Name")                        the fields of A's own record schema
//   tuple_variant("Name", &A::x, &A::y)              {"Name": [x, y]}
//   .tag("name") on a variant: the wire name when it differs from the name
//   that messages use ("struct variant Cover::External" for tag "external")
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/json/codec.h"

namespace platform::json {

// The argument of json_schema(Tag<T>): names the type for lookup.
template <class T>
struct Tag {};

template <class T>
concept HasSchema = requires { json_schema(Tag<T>{}); };

template <class T>
inline constexpr auto schema_of = json_schema(Tag<T>{});

template <class T>
struct Codec<T, std::enable_if_t<HasSchema<T>>> {
  [[nodiscard]] static Status read(Reader& r, T& out) { return schema_of<T>.read(r, out); }
  static void write(Writer& w, const T& v) { schema_of<T>.write(w, v); }
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class... Ts>
std::variant<Ts...>& variant_base(std::variant<Ts...>& v) {
  return v;
}
template <class... Ts>
const std::variant<Ts...>& variant_base(const std::variant<Ts...>& v) {
  return v;
}

template <class Tuple, class F>
constexpr void for_each_indexed(const Tuple& t, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(t), std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Calls f(std::get<I>(t)) for the one I equal to index; returns its result.
template <class R, class Tuple, class F>
R visit_at(const Tuple& t, std::size_t index, F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> R {
    R result{};
    (void)((index == I ? (result = f(std::get<I>(t), std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    return result;
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class Tuple>
constexpr auto names_of(const Tuple& t) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{std::get<I>(t).name...};
  }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Length and first byte first: most mismatches end there, without a call.
inline bool same_name(std::string_view name, std::string_view key) {
  const std::size_t n = key.size();
  if (name.size() != n) return false;
  if (n == 0) return true;
  if (name[0] != key[0]) return false;
  if (n <= 16) {
    for (std::size_t i = 1; i < n; ++i)
      if (name[i] != key[i]) return false;
    return true;
  }
  return std::memcmp(name.data(), key.data(), n) == 0;
}

// The index of `key` in `names` (names.size() when absent). Keys usually come
// in declaration order, so the one after the previous match is tried first.
inline std::size_t find_name(std::span<const std::string_view> names, std::string_view key, std::size_t hint = 0) {
  if (hint < names.size() && same_name(names[hint], key)) return hint;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (same_name(names[i], key)) return i;
  return names.size();
}
}  // namespace detail

// ---- fields --------------------------------------------------------------

template <class T, class M, class C = Codec<M>>
struct Field {
  using Owner = T;
  using Member = M;
  using MemberCodec = C;
  std::string_view name;
  M T::*member;
  bool has_default = false;
  M (*default_fn)() = nullptr;
  bool (*skip_fn)(const M&) = nullptr;
  bool skip_none = false;
  bool plain_name = false;  // needs no escaping when written

  constexpr Field or_default() const {
    Field f = *this;
    f.has_default = true;
    return f;
  }
  constexpr Field or_else(M (*fn)()) const {
    Field f = *this;
    f.has_default = true;
    f.default_fn = fn;
    return f;
  }
  constexpr Field skip_if_none() const {
    static_assert(detail::IsOptional<M>::value, "skip_if_none needs a std::optional member");
    Field f = *this;
    f.skip_none = true;
    return f;
  }
  constexpr Field skip_if(bool (*pred)(const M&)) const {
    Field f = *this;
    f.skip_fn = pred;
    return f;
  }
  template <class C2>
  constexpr Field<T, M, C2> with() const {
    return Field<T, M, C2>{name, member, has_default, default_fn, skip_fn, skip_none, plain_name};
  }

  bool skipped(const T& v) const {
    if constexpr (detail::IsOptional<M>::value) {
      if (skip_none && !(v.*member).has_value()) return true;
    }
    return skip_fn != nullptr && skip_fn(v.*member);
  }
  void apply_default(T& v) const {
    if (default_fn != nullptr) v.*member = default_fn();
  }
};

namespace detail {
constexpr bool is_plain_key(std::string_view s) {
  for (char c : s)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
}  // namespace detail

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
  Field<T, M> f{name, member};
  f.plain_name = detail::is_plain_key(name);
  return f;
}

namespace detail {

// The object-form reading of a list of fields into `out`.
template <class T, class Fields>
[[nodiscard]] Status read_fields_map(MapAccess& map, T& out, const Fields& fields, bool deny_unknown) {
  constexpr std::size_t n = std::tuple_size_v<Fields>;
  const auto names = names_of(fields);
  std::array<bool, n> seen{};
  Reader& r = map.reader();
  std::size_t hint = 0;
  for (;;) {
    PLATFORM_TRY(auto key, map.next_key());
    if (!key) break;
    std::size_t index = find_name(names, *key, hint);
    hint = index + 1;
    if (index == n) {
      if (deny_unknown) return std::unexpected(unknown_field(*key, names));
      PLATFORM_TRY_VOID(map.skip_value());
      continue;
    }
    if (seen[index]) return std::unexpected(duplicate_field(names[index]));
    seen[index] = true;
    PLATFORM_TRY_VOID(map.colon());
    PLATFORM_TRY_VOID((visit_at<Status>(fields, index, [&](const auto& f, auto) -> Status {
      using F = std::remove_cvref_t<decltype(f)>;
      return F::MemberCodec::read(r, out.*(f.member));
    })));
  }
  Status missing;
  for_each_indexed(fields, [&](const auto& f, auto i) {
    using F = std::remove_cvref_t<decltype(f)>;
    if (!missing || seen[i]) return;
    if (f.has_default) f.apply_default(out);
    else if constexpr (IsOptional<typename F::Member>::value) (out.*(f.member)).reset();
    else missing = std::unexpected(missing_field(f.name));
  });
  return missing;
}

// The array-form reading: fields in declaration order; missing trailing
// fields take their defaults, else "invalid length i, expected <exp> with N elements".
template <class T, class Fields>
[[nodiscard]] Status read_fields_seq(SeqAccess& seq, T& out, const Fields& fields, const Expecting& expecting) {
  Status st;
  bool ended = false;
  for_each_indexed(fields, [&](const auto& f, auto i) {
    using F = std::remove_cvref_t<decltype(f)>;
    if (!st) return;
    if (!ended) {
      auto more = seq.next();
      if (!more) {
        st = std::unexpected(std::move(more.error()));
        return;
      }
      if (*more) {
        Status one = F::MemberCodec::read(seq.reader(), out.*(f.member));
        if (!one) st = std::move(one);
        return;
      }
      ended = true;
    }
    if (f.has_default) f.apply_default(out);
    else st = std::unexpected(invalid_length(i, with_elements(expecting.str(), std::tuple_size_v<Fields>)));
  });
  return st;
}

template <class T, class Fields>
void write_fields(Writer& w, const T& v, const Fields& fields) {
  for_each_indexed(fields, [&](const auto& f, auto) {
    using F = std::remove_cvref_t<decltype(f)>;
    if (f.skipped(v)) return;
    if (f.plain_name) w.plain_key(f.name);
    else w.key(f.name);
    F::MemberCodec::write(w, v.*(f.member));
  });
}

}  // namespace detail

// ---- records ---------------------------------------------------------------

template <class T, class... Fs>
struct RecordSchema {
  std::string_view name;
  std::tuple<Fs...> fields;
  bool deny_unknown = false;

  constexpr RecordSchema deny_unknown_fields() const {
    RecordSchema s = *this;
    s.deny_unknown = true;
    return s;
  }
  [[nodiscard]] Status read(Reader& r, T& out) const { return read_as(r, out, Expecting("struct ", name)); }
  [[nodiscard]] Status read_as(Reader& r, T& out, const Expecting& expecting) const {
    return r.read_struct(
        expecting, [&](MapAccess& map) { return detail::read_fields_map(map, out, fields, deny_unknown); },
        [&](SeqAccess& seq) { return detail::read_fields_seq(seq, out, fields, expecting); });
  }
  void write(Writer& w, const T& v) const {
    w.begin_object();
    detail::write_fields(w, v, fields);
    w.end_object();
  }
};

namespace detail {
template <class T, class... Fs>
struct FirstOwner {
  using type = T;
};
template <class F, class... Fs>
struct FirstOwner<void, F, Fs...> {
  using type = typename F::Owner;
};
}  // namespace detail

// record("Name", field(...)...) — the record type comes from the fields;
// record<T>("Name") for a record without fields.
template <class T = void, class... Fs>
constexpr auto record(std::string_view name, Fs... fields) {
  using Owner = typename detail::FirstOwner<T, Fs...>::type;
  static_assert(!std::is_void_v<Owner>, "record<T>(name) needs the type when there are no fields");
  return RecordSchema<Owner, Fs...>{name, std::tuple<Fs...>(fields...)};
}

template <class T, class M>
struct TransparentSchema {
  M T::*member;
  [[nodiscard]] Status read(Reader& r, T& out) const { return Codec<M>::read(r, out.*member); }
  void write(Writer& w, const T& v) const { Codec<M>::write(w, v.*member); }
};

template <class T, class M>
constexpr TransparentSchema<T, M> transparent(M T::*member) {
  return {member};
}

}  // namespace platform::json

#include "platform/json/schema_enum.h"
