// platform/base/debug_format.h — Debug and Display texts in the form the
// system's messages quote.
//
//   debug(std::optional<int>(3))                  // "Some(3)"
//   debug(std::optional<int>())                   // "None"
//   debug(std::string("a\n"))                     // "\"a\\n\""  (quoted, escaped)
//   debug(std::vector{1, 2})                      // "[1, 2]"
//   debug(debug_range(1, 4))                      // "1..4"      debug_range_inclusive: "1..=4"
//   debug(12.0)                                   // "12.0"      display_float(12.0): "12"
//   debug(1e20)                                   // "1e20"      display_float(1e20): "100000000000000000000"
//   debug_pretty(std::vector{1})                  // "[\n    1,\n]"
//
// Rendering a type of your own: give it a debug_fmt overload in its namespace
// (found by argument-dependent lookup) and build the text with the builders:
//
//   namespace notes {
//   void debug_fmt(std::string& out, const Cell& c, bool pretty, int indent) {
//     platform::base::DebugStruct(out, "Cell", pretty, indent)
//         .field("row", c.row)
//         .field("text", c.text)
//         .finish();
//   }
//   }
//   debug(cell)         // "Cell { row: 1, text: \"x\" }"
//   debug_pretty(cell)  // "Cell {\n    row: 1,\n    text: \"x\",\n}"
//
// Standalone builders own their text:
//   DebugStruct("Name").field("a", 1).finish()            // "Name { a: 1 }"
//   DebugStruct("Unit").finish()                          // "Unit"
//   DebugTuple("Id").field(7).finish()                    // "Id(7)"
//   DebugStruct("Key").field("id", 1).finish_non_exhaustive()   // "Key { id: 1, .. }"
//
// `pretty` selects the alternate form: one item per line, 4-space indent,
// a trailing comma after every item. `indent` is the column where the
// value's own closing bracket goes; nested items go at indent + 4.
//
// Floats are shortest round-trip. Debug always shows a fractional part or an
// exponent ("12.0", "0.1", "1e-7", "1e16", "NaN", "inf", "-inf", "-0.0") and
// uses the exponent form when the magnitude is below 1e-4 or at least 1e16;
// Display never uses an exponent ("12", "0.0000001", "-0").
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <expected>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/u128.h"

namespace platform::base {

// ---- leaf renderers -------------------------------------------------------

std::string debug_float(double v);
std::string debug_float(float v);
std::string display_float(double v);
std::string display_float(float v);

// Appends `s` quoted and escaped: \" \\ \n \r \t \0, other control,
// format, separator, unassigned and private-use characters and combining
// (grapheme-extending) marks as \u{hex}; invalid UTF-8 bytes as \x hex pairs.
void debug_quote(std::string& out, std::string_view s);
std::string debug_quoted(std::string_view s);
// A character literal: 'a', '\'', '\n', '\u{301}'.
void debug_char(std::string& out, char32_t c);

// ---- the hook and its overloads for standard types --------------------------
// Declared first so that the container templates below see each other.

void debug_fmt(std::string& out, bool v, bool pretty, int indent);
void debug_fmt(std::string& out, char v, bool pretty, int indent);
void debug_fmt(std::string& out, char32_t v, bool pretty, int indent);
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char32_t> &&
           !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, wchar_t>)
