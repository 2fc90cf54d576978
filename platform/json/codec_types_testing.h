// platform/json/codec_types_testing.h — record and enum types the codec's tests read
// and write, one of each shape, and a dispatcher by type name so tests can
// be tables of (type, input, expected outcome).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/json.h"

namespace platform::json::testing {

struct Note {
  std::uint64_t id = 0;
  std::string title;
  std::optional<std::string> color;
  std::uint16_t indent = 0;
  std::vector<std::string> tags;
};
constexpr auto json_schema(Tag<Note>) {
  return record("Note", field("id", &Note::id), field("title", &Note::title),
                field("color", &Note::color).skip_if_none(), field("indent", &Note::indent).or_default(),
                field("tags", &Note::tags).or_default());
}

enum class Align { Start, Center, End };
constexpr auto json_schema(Tag<Align>) { return unit_enum<Align>("Align", "Start", "Center", "End"); }

// Externally tagged, one variant of each shape.
struct Divider {};
struct Heading {
  std::uint8_t level = 0;
};
struct Custom {
  std::string name;
};
struct KPair {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
};
using Kind = std::variant<Divider, Heading, Custom, KPair>;
constexpr auto json_schema(Tag<Kind>) {
  return tagged_enum<Kind>("Kind", unit_variant<Divider>("Divider"),
                           struct_variant<Heading>("Heading", field("level", &Heading::level)),
                           newtype_variant("Custom", &Custom::name), tuple_variant("Pair", &KPair::a, &KPair::b));
}

// Internally tagged by "type", with wire names that differ from the names.
struct External {
  std::string url;
  std::uint16_t position_y = 0;
};
struct Emoji {
  std::string emoji;
};
struct Plain {};
using Cover = std::variant<External, Emoji, Plain>;
constexpr auto json_schema(Tag<Cover>) {
  return internally_tagged<Cover>(
      "Cover", "type",
      struct_variant<External>("External", field("url", &External::url), field("position_y", &External::position_y))
          .tag("external"),
      struct_variant<Emoji>("Emoji", field("emoji", &Emoji::emoji)).tag("emoji"),
      unit_variant<Plain>("Plain").tag("plain"));
}

// Adjacently tagged by "type" / "value".
struct ISys {
  std::string v;
};
struct IEmo {
  std::string v;
};
struct IPair {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
};
struct IRec {
  std::uint32_t a = 0;
};
struct INone {};
using IconRef = std::variant<ISys, IEmo, IPair, IRec, INone>;
constexpr auto json_schema(Tag<IconRef>) {
  return adjacently_tagged<IconRef>(
      "IconRef", "type", "value", newtype_variant("System", &ISys::v).tag("system"),
      newtype_variant("Emoji", &IEmo::v).tag("emoji"), tuple_variant("Pair", &IPair::a, &IPair::b).tag("pair"),
      struct_variant<IRec>("Rec", field("a", &IRec::a)).tag("rec"), unit_variant<INone>("Nothing").tag("none"));
}

// Untagged: a plain string or {"spans": [...]}.
struct Spans {
  std::vector<std::string> spans;
};
constexpr auto json_schema(Tag<Spans>) { return record("Spans", field("spans", &Spans::spans)); }
using Content = std::variant<std::string, Spans>;
constexpr auto json_schema(Tag<Content>) { return untagged<Content>("Content"); }

struct Inner {
  std::monostate a;
  std::uint64_t b = 0;
  std::vector<std::string> c;
};
constexpr auto json_schema(Tag<Inner>) {
  return record("Inner", field("a", &Inner::a), field("b", &Inner::b), field("c", &Inner::c));
}
struct Outer {
  std::vector<Inner> inner;
};
constexpr auto json_schema(Tag<Outer>) { return record("Outer", field("inner", &Outer::inner)); }

struct Deny {
  std::uint32_t a = 0;
  std::optional<std::uint32_t> b;
};
constexpr auto json_schema(Tag<Deny>) {
  return record("Deny", field("a", &Deny::a), field("b", &Deny::b)).deny_unknown_fields();
}

struct Dog {};
struct Frog {
  std::string s;
  std::vector<std::int64_t> v;
};
struct Cat {
  std::uint64_t age = 0;
  std::string name;
};
struct AntHive {
  std::vector<std::string> v;
};
using Animal = std::variant<Dog, Frog, Cat, AntHive>;
constexpr auto json_schema(Tag<Animal>) {
  return tagged_enum<Animal>(
      "Animal", unit_variant<Dog>("Dog"), tuple_variant("Frog", &Frog::s, &Frog::v),
      struct_variant<Cat>("Cat", field("age", &Cat::age).with<UsizeCodec>(), field("name", &Cat::name)),
      newtype_variant("AntHive", &AntHive::v));
}

// Enums inside a record: errors without a position of their own take the
// record's.
struct Wrapper {
  Kind kind;
  Cover cover;
  std::uint32_t x = 0;
};
constexpr auto json_schema(Tag<Wrapper>) {
  return record("Wrapper", field("kind", &Wrapper::kind), field("cover", &Wrapper::cover), field("x", &Wrapper::x));
}
struct WrapperB {
  Cover cover;
  IconRef icon;
  Content content;
};
constexpr auto json_schema(Tag<WrapperB>) {
  return record("WrapperB", field("cover", &WrapperB::cover), field("icon", &WrapperB::icon),
                field("content", &WrapperB::content));
}

struct Floats {
  double f = 0;
  float g = 0;
  std::int64_t i = 0;
  std::optional<std::int8_t> o;
};
constexpr auto json_schema(Tag<Floats>) {
  return record("Floats", field("f", &Floats::f), field("g", &Floats::g), field("i", &Floats::i),
                field("o", &Floats::o));
}

// Reads `input` as the named type; "OK " + the value written back, or
// "ERR " + the error's text.
template <class T>
std::string read_and_write(std::string_view input) {
  auto r = from_json<T>(input);
  if (r) return "OK " + to_json(*r);
  return "ERR " + r.error().to_string();
}

inline std::string run_case(std::string_view type, std::string_view input) {
  if (type == "Value") return read_and_write<Value>(input);
  if (type == "u8") return read_and_write<std::uint8_t>(input);
  if (type == "u32") return read_and_write<std::uint32_t>(input);
  if (type == "u64") return read_and_write<std::uint64_t>(input);
  if (type == "i8") return read_and_write<std::int8_t>(input);
  if (type == "i64") return read_and_write<std::int64_t>(input);
  if (type == "f64") return read_and_write<double>(input);
  if (type == "bool") return read_and_write<bool>(input);
  if (type == "String") return read_and_write<std::string>(input);
  if (type == "OptU32") return read_and_write<std::optional<std::uint32_t>>(input);
  if (type == "VecU32") return read_and_write<std::vector<std::uint32_t>>(input);
  if (type == "Tuple") return read_and_write<std::pair<std::uint32_t, std::uint32_t>>(input);
  if (type == "Map") return read_and_write<std::map<std::string, std::uint32_t>>(input);
  if (type == "Note") return read_and_write<Note>(input);
  if (type == "Align") return read_and_write<Align>(input);
  if (type == "Kind") return read_and_write<Kind>(input);
  if (type == "Cover") return read_and_write<Cover>(input);
  if (type == "IconRef") return read_and_write<IconRef>(input);
  if (type == "Content") return read_and_write<Content>(input);
  if (type == "Outer") return read_and_write<Outer>(input);
  if (type == "Deny") return read_and_write<Deny>(input);
  if (type == "Animal") return read_and_write<Animal>(input);
  if (type == "Wrapper") return read_and_write<Wrapper>(input);
  if (type == "WrapperB") return read_and_write<WrapperB>(input);
  if (type == "Floats") return read_and_write<Floats>(input);
  if (type == "Raw") {
    auto r = from_json<RawJson>(input);
    return r ? "OK " + r->text : "ERR " + r.error().to_string();
  }
  return "unknown test type";
}

struct Case {
  const char* type;
  std::string_view input;
  const char* expected;
};

}  // namespace platform::json::testing
