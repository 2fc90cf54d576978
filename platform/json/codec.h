// platform/json/codec.h — the codecs of the standard types.
//
//   bool                       true / false                  (expected "a boolean")
//   integers of every width    exact decimal, range-checked  ("invalid value: integer `300`, expected u8")
//   double, float              any JSON number; written shortest round-trip, NaN/inf as null
//   std::string                a string (UTF-8)              (expected "a string")
//   std::optional<T>           null <-> nullopt, else T
//   std::vector<T>, std::set<T>, std::deque<T>   an array    (expected "a sequence")
//   std::map / std::unordered_map<std::string, V> an object  (expected "a map"; a repeated key keeps its last value)
//   std::pair, std::tuple      an array of exactly that size (expected "a tuple of size 2")
//   std::array<T, N>           an array of N                 (expected "an array of length N")
//   std::monostate             null                          (expected "unit")
//   std::unique_ptr<T>, std::shared_ptr<T>   as T (never null)
//   Value                      any JSON (value.h)
//   RawJson                    any JSON, kept as its exact text
//   IgnoredAny                 any JSON, skipped
// UsizeCodec / IsizeCodec: an integer member named "usize"/"isize" in messages.
//
// Contract of every codec: read(r, out) fills a default-constructed `out`;
// on error `out` is unspecified and must be dropped.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace platform::json {

// A JSON value kept as its exact text (whitespace inside kept, outside not).
struct RawJson {
  std::string text;
  friend bool operator==(const RawJson&, const RawJson&) = default;
};

// Reads and drops any value.
struct IgnoredAny {
  friend bool operator==(const IgnoredAny&, const IgnoredAny&) = default;
};

