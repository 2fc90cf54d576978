// platform/json/value.cpp — the ordered value tree and its codec.
#include "platform/json/value.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "platform/json/codec.h"

namespace platform::json {
namespace {
const Value kNull;
}

// ---- Object ----------------------------------------------------------------------

Object::Object(std::initializer_list<Member> members) {
  for (const auto& m : members) insert_or_assign(m.first, m.second);
}

const Value* Object::find(std::string_view key) const {
  for (const auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value* Object::find(std::string_view key) {
  for (auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

Value& Object::insert_or_assign(std::string key, Value v) {
  if (Value* existing = find(key)) {
    *existing = std::move(v);
    return *existing;
  }
  return push_back_unchecked(std::move(key), std::move(v));
}

Value& Object::operator[](std::string_view key) {
  if (Value* existing = find(key)) return *existing;
  return push_back_unchecked(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.first == key; });
  if (it == members_.end()) return false;
  members_.erase(it);
  return true;
}

Value& Object::push_back_unchecked(std::string key, Value v) {
  members_.emplace_back(std::move(key), std::move(v));
  return members_.back().second;
}

bool operator==(const Object& a, const Object& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [k, v] : a) {
    const Value* other = b.find(k);
    if (!other || !(*other == v)) return false;
  }
  return true;
}

// ---- Value -------------------------------------------------------------------------

Value Value::array(std::initializer_list<Value> items) { return Value(Array(items)); }
Value Value::object() { return Value(Object()); }

bool Value::is_i64() const {
  if (kind() == Kind::Int) return true;
  return kind() == Kind::UInt && std::get<std::uint64_t>(data_) <= static_cast<std::uint64_t>(INT64_MAX);
}

bool Value::is_u64() const { return kind() == Kind::UInt; }

std::optional<bool> Value::as_bool() const {
  if (const bool* b = std::get_if<bool>(&data_)) return *b;
  return std::nullopt;
}

std::optional<std::int64_t> Value::as_i64() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&data_); u && *u <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(*u);
  return std::nullopt;
}

std::optional<std::uint64_t> Value::as_u64() const {
  if (const auto* u = std::get_if<std::uint64_t>(&data_)) return *u;
  return std::nullopt;
}

std::optional<double> Value::as_f64() const {
  switch (kind()) {
    case Kind::Int: return static_cast<double>(std::get<std::int64_t>(data_));
    case Kind::UInt: return static_cast<double>(std::get<std::uint64_t>(data_));
    case Kind::Double: return std::get<double>(data_);
    default: return std::nullopt;
  }
}

const std::string* Value::as_string() const { return std::get_if<std::string>(&data_); }
const Value::Array* Value::as_array() const { return std::get_if<Array>(&data_); }
Value::Array* Value::as_array() { return std::get_if<Array>(&data_); }
const Object* Value::as_object() const { return std::get_if<Object>(&data_); }
Object* Value::as_object() { return std::get_if<Object>(&data_); }

const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  return o ? o->find(key) : nullptr;
}

Value* Value::find(std::string_view key) {
  Object* o = as_object();
  return o ? o->find(key) : nullptr;
}

const Value& Value::get(std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : kNull;
}

const Value& Value::operator[](std::size_t index) const {
  const Array* a = as_array();
  return a && index < a->size() ? (*a)[index] : kNull;
}

Value& Value::get_or_insert(std::string_view key) {
  if (is_null()) data_ = Object();
  Object* o = as_object();
  if (!o) std::abort();  // indexing a non-object by key is a programming error
  return (*o)[key];
}

const Value* Value::pointer(std::string_view ptr) const {
  if (ptr.empty()) return this;
  if (ptr.front() != '/') return nullptr;
  const Value* cur = this;
  while (!ptr.empty() && cur) {
    ptr.remove_prefix(1);
    std::size_t slash = ptr.find('/');
    std::string_view raw = ptr.substr(0, slash);
    ptr = slash == std::string_view::npos ? std::string_view() : ptr.substr(slash);
    std::string token;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token += raw[i + 1] == '0' ? '~' : '/';
        ++i;
      } else {
        token += raw[i];
      }
    }
    if (const Object* o = cur->as_object()) {
      cur = o->find(token);
    } else if (const Array* a = cur->as_array()) {
      if (token.empty() || (token.size() > 1 && token[0] == '0') ||
          token.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
      std::size_t index = std::strtoull(token.c_str(), nullptr, 10);
      cur = index < a->size() ? &(*a)[index] : nullptr;
    } else {
      return nullptr;
    }
  }
  return cur;
}

