// platform/json/value.h — an ordered tree for free-form JSON.
//
// A Value is null, a boolean, a number (kept as it was read: a non-negative
// integer as UInt, a negative one as Int, anything else as Double), a string,
// an array or an object whose members keep their insertion order. Reading a
// text with a repeated key keeps the key's first place and its last value.
//
//   PLATFORM_TRY(Value v, parse("{\"b\":1,\"a\":[true,null]}"));
//   v["a"][0].as_bool();                 // true
//   v.find("zzz");                       // nullptr
//   v["b"].as_u64();                     // 1
//   v["c"] = Value("x");                 // appended as the last member
//   v.to_json();                         // {"b":1,"a":[true,null],"c":"x"}
//
// Const lookups through operator[] never fail: a missing key, an index past
// the end or a lookup in a non-container gives a null Value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/fwd.h"

namespace platform::json {

class Value;

// An object's members in insertion order. Lookups are linear scans (objects
// in free-form JSON are small); a reader dedupes repeated keys in one pass.
class Object {
 public:
  using Member = std::pair<std::string, Value>;
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() = default;
  Object(std::initializer_list<Member> members);

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;
  bool empty() const;
  const std::vector<Member>& members() const { return members_; }

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Sets the key's value; an existing key keeps its place, a new one is appended.
  Value& insert_or_assign(std::string key, Value v);
  // The key's value, appending a null member when missing.
  Value& operator[](std::string_view key);
  // Removes the key; the other members keep their order. False when absent.
  bool erase(std::string_view key);
  // Appends without looking for the key (the caller knows it is new).
  Value& push_back_unchecked(std::string key, Value v);
  void reserve(std::size_t n);

  // Order-insensitive, like comparing two maps.
  friend bool operator==(const Object& a, const Object& b);

 private:
  friend struct Codec<Value>;
  std::vector<Member> members_;
};

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Double, String, Array, Object };
  using Array = std::vector<Value>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  Value(I v) {
    if constexpr (std::is_signed_v<I>) {
      if (v < 0) data_ = static_cast<std::int64_t>(v);
      else data_ = static_cast<std::uint64_t>(v);
    } else {
      data_ = static_cast<std::uint64_t>(v);
    }
  }
  Value(double v) : data_(v) {}
  Value(float v) : data_(static_cast<double>(v)) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(Array v) : data_(std::move(v)) {}
  Value(Object v) : data_(std::move(v)) {}

  static Value array(std::initializer_list<Value> items = {});
  static Value object();

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Int || kind() == Kind::UInt || kind() == Kind::Double; }
  bool is_i64() const;  // an integer that fits i64
  bool is_u64() const;  // a non-negative integer
  bool is_f64() const { return kind() == Kind::Double; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<std::uint64_t> as_u64() const;
  std::optional<double> as_f64() const;  // any number
  const std::string* as_string() const;
  const Array* as_array() const;
  Array* as_array();
  const Object* as_object() const;
  Object* as_object();

  // Lookups (see the header comment).
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // (Keys are templates so that v[0] means an index, not a null pointer.)
  template <class K>
    requires std::is_convertible_v<const K&, std::string_view>
  const Value& operator[](const K& key) const {
    return get(std::string_view(key));
  }
  const Value& operator[](std::size_t index) const;
  // Mutable member access: a null becomes an empty object; a missing key is
  // appended with a null value. Calling it on a non-object is a bug (aborts).
  template <class K>
    requires std::is_convertible_v<const K&, std::string_view>
  Value& operator[](const K& key) {
    return get_or_insert(std::string_view(key));
  }
  const Value& get(std::string_view key) const;
  Value& get_or_insert(std::string_view key);
  // A JSON Pointer ("/a/0/b", "~0" for '~', "~1" for '/'); nullptr when absent.
  const Value* pointer(std::string_view ptr) const;
  // Appends to an array (a null becomes an empty array).
  void push_back(Value v);
  std::size_t size() const;  // elements/members; 0 for scalars

  std::string to_json() const;
  std::string to_json_pretty() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  friend struct Codec<Value>;
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> data_;
};

inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline void Object::reserve(std::size_t n) { members_.reserve(n); }

// Reads any text as a Value (the whole text: trailing characters fail).
[[nodiscard]] Result<Value> parse(std::string_view text);

}  // namespace platform::json