template <>
struct Codec<bool> {
  [[nodiscard]] static Status read(Reader& r, bool& out) {
    PLATFORM_TRY(out, r.read_bool());
    return {};
  }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>>> {
  [[nodiscard]] static Status read(Reader& r, I& out) {
    PLATFORM_TRY(out, r.template read_int<I>());
    return {};
  }
  static void write(Writer& w, I v) { w.integer(v); }
};

// Integers named "usize" / "isize" in messages (platform-width counts and
// indexes): field("count", &T::count).with<UsizeCodec>().
namespace detail {
template <bool Signed>
struct PlatformIntCodec {
  template <class I>
  [[nodiscard]] static Status read(Reader& r, I& out) {
    PLATFORM_TRY(out, r.template read_int<I>(Signed ? "isize" : "usize"));
    return {};
  }
  template <class I>
  static void write(Writer& w, I v) {
    w.integer(v);
  }
};
}  // namespace detail
using UsizeCodec = detail::PlatformIntCodec<false>;
using IsizeCodec = detail::PlatformIntCodec<true>;

template <>
struct Codec<double> {
  [[nodiscard]] static Status read(Reader& r, double& out) {
    PLATFORM_TRY(out, r.read_f64());
    return {};
  }
  static void write(Writer& w, double v) { w.f64(v); }
};

template <>
struct Codec<float> {
  [[nodiscard]] static Status read(Reader& r, float& out) {
    PLATFORM_TRY(out, r.read_f32());
    return {};
  }
  static void write(Writer& w, float v) { w.f32(v); }
};

template <>
struct Codec<std::string> {
  [[nodiscard]] static Status read(Reader& r, std::string& out) { return r.read_string(out); }
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <>
struct Codec<std::monostate> {
  [[nodiscard]] static Status read(Reader& r, std::monostate&) { return r.read_unit(); }
  static void write(Writer& w, std::monostate) { w.null(); }
};

template <class T>
struct Codec<std::optional<T>> {
  [[nodiscard]] static Status read(Reader& r, std::optional<T>& out) {
    PLATFORM_TRY(bool some, r.read_option());
    if (!some) {
      out.reset();
      return {};
    }
    out.emplace();
    return Codec<T>::read(r, *out);
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

template <class T>
struct Codec<std::unique_ptr<T>> {
  [[nodiscard]] static Status read(Reader& r, std::unique_ptr<T>& out) {
    out = std::make_unique<T>();
    return Codec<T>::read(r, *out);
  }
  static void write(Writer& w, const std::unique_ptr<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

template <class T>
struct Codec<std::shared_ptr<T>> {
  [[nodiscard]] static Status read(Reader& r, std::shared_ptr<T>& out) {
    auto p = std::make_shared<T>();
    PLATFORM_TRY_VOID(Codec<T>::read(r, *p));
    out = std::move(p);
    return {};
  }
  static void write(Writer& w, const std::shared_ptr<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

namespace detail {
template <class C>
struct SeqCodec {
  using T = typename C::value_type;
  [[nodiscard]] static Status read(Reader& r, C& out) {
    return r.read_seq("a sequence", [&](SeqAccess& seq) -> Status {
      for (;;) {
        PLATFORM_TRY(bool more, seq.next());
        if (!more) return {};
        if constexpr (requires { out.emplace_back(); }) {
          PLATFORM_TRY_VOID(Codec<T>::read(r, out.emplace_back()));
        } else {
          T item{};
          PLATFORM_TRY_VOID(Codec<T>::read(r, item));
          out.insert(std::move(item));
        }
      }
    });
  }
  static void write(Writer& w, const C& v) {
    w.begin_array();
    for (const auto& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
};

template <class M>
struct MapCodec {
  using V = typename M::mapped_type;
  static_assert(std::is_same_v<typename M::key_type, std::string>, "JSON object keys are strings");
  [[nodiscard]] static Status read(Reader& r, M& out) {
    return r.read_map("a map", [&](MapAccess& map) -> Status {
      for (;;) {
        PLATFORM_TRY(auto key, map.next_key());
        if (!key) return {};
        std::string k(*key);
        V value{};
        PLATFORM_TRY_VOID(map.next_value(value));
        out.insert_or_assign(std::move(k), std::move(value));
      }
    });
  }
  static void write(Writer& w, const M& v) {
    w.begin_object();
    for (const auto& [k, item] : v) {
      w.key(k);
      Codec<V>::write(w, item);
    }
    w.end_object();
  }
};

template <class Tuple, std::size_t... I>
[[nodiscard]] Status read_tuple(Reader& r, Tuple& out, const Expecting& expecting, std::index_sequence<I...>) {
  return r.read_seq(expecting, [&](SeqAccess& seq) -> Status {
    Status st;
    auto one = [&](auto& item, std::size_t index) -> bool {
      auto more = seq.next_element(item);
      if (!more) {
        st = std::unexpected(std::move(more.error()));
        return false;
      }
      if (!*more) {
        st = std::unexpected(invalid_length(index, expecting.str()));
        return false;
      }
      return true;
    };
    (void)(one(std::get<I>(out), I) && ...);
    return st;
  });
}

template <class Tuple, std::size_t... I>
void write_tuple(Writer& w, const Tuple& v, std::index_sequence<I...>) {
  w.begin_array();
  (Codec<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>::write(w, std::get<I>(v)), ...);
  w.end_array();
}

inline constexpr std::string_view kTupleSizes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                   "10", "11", "12", "13", "14", "15", "16"};
}  // namespace detail

template <class T, class A>
struct Codec<std::vector<T, A>> : detail::SeqCodec<std::vector<T, A>> {};
template <class T, class A>
struct Codec<std::deque<T, A>> : detail::SeqCodec<std::deque<T, A>> {};
template <class T, class C, class A>
struct Codec<std::set<T, C, A>> : detail::SeqCodec<std::set<T, C, A>> {};
template <class K, class V, class C, class A>
struct Codec<std::map<K, V, C, A>> : detail::MapCodec<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Codec<std::unordered_map<K, V, H, E, A>> : detail::MapCodec<std::unordered_map<K, V, H, E, A>> {};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  [[nodiscard]] static Status read(Reader& r, std::pair<A, B>& out) {
    return detail::read_tuple(r, out, "a tuple of size 2", std::make_index_sequence<2>{});
  }
  static void write(Writer& w, const std::pair<A, B>& v) { detail::write_tuple(w, v, std::make_index_sequence<2>{}); }
};

template <class... Ts>
struct Codec<std::tuple<Ts...>> {
  static_assert(sizeof...(Ts) <= 16);
  [[nodiscard]] static Status read(Reader& r, std::tuple<Ts...>& out) {
    return detail::read_tuple(r, out, Expecting("a tuple of size ", detail::kTupleSizes[sizeof...(Ts)]),
                              std::index_sequence_for<Ts...>{});
  }
  static void write(Writer& w, const std::tuple<Ts...>& v) { detail::write_tuple(w, v, std::index_sequence_for<Ts...>{}); }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static_assert(N <= 16);
  [[nodiscard]] static Status read(Reader& r, std::array<T, N>& out) {
    return detail::read_tuple(r, out, Expecting("an array of length ", detail::kTupleSizes[N]),
                              std::make_index_sequence<N>{});
  }
  static void write(Writer& w, const std::array<T, N>& v) { detail::write_tuple(w, v, std::make_index_sequence<N>{}); }
};

template <>
struct Codec<RawJson> {
  [[nodiscard]] static Status read(Reader& r, RawJson& out) {
    PLATFORM_TRY(std::string_view text, r.capture_raw());
    out.text.assign(text);
    return {};
  }
  static void write(Writer& w, const RawJson& v) { w.raw(v.text); }
};

template <>
struct Codec<IgnoredAny> {
  [[nodiscard]] static Status read(Reader& r, IgnoredAny&) { return r.skip_value(); }
  static void write(Writer& w, const IgnoredAny&) { w.null(); }
};

template <>
struct Codec<Value> {
  [[nodiscard]] static Status read(Reader& r, Value& out);
  static void write(Writer& w, const Value& v);
  static std::vector<Object::Member>& members(Object& o);  // for the reader
};

}  // namespace platform::json