void debug_fmt(std::string& out, T v, bool pretty, int indent);
void debug_fmt(std::string& out, u128 v, bool pretty, int indent);
void debug_fmt(std::string& out, __int128 v, bool pretty, int indent);
void debug_fmt(std::string& out, double v, bool pretty, int indent);
void debug_fmt(std::string& out, float v, bool pretty, int indent);
void debug_fmt(std::string& out, std::string_view v, bool pretty, int indent);
void debug_fmt(std::string& out, const std::string& v, bool pretty, int indent);
void debug_fmt(std::string& out, const char* v, bool pretty, int indent);
void debug_fmt(std::string& out, std::monostate, bool pretty, int indent);  // "()"
void debug_fmt(std::string& out, std::nullopt_t, bool pretty, int indent);  // "None"
template <class T>
void debug_fmt(std::string& out, const std::optional<T>& v, bool pretty, int indent);
template <class T, class A>
void debug_fmt(std::string& out, const std::vector<T, A>& v, bool pretty, int indent);
template <class T, std::size_t N>
void debug_fmt(std::string& out, const std::array<T, N>& v, bool pretty, int indent);
template <class T, std::size_t E>
void debug_fmt(std::string& out, std::span<T, E> v, bool pretty, int indent);
template <class T, class A>
void debug_fmt(std::string& out, const std::deque<T, A>& v, bool pretty, int indent);
template <class T, class A>
void debug_fmt(std::string& out, const std::list<T, A>& v, bool pretty, int indent);
template <class T, class C, class A>
void debug_fmt(std::string& out, const std::set<T, C, A>& v, bool pretty, int indent);
template <class K, class V, class C, class A>
void debug_fmt(std::string& out, const std::map<K, V, C, A>& v, bool pretty, int indent);
template <class A, class B>
void debug_fmt(std::string& out, const std::pair<A, B>& v, bool pretty, int indent);
template <class... Ts>
void debug_fmt(std::string& out, const std::tuple<Ts...>& v, bool pretty, int indent);
template <class T, class D>
void debug_fmt(std::string& out, const std::unique_ptr<T, D>& v, bool pretty, int indent);
template <class T>
void debug_fmt(std::string& out, const std::shared_ptr<T>& v, bool pretty, int indent);
template <class T, class E>
void debug_fmt(std::string& out, const std::expected<T, E>& v, bool pretty, int indent);

// Ranges: debug_range(1, 4) renders "1..4", debug_range_inclusive "1..=4".
template <class T>
struct DebugRange {
  T start;
  T end;
  bool inclusive = false;
};
template <class T>
DebugRange<T> debug_range(T start, T end) {
  return {std::move(start), std::move(end), false};
}
template <class T>
DebugRange<T> debug_range_inclusive(T start, T end) {
  return {std::move(start), std::move(end), true};
}
template <class T>
void debug_fmt(std::string& out, const DebugRange<T>& r, bool pretty, int indent);

// Text already rendered, inserted as is (e.g. a unit enum variant's name).
struct DebugRaw {
  std::string_view text;
};
void debug_fmt(std::string& out, DebugRaw raw, bool pretty, int indent);

// Types that have a debug_fmt overload (their own or one of the above).
template <class T>
concept DebugFormattable = requires(std::string& out, const T& v) { debug_fmt(out, v, true, 0); };

template <class T>
void debug_append(std::string& out, const T& v, bool pretty, int indent) {
  debug_fmt(out, v, pretty, indent);
}

template <class T>
std::string debug(const T& v) {
  std::string out;
  debug_append(out, v, false, 0);
  return out;
}

template <class T>
std::string debug_pretty(const T& v) {
  std::string out;
  debug_append(out, v, true, 0);
  return out;
}

// ---- builders ---------------------------------------------------------------
// Each builder either owns its text (name-only constructor; finish() returns
// it) or appends to a caller's string (finish() then returns an empty string).
// Builders are not copyable or movable: use them in one expression.

class DebugBuilderBase {
 public:
  DebugBuilderBase(const DebugBuilderBase&) = delete;
  DebugBuilderBase& operator=(const DebugBuilderBase&) = delete;

 protected:
  explicit DebugBuilderBase(bool pretty) : out_(&own_), pretty_(pretty), indent_(0) {}
  DebugBuilderBase(std::string& out, bool pretty, int indent) : out_(&out), pretty_(pretty), indent_(indent) {}
  std::string take() { return out_ == &own_ ? std::move(own_) : std::string(); }
  // Starts an item: the separator (or opening text) and, when pretty, the
  // line's indentation.
  void begin_item(std::string_view open_compact, std::string_view open_pretty);
  void end_item();                      // ",\n" when pretty
  void close(std::string_view closing); // compact: closing; pretty: indent + closing

