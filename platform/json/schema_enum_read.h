// platform/json/schema_enum_read.h — reading of internally tagged, adjacently
// tagged and untagged enums (included by schema_enum.h).
#pragma once

#include <string>
#include <string_view>

namespace platform::json {

namespace detail {

struct UnitBodyVisitor {
  Reader& r;
  Expecting exp;
  [[nodiscard]] Status null() {
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Unit), exp.str()));
  }
  [[nodiscard]] Status boolean(bool b) { return std::unexpected(invalid_type(Unexpected::boolean(b), exp.str())); }
  [[nodiscard]] Status number(const Number& n) { return std::unexpected(invalid_type(n.unexpected(), exp.str())); }
  [[nodiscard]] Status string(std::string_view s) {
    return std::unexpected(invalid_type(Unexpected::str(s), exp.str()));
  }
  [[nodiscard]] Status seq(SeqAccess&) { return {}; }
  [[nodiscard]] Status map(MapAccess& map) {
    for (;;) {
      PLATFORM_TRY(auto key, map.next_key());
      if (!key) return {};
      PLATFORM_TRY_VOID(map.skip_value());
    }
  }
};

// Reads a buffered variant body (an object of the non-tag members, or an
// array of the elements after the tag) as variant `d` of an internally
// tagged enum. Errors have no position.
template <class D>
[[nodiscard]] Status read_internal_body(Reader& sub, const D& d, std::string_view enum_name, typename D::Alt& out) {
  using A = typename D::Alt;
  if constexpr (D::kind == VariantKind::Unit) {
    (void)out;
    // Any members are ignored; elements are not read (so they are too many).
    return sub.read_any(UnitBodyVisitor{sub, Expecting("unit variant ", enum_name, "::", d.ident)});
  } else if constexpr (D::kind == VariantKind::Struct) {
    const Expecting exp("struct variant ", enum_name, "::", d.ident);
    return sub.read_struct(
        exp, [&](MapAccess& map) { return read_fields_map(map, out, d.payload, false); },
        [&](SeqAccess& seq) { return read_fields_seq(seq, out, d.payload, exp); });
  } else {
    static_assert(D::kind == VariantKind::Newtype, "internally tagged variants are unit, struct or newtype of a record");
    return Codec<A>::read(sub, out);
  }
}

// Buffers an internally tagged value: reads the tag, keeps everything else.
template <class Match>
struct TagBufferVisitor {
  TagBufferVisitor(Reader& reader, std::string_view tag_key, Expecting expecting, Match m)
      : r(reader), tag(tag_key), exp(expecting), match(m) {}
  Reader& r;
  std::string_view tag;
  Expecting exp;
  Match match;
  std::size_t index = 0;
  bool is_seq = false;
  ContentBuffer body;

  [[nodiscard]] Status null() {
    return std::unexpected(invalid_type(Unexpected::of(Unexpected::Kind::Unit), exp.str()));
  }
  [[nodiscard]] Status boolean(bool b) { return std::unexpected(invalid_type(Unexpected::boolean(b), exp.str())); }
  [[nodiscard]] Status number(const Number& n) { return std::unexpected(invalid_type(n.unexpected(), exp.str())); }
  [[nodiscard]] Status string(std::string_view s) {
    return std::unexpected(invalid_type(Unexpected::str(s), exp.str()));
  }
  [[nodiscard]] Status seq(SeqAccess& seq) {
    is_seq = true;
    PLATFORM_TRY(bool more, seq.next());
    if (!more) return std::unexpected(missing_field(tag));
    PLATFORM_TRY(index, r.read_identifier(match));
    for (;;) {
      PLATFORM_TRY(more, seq.next());
      if (!more) return {};
      PLATFORM_TRY(std::string_view v, r.capture_content());
      body.element(v);
    }
  }
  [[nodiscard]] Status map(MapAccess& map) {
    bool seen = false;
    for (;;) {
      PLATFORM_TRY(auto key, map.next_key());
      if (!key) break;
      if (*key == tag) {
        if (seen) return std::unexpected(duplicate_field(tag));
        seen = true;
        PLATFORM_TRY_VOID(map.colon());
        PLATFORM_TRY(index, r.read_identifier(match));
        continue;
      }
      std::string_view raw_key = map.raw_key();
      PLATFORM_TRY_VOID(map.colon());
      PLATFORM_TRY(std::string_view v, r.capture_content());
      body.member(raw_key, v);
    }
    if (!seen) return std::unexpected(missing_field(tag));
    return {};
  }
};

}  // namespace detail

