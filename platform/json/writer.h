// platform/json/writer.h — the JSON writer (compact and pretty).
//
// Compact output has no whitespace at all; pretty output puts every element
// and member on its own line with a 2-space indent, "key": value, and writes
// empty arrays/objects as [] and {}. Strings escape only '"', '\\' and the
// control characters (\b \t \n \f \r, others as \u00XX in lower-case hex);
// '/' and every non-ASCII character are written unchanged. Integers are exact
// 64-bit decimals. Doubles are the shortest text that reads back to the same
// value, with ".0" on integral values and an exponent outside [1e-5, 1e16)
// (1.0, 0.001, 1e20, 1.5e-7, -0.0); NaN and infinities are written as null.
//
//   std::string out;
//   Writer w(out);
//   w.begin_object();
//   w.key("id"); w.u64(7);
//   w.key("tags"); w.begin_array(); w.string("a"); w.end_array();
//   w.end_object();                       // {"id":7,"tags":["a"]}
//
// Typed values go through their codec: w.value(record), w.member("k", v).
// Output goes straight into `out`: while a top-level value is being written
// the string holds unwritten room past the text (grown without zero-filling);
// it is trimmed to the exact text whenever a top-level value is complete, on
// flush(), and when the writer is destroyed. Touch `out` only then.
// A measuring writer counts the bytes the same calls would write, without
// writing or allocating: Writer m = Writer::measuring(); ... m.measured().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/fwd.h"

namespace platform::json {

// Appends the shortest round-trip text of `v` in the form described above
// (finite values only). Used by the writer and by error messages.
void format_f64(std::string& out, double v);
void format_f32(std::string& out, float v);
std::string format_f64(double v);
// The same into a buffer of at least 32 bytes; returns the length.
std::size_t format_f64(char* buf, double v);
std::size_t format_f32(char* buf, float v);

class Writer {
 public:
  enum class Style : std::uint8_t { Compact, Pretty };

  explicit Writer(std::string& out, Style style = Style::Compact) : out_(&out), pretty_(style == Style::Pretty) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { flush(); }
  static Writer measuring(Style style = Style::Compact) { return Writer(style); }
  // Bytes counted by a measuring writer (saturating at the largest value).
  std::uint64_t measured() const { return measured_; }
  bool is_measuring() const { return out_ == nullptr; }

  void null() {
    before_value();
    put(std::string_view("null"));
    after_scalar();
  }
  void boolean(bool v) {
    before_value();
    put(v ? std::string_view("true") : std::string_view("false"));
    after_scalar();
  }
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  template <class I>
  void integer(I v) {
    if constexpr (std::is_signed_v<I>) i64(static_cast<std::int64_t>(v));
    else u64(static_cast<std::uint64_t>(v));
  }
  void f64(double v);
  void f32(float v);
  void string(std::string_view s) {
    before_value();
    escape_into(s);
    after_scalar();
  }
  // A complete JSON text written as is (a captured raw value).
  void raw(std::string_view json) {
    before_value();
    put(json);
    after_scalar();
  }
  // Trims the output string to the text written so far.
  void flush() {
    if (cur_) {
      out_->resize(static_cast<std::size_t>(cur_ - out_->data()));
      cur_ = end_ = nullptr;
    }
  }
  void begin_object() { open('{'); }
  void key(std::string_view k);
  // A key known to need no escaping (no '"', '\\' or control characters).
  void plain_key(std::string_view k) {
    if (!out_ || pretty_) return key(k);
    char* o = room(k.size() + 4);
    *o = ',';
    o += need_comma_;
    *o++ = '"';
    std::memcpy(o, k.data(), k.size());
    o += k.size();
    o[0] = '"';
    o[1] = ':';
    cur_ = o + 2;
    after_key_ = true;
  }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  template <class T>
  void value(const T& v) {
    Codec<T>::write(*this, v);
  }
  template <class T>
  void member(std::string_view k, const T& v) {
    key(k);
    value(v);
  }

 private:
  explicit Writer(Style style) : out_(nullptr), pretty_(style == Style::Pretty) {}
  void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (need_comma_) put(',');
    if (pretty_ && depth_ > 0) newline_indent();
  }
  void put(std::string_view s) {
    if (!out_) return count(s.size());
    char* o = room(s.size());
    std::memcpy(o, s.data(), s.size());
    cur_ = o + s.size();
  }
  void put(char c) {
    if (!out_) return count(1);
    *room(1) = c;
    ++cur_;
  }
  // Room for n more bytes at cur_ (grows the output string when short).
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) [[unlikely]]
      grow(n);
    return cur_;
  }
  void grow(std::size_t n);
  void after_scalar() {
    need_comma_ = true;
    if (depth_ == 0) flush();
  }
  void open(char c) {
    before_value();
    put(c);
    ++depth_;
    need_comma_ = false;
  }
  void close(char c) {
    --depth_;
    if (pretty_ && need_comma_) newline_indent();
    put(c);
    after_scalar();
  }
  void count(std::uint64_t n) {
    std::uint64_t sum = measured_ + n;
    measured_ = sum < n ? ~std::uint64_t{0} : sum;
  }
  void newline_indent();
  void escape_into(std::string_view s);
  template <class Format>
  void put_formatted(std::size_t max, Format&& format);

  std::string* out_;
  // Where the next byte goes and the end of the room in *out_; both null
  // when the string holds exactly the text (nothing outstanding).
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::uint64_t measured_ = 0;
  int depth_ = 0;
  bool pretty_;
  bool need_comma_ = false;
  bool after_key_ = false;
};

}  // namespace platform::json