  std::string own_;
  std::string* out_;
  bool pretty_;
  int indent_;
  bool has_items_ = false;
};

class DebugStruct : public DebugBuilderBase {
 public:
  explicit DebugStruct(std::string_view name, bool pretty = false) : DebugBuilderBase(pretty) { own_ += name; }
  DebugStruct(std::string& out, std::string_view name, bool pretty, int indent)
      : DebugBuilderBase(out, pretty, indent) {
    out += name;
  }

  template <class T>
  DebugStruct& field(std::string_view name, const T& value) {
    start_field(name);
    debug_append(*out_, value, pretty_, indent_ + (pretty_ ? 4 : 0));
    end_item();
    return *this;
  }
  // render(std::string& out, bool pretty, int indent) writes the value.
  template <class F>
  DebugStruct& field_with(std::string_view name, F&& render) {
    start_field(name);
    render(*out_, pretty_, indent_ + (pretty_ ? 4 : 0));
    end_item();
    return *this;
  }
  std::string finish();
  // "Name { a: 1, .. }": some fields are deliberately not shown.
  std::string finish_non_exhaustive();

 private:
  void start_field(std::string_view name);
};

class DebugTuple : public DebugBuilderBase {
 public:
  // An empty name gives an anonymous tuple: "(1, 2)", "(1,)", "()".
  explicit DebugTuple(std::string_view name, bool pretty = false) : DebugBuilderBase(pretty), named_(!name.empty()) {
    own_ += name;
  }
  DebugTuple(std::string& out, std::string_view name, bool pretty, int indent)
      : DebugBuilderBase(out, pretty, indent), named_(!name.empty()) {
    out += name;
  }

  template <class T>
  DebugTuple& field(const T& value) {
    begin_item("(", "(\n");
    debug_append(*out_, value, pretty_, indent_ + (pretty_ ? 4 : 0));
    end_item();
    ++count_;
    return *this;
  }
  template <class F>
  DebugTuple& field_with(F&& render) {
    begin_item("(", "(\n");
    render(*out_, pretty_, indent_ + (pretty_ ? 4 : 0));
    end_item();
    ++count_;
    return *this;
  }
  std::string finish();

 private:
  bool named_;
  int count_ = 0;
};

// "[a, b]" (DebugList) and "{a, b}" (DebugSet).
class DebugList : public DebugBuilderBase {
 public:
  explicit DebugList(bool pretty = false, bool set = false) : DebugBuilderBase(pretty), set_(set) {}
  DebugList(std::string& out, bool pretty, int indent, bool set = false)
      : DebugBuilderBase(out, pretty, indent), set_(set) {}

  template <class T>
  DebugList& entry(const T& value) {
    begin_item(set_ ? "{" : "[", set_ ? "{\n" : "[\n");
    debug_append(*out_, value, pretty_, indent_ + (pretty_ ? 4 : 0));
    end_item();
    return *this;
  }
  template <class It>
  DebugList& entries(It first, It last) {
    for (; first != last; ++first) entry(*first);
    return *this;
  }
  std::string finish();

 private:
  bool set_;
};

// "{k: v, k2: v2}".
class DebugMap : public DebugBuilderBase {
 public:
  explicit DebugMap(bool pretty = false) : DebugBuilderBase(pretty) {}
  DebugMap(std::string& out, bool pretty, int indent) : DebugBuilderBase(out, pretty, indent) {}

  template <class K, class V>
  DebugMap& entry(const K& key, const V& value) {
    begin_item("{", "{\n");
    const int inner = indent_ + (pretty_ ? 4 : 0);
    debug_append(*out_, key, pretty_, inner);
    *out_ += ": ";
    debug_append(*out_, value, pretty_, inner);
    end_item();
    return *this;
  }
  std::string finish();
};

// ---- template definitions -----------------------------------------------------

void debug_fmt_signed(std::string& out, long long v);
void debug_fmt_unsigned(std::string& out, unsigned long long v);