void Value::push_back(Value v) {
  if (is_null()) data_ = Array();
  Array* a = as_array();
  if (!a) std::abort();  // appending to a non-array is a programming error
  a->push_back(std::move(v));
}

std::size_t Value::size() const {
  if (const Array* a = as_array()) return a->size();
  if (const Object* o = as_object()) return o->size();
  return 0;
}

std::string Value::to_json() const {
  std::string out;
  Writer w(out);
  Codec<Value>::write(w, *this);
  return out;
}

std::string Value::to_json_pretty() const {
  std::string out;
  Writer w(out, Writer::Style::Pretty);
  Codec<Value>::write(w, *this);
  return out;
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

// ---- codec ---------------------------------------------------------------------------

namespace {

// Keeps the first place and the last value of a repeated key.
void dedupe(std::vector<Object::Member>& members) {
  const std::size_t n = members.size();
  bool duplicate = false;
  if (n <= 16) {
    for (std::size_t i = 1; i < n && !duplicate; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (members[i].first == members[j].first) {
          duplicate = true;
          break;
        }
  } else {
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(n);
    for (std::size_t i = 0; i < n && !duplicate; ++i) duplicate = !seen.emplace(members[i].first, i).second;
  }
  if (!duplicate) return;
  std::vector<Object::Member> out;
  std::unordered_map<std::string, std::size_t> place;
  for (auto& m : members) {
    auto [it, fresh] = place.emplace(m.first, out.size());
    if (fresh) out.push_back(std::move(m));
    else out[it->second].second = std::move(m.second);
  }
  members = std::move(out);
}

struct ValueVisitor {
  Reader& r;
  Value& out;
  Status null() {
    out = Value();
    return {};
  }
  Status boolean(bool b) {
    out = Value(b);
    return {};
  }
  Status number(const Number& n) {
    switch (n.kind) {
      case Number::Kind::U64: out = Value(n.u); break;
      case Number::Kind::I64: out = Value(n.i); break;
      case Number::Kind::F64: out = Value(n.f); break;
    }
    return {};
  }
  Status string(std::string_view s) {
    out = Value(s);
    return {};
  }
  Status seq(SeqAccess& seq) {
    Value::Array items;
    for (;;) {
      PLATFORM_TRY(bool more, seq.next());
      if (!more) break;
      PLATFORM_TRY_VOID(r.read_any(ValueVisitor{r, items.emplace_back()}));
    }
    out = Value(std::move(items));
    return {};
  }
  Status map(MapAccess& map);
};

}  // namespace

Status ValueVisitor::map(MapAccess& map) {
  Object object;
  auto& members = Codec<Value>::members(object);
  for (;;) {
    PLATFORM_TRY(auto key, map.next_key());
    if (!key) break;
    auto& m = members.emplace_back(std::string(*key), Value());
    PLATFORM_TRY_VOID(map.colon());
    PLATFORM_TRY_VOID(r.read_any(ValueVisitor{r, m.second}));
  }
  dedupe(members);
  out = Value(std::move(object));
  return {};
}

std::vector<Object::Member>& Codec<Value>::members(Object& o) { return o.members_; }

Status Codec<Value>::read(Reader& r, Value& out) { return r.read_any(ValueVisitor{r, out}); }

void Codec<Value>::write(Writer& w, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: w.null(); break;
    case Value::Kind::Bool: w.boolean(std::get<bool>(v.data_)); break;
    case Value::Kind::Int: w.i64(std::get<std::int64_t>(v.data_)); break;
    case Value::Kind::UInt: w.u64(std::get<std::uint64_t>(v.data_)); break;
    case Value::Kind::Double: w.f64(std::get<double>(v.data_)); break;
    case Value::Kind::String: w.string(std::get<std::string>(v.data_)); break;
    case Value::Kind::Array:
      w.begin_array();
      for (const Value& item : std::get<Value::Array>(v.data_)) write(w, item);
      w.end_array();
      break;
    case Value::Kind::Object:
      w.begin_object();
      for (const auto& [k, item] : std::get<Object>(v.data_)) {
        w.key(k);
        write(w, item);
      }
      w.end_object();
      break;
  }
}

Result<Value> parse(std::string_view text) {
  Reader r(text);
  Value v;
  PLATFORM_TRY_VOID(Codec<Value>::read(r, v));
  PLATFORM_TRY_VOID(r.end());
  return v;
}

}  // namespace platform::json
