// platform/json/json.h — the system's one JSON codec.
//
// Declare a type's JSON form once, next to the type, with a constexpr
// json_schema(Tag<T>) function in the type's namespace; read with
// from_json<T>(text), write with to_json(value) / to_json_pretty(value).
//
//   namespace notes {
//   using platform::json::Tag;
//
//   // A record: object form {"id":7,"title":"x"} (keys in any order) or array
//   // form [7,"x"]. Written with the keys in declaration order.
//   struct Note {
//     std::uint64_t id = 0;
//     std::string title;
//     std::optional<std::string> color;      // absent or null -> nullopt
//     std::uint16_t indent = 0;
//     std::vector<std::string> tags;
//   };
//   constexpr auto json_schema(Tag<Note>) {
//     using namespace platform::json;
//     return record("Note",
//                   field("id", &Note::id),
//                   field("title", &Note::title),
//                   field("color", &Note::color).skip_if_none(),
//                   field("indent", &Note::indent).or_default(),   // absent -> 0
//                   field("tags", &Note::tags).or_default());
//   }
//
//   // A unit enum: "Start" (or {"Start":null}).
//   enum class Align { Start, Center, End };
//   constexpr auto json_schema(Tag<Align>) {
//     return platform::json::unit_enum<Align>("Align", "Start", "Center", "End");
//   }
//
//   // An externally tagged enum: "Divider", {"Heading":{"level":2}},
//   // {"Custom":"x"}.
//   struct Divider {};
//   struct Heading { std::uint8_t level = 0; };
//   struct Custom { std::string name; };
//   using Kind = std::variant<Divider, Heading, Custom>;
//   constexpr auto json_schema(Tag<Kind>) {
//     using namespace platform::json;
//     return tagged_enum<Kind>("Kind",
//                              unit_variant<Divider>("Divider"),
//                              struct_variant<Heading>("Heading", field("level", &Heading::level)),
//                              newtype_variant("Custom", &Custom::name));
//   }
//
//   // An internally tagged enum: {"type":"external","url":"u","position_y":5}.
//   struct External { std::string url; std::uint16_t position_y = 0; };
//   struct Emoji { std::string emoji; };
//   using Cover = std::variant<External, Emoji>;
//   constexpr auto json_schema(Tag<Cover>) {
//     using namespace platform::json;
//     return internally_tagged<Cover>("Cover", "type",
//         struct_variant<External>("external", field("url", &External::url),
//                                  field("position_y", &External::position_y)),
//         struct_variant<Emoji>("emoji", field("emoji", &Emoji::emoji)));
//   }
//
//   // An untagged enum: a plain string, or an object {"spans": [...]}.
//   struct Spans { std::vector<std::string> spans; };
//   constexpr auto json_schema(Tag<Spans>) {
//     return platform::json::record("Spans", platform::json::field("spans", &Spans::spans));
//   }
//   using Content = std::variant<std::string, Spans>;
//   constexpr auto json_schema(Tag<Content>) {
//     return platform::json::untagged<Content>("ContentRepr");
//   }
//   }  // namespace notes
//
//   auto note = platform::json::from_json<Note>(R"({"title":"x"})");
//   if (!note) note.error().to_string();   // "missing field `id` at line 1 column 13"
//   note.error().message();               // "missing field `id`"
//   std::string text = platform::json::to_json(Note{7, "x"});
//                                        // {"id":7,"title":"x","indent":0,"tags":[]}
//   platform::json::from_json<Align>("\"Middle\"").error().to_string();
//     // "unknown variant `Middle`, expected one of `Start`, `Center`, `End` at line 1 column 8"
//
// A schema-less type can have a hand-written codec: specialise
// platform::json::Codec<T> with static Status read(Reader&, T&) and
// static void write(Writer&, const T&) (see codec.h for the built-in ones).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/json/codec.h"
#include "platform/json/error.h"
#include "platform/json/reader.h"
#include "platform/json/schema.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace platform::json {

// Reads one T from the whole text; only whitespace may follow.
template <class T>
[[nodiscard]] Status read_json(std::string_view text, T& out) {
  Reader r(text);
  PLATFORM_TRY_VOID(Codec<T>::read(r, out));
  return r.end();
}

template <class T>
[[nodiscard]] Result<T> from_json(std::string_view text) {
  T out{};
  PLATFORM_TRY_VOID(read_json(text, out));
  return out;
}

// Reads a Value's content as T (like a buffered value: errors carry no position).
template <class T>
[[nodiscard]] Result<T> from_value(const Value& v) {
  std::string text = v.to_json();
  Reader r(text, Reader::Mode::Content);
  T out{};
  PLATFORM_TRY_VOID(Codec<T>::read(r, out));
  return out;
}

template <class T>
void write_json(std::string& out, const T& v) {
  Writer w(out);
  Codec<T>::write(w, v);
}
template <class T>
std::string to_json(const T& v) {
  std::string out;
  write_json(out, v);
  return out;
}
template <class T>
std::string to_json_pretty(const T& v) {
  std::string out;
  Writer w(out, Writer::Style::Pretty);
  Codec<T>::write(w, v);
  return out;
}
// The exact byte count to_json(v) would produce, without producing it.
template <class T>
std::uint64_t json_size(const T& v) {
  Writer w = Writer::measuring();
  Codec<T>::write(w, v);
  return w.measured();
}

template <class T>
Value to_value(const T& v) {
  return *from_json<Value>(to_json(v));
}

// ---- lenient reading -------------------------------------------------------

// A value that did not read as T: its exact text, and the reason — the
// error's to_string(), with the position counted within `json`.
struct Unreadable {
  std::string json;
  std::string reason;
  friend bool operator==(const Unreadable&, const Unreadable&) = default;
};

template <class T>
using Lenient = std::variant<T, Unreadable>;

// Captures the next value as raw text (malformed JSON fails here, positioned
// in the enclosing input), then reads that text on its own as T with a fresh
// nesting budget. What does not read as T is kept as Unreadable.
template <class T>
[[nodiscard]] Result<Lenient<T>> read_lenient(Reader& r) {
  PLATFORM_TRY(std::string_view raw, r.capture_raw());
  auto value = from_json<T>(raw);
  if (value) return Lenient<T>(std::in_place_index<0>, std::move(*value));
  return Lenient<T>(std::in_place_index<1>, Unreadable{std::string(raw), value.error().to_string()});
}

// The tag of a captured value: a string's text; an object's smallest key in
// byte order ("" for an empty object). Anything else, or text after the
// value, fails with "data did not match any variant of untagged enum TagProbe".
[[nodiscard]] Result<std::string> read_tag_probe(std::string_view text);
// The same, giving "" where read_tag_probe fails.
std::string tag_probe(std::string_view text);

}  // namespace platform::json