template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char32_t> &&
           !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, wchar_t>)
void debug_fmt(std::string& out, T v, bool, int) {
  if constexpr (std::is_signed_v<T>) {
    debug_fmt_signed(out, static_cast<long long>(v));
  } else {
    debug_fmt_unsigned(out, static_cast<unsigned long long>(v));
  }
}

template <class T>
void debug_fmt(std::string& out, const std::optional<T>& v, bool pretty, int indent) {
  if (!v) {
    out += "None";
    return;
  }
  DebugTuple(out, "Some", pretty, indent).field(*v).finish();
}

namespace debug_detail {
template <class Range>
void list(std::string& out, const Range& r, bool pretty, int indent, bool set = false) {
  DebugList l(out, pretty, indent, set);
  for (const auto& e : r) l.entry(e);
  l.finish();
}
}  // namespace debug_detail

template <class T, class A>
void debug_fmt(std::string& out, const std::vector<T, A>& v, bool pretty, int indent) {
  debug_detail::list(out, v, pretty, indent);
}
template <class T, std::size_t N>
void debug_fmt(std::string& out, const std::array<T, N>& v, bool pretty, int indent) {
  debug_detail::list(out, v, pretty, indent);
}
template <class T, std::size_t E>
void debug_fmt(std::string& out, std::span<T, E> v, bool pretty, int indent) {
  debug_detail::list(out, v, pretty, indent);
}
template <class T, class A>
void debug_fmt(std::string& out, const std::deque<T, A>& v, bool pretty, int indent) {
  debug_detail::list(out, v, pretty, indent);
}
template <class T, class A>
void debug_fmt(std::string& out, const std::list<T, A>& v, bool pretty, int indent) {
  debug_detail::list(out, v, pretty, indent);
}
template <class T, class C, class A>
void debug_fmt(std::string& out, const std::set<T, C, A>& v, bool pretty, int indent) {
  debug_detail::list(out, v, pretty, indent, true);
}
template <class K, class V, class C, class A>
void debug_fmt(std::string& out, const std::map<K, V, C, A>& v, bool pretty, int indent) {
  DebugMap m(out, pretty, indent);
  for (const auto& [k, val] : v) m.entry(k, val);
  m.finish();
}
template <class A, class B>
void debug_fmt(std::string& out, const std::pair<A, B>& v, bool pretty, int indent) {
  DebugTuple(out, "", pretty, indent).field(v.first).field(v.second).finish();
}
template <class... Ts>
void debug_fmt(std::string& out, const std::tuple<Ts...>& v, bool pretty, int indent) {
  DebugTuple t(out, "", pretty, indent);
  std::apply([&](const auto&... e) { (t.field(e), ...); }, v);
  t.finish();
}
template <class T, class D>
void debug_fmt(std::string& out, const std::unique_ptr<T, D>& v, bool pretty, int indent) {
  if (!v) {
    out += "None";
    return;
  }
  debug_append(out, *v, pretty, indent);
}
template <class T>
void debug_fmt(std::string& out, const std::shared_ptr<T>& v, bool pretty, int indent) {
  if (!v) {
    out += "None";
    return;
  }
  debug_append(out, *v, pretty, indent);
}
template <class T, class E>
void debug_fmt(std::string& out, const std::expected<T, E>& v, bool pretty, int indent) {
  if (v.has_value()) {
    if constexpr (std::is_void_v<T>) {
      DebugTuple(out, "Ok", pretty, indent).field(std::monostate{}).finish();
    } else {
      DebugTuple(out, "Ok", pretty, indent).field(*v).finish();
    }
  } else {
    DebugTuple(out, "Err", pretty, indent).field(v.error()).finish();
  }
}
template <class T>
void debug_fmt(std::string& out, const DebugRange<T>& r, bool pretty, int indent) {
  debug_append(out, r.start, pretty, indent);
  out += r.inclusive ? "..=" : "..";
  debug_append(out, r.end, pretty, indent);
}

}  // namespace platform::base