template <class V, class... Ds>
Status InternallyTaggedSchema<V, Ds...>::read(Reader& r, V& out) const {
  const auto names = detail::names_of(variants);
  auto match = detail::variant_matcher(names);
  detail::TagBufferVisitor<decltype(match)> buf{r, tag, Expecting("internally tagged enum ", name), match};
  PLATFORM_TRY_VOID(r.read_any(buf));
  std::string text = buf.is_seq ? "[" + buf.body.text + "]" : "{" + buf.body.text + "}";
  Reader sub(text, Reader::Mode::Content);
  return detail::visit_at<Status>(variants, buf.index, [&](const auto& d, auto) -> Status {
    using A = typename std::remove_cvref_t<decltype(d)>::Alt;
    return detail::read_internal_body(sub, d, name, detail::emplace_alt<A>(out));
  });
}

template <class V, class... Ds>
Status AdjacentlyTaggedSchema<V, Ds...>::read(Reader& r, V& out) const {
  const auto names = detail::names_of(variants);
  auto match = detail::variant_matcher(names);
  auto read_data = [&](Reader& from, std::size_t index) -> Status {
    return detail::visit_at<Status>(variants, index, [&](const auto& d, auto) -> Status {
      using A = typename std::remove_cvref_t<decltype(d)>::Alt;
      return detail::read_variant_data(from, nullptr, d, name, detail::emplace_alt<A>(out));
    });
  };
  const Expecting exp("adjacently tagged enum ", name);
  const std::array<std::string_view, 2> keys{tag, content};

  auto visit_map = [&](MapAccess& map) -> Status {
    // 0: no more keys, 1: the tag, 2: the content; other keys are skipped.
    auto next_relevant = [&]() -> Result<int> {
      for (;;) {
        PLATFORM_TRY(auto key, map.next_key());
        if (!key) return 0;
        if (*key == tag) return 1;
        if (*key == content) return 2;
        if (deny_unknown) return std::unexpected(unknown_field(*key, keys));
        PLATFORM_TRY_VOID(map.skip_value());
      }
    };
    auto rest = [&]() -> Status {
      PLATFORM_TRY(int k, next_relevant());
      if (k == 1) return std::unexpected(duplicate_field(tag));
      if (k == 2) return std::unexpected(duplicate_field(content));
      return {};
    };
    PLATFORM_TRY(int first, next_relevant());
    if (first == 0) return std::unexpected(missing_field(tag));
    if (first == 1) {
      PLATFORM_TRY_VOID(map.colon());
      PLATFORM_TRY(std::size_t index, r.read_identifier(match));
      PLATFORM_TRY(int second, next_relevant());
      if (second == 1) return std::unexpected(duplicate_field(tag));
      if (second == 0) {
        bool unit = detail::visit_at<bool>(variants, index, [](const auto& d, auto) {
          return std::remove_cvref_t<decltype(d)>::kind == VariantKind::Unit;
        });
        if (!unit) return std::unexpected(missing_field(content));
        return detail::visit_at<Status>(variants, index, [&](const auto& d, auto) -> Status {
          detail::emplace_alt<typename std::remove_cvref_t<decltype(d)>::Alt>(out);
          return {};
        });
      }
      PLATFORM_TRY_VOID(map.colon());
      PLATFORM_TRY_VOID(read_data(r, index));
      return rest();
    }
    PLATFORM_TRY_VOID(map.colon());
    PLATFORM_TRY(std::string_view buffered, r.capture_content());
    PLATFORM_TRY(int second, next_relevant());
    if (second == 0) return std::unexpected(missing_field(tag));
    if (second == 2) return std::unexpected(duplicate_field(content));
    PLATFORM_TRY_VOID(map.colon());
    PLATFORM_TRY(std::size_t index, r.read_identifier(match));
    Reader sub(buffered, Reader::Mode::Content);
    PLATFORM_TRY_VOID(read_data(sub, index));
    return rest();
  };
  auto visit_seq = [&](SeqAccess& seq) -> Status {
    PLATFORM_TRY(bool more, seq.next());
    if (!more) return std::unexpected(invalid_length(0, exp.str()));
    PLATFORM_TRY(std::size_t index, r.read_identifier(match));
    PLATFORM_TRY(more, seq.next());
    if (!more) return std::unexpected(invalid_length(1, exp.str()));
    return read_data(r, index);
  };
  return r.read_struct(exp, visit_map, visit_seq);
}

template <class V>
Status UntaggedSchema<V>::read(Reader& r, V& out) const {
  PLATFORM_TRY(std::string_view buffered, r.capture_content());
  auto& base = detail::variant_base(out);
  using Base = std::remove_cvref_t<decltype(base)>;
  bool matched = [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto attempt = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      using A = std::variant_alternative_t<J, Base>;
      Reader sub(buffered, Reader::Mode::Content);
      A value{};
      if (!Codec<A>::read(sub, value)) return false;
      base.template emplace<J>(std::move(value));
      return true;
    };
    return (attempt(std::integral_constant<std::size_t, I>{}) || ...);
  }(std::make_index_sequence<std::variant_size_v<Base>>{});
  if (!matched)
    return std::unexpected(Error::custom("data did not match any variant of untagged enum " + std::string(name)));
  return {};
}

}  // namespace platform::json
