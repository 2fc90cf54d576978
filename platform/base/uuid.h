// platform/base/uuid.h — 16-byte identifiers.
//
//   Uuid a = Uuid::new_v4();                       // random
//   Uuid b = Uuid::now_v7();                       // time-ordered, monotonic in the process
//   std::string s = b.to_string();                 // "0190b7e4-2f3a-7c41-9a0e-3c5d8e1f2a4b"
//   auto p = Uuid::parse("{67E55044-10B1-426F-9247-BB680E5FE0C8}");   // Result<Uuid, UuidParseError>
//   if (!p) log(p.error().display());              // the parser's message, e.g.
//                                                  // "invalid group count: expected 5, found 3"
//   auto blob = Uuid::from_slice(column_bytes);   // std::optional<Uuid>: exactly 16 bytes
//   bind_blob(a.bytes());                          // std::array<uint8_t, 16>
//   fmt::format("{}", a);  debug(a);               // both the hyphenated lower-case text
//
// Tests inject ids through IdSource:
//   SequentialIdSource ids(1);                     // sequential_ids_testing.h: 00000000-...-000000000001, ...02, ...
//   Service svc(ids);  ... svc uses ids.new_v7()
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/format.h"
#include "platform/base/result.h"
#include "platform/base/u128.h"

namespace platform::base {

// Why a text is not a UUID. display() gives the parser's message.
struct UuidParseError {
  enum class Kind {
    Char,          // "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `c` at i"
    SimpleLength,  // "invalid length: expected length 32 for simple format, found n"
    GroupCount,    // "invalid group count: expected 5, found n"
    GroupLength,   // "invalid group length in group g: expected e, found n"
    InvalidUtf8,   // "non-UTF8 input"
  };
  Kind kind = Kind::Char;
  char32_t character = 0;  // Char: the offending character
  std::size_t index = 0;   // Char: 1-based position; GroupLength: group number (0-based)
  std::size_t length = 0;  // SimpleLength, GroupCount, GroupLength: what was found

  std::string display() const;
  friend bool operator==(const UuidParseError&, const UuidParseError&) = default;
};

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr Uuid() = default;  // the nil UUID
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  static constexpr Uuid nil() { return Uuid(); }
  static constexpr Uuid max() {
    Bytes b{};
    b.fill(0xff);
    return Uuid(b);
  }

  // Random version 4 id.
  static Uuid new_v4();
  // Version 7 id: 48-bit Unix time in milliseconds (from now_ms(), so a test
  // clock applies), then a counter seeded randomly each millisecond. Ids
  // drawn in one process strictly increase, even when the wall clock steps
  // back (the last timestamp is kept until the clock passes it again).
  static Uuid now_v7();
  // A version 7 id for a given time, not tied to the process counter.
  static Uuid v7_at(std::int64_t unix_ms);

  // Hyphenated (36), simple (32 hex digits), braced ("{" hyphenated "}") and
  // URN ("urn:uuid:" hyphenated) forms; hex digits in either case.
  [[nodiscard]] static Result<Uuid, UuidParseError> parse(std::string_view text);
  // Exactly 16 bytes, else nullopt (callers report "invalid UUID blob").
  static std::optional<Uuid> from_slice(std::span<const std::uint8_t> bytes);
  static std::optional<Uuid> from_slice(std::span<const std::byte> bytes);
  // The 16 bytes read as one big-endian unsigned 128-bit number.
  static constexpr Uuid from_u128(u128 v) {
    Bytes b{};
    for (int i = 15; i >= 0; --i) {
      b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v & 0xff);
      v >>= 8;
    }
    return Uuid(b);
  }

  constexpr const Bytes& bytes() const { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return 16; }
  constexpr u128 as_u128() const {
    u128 v = 0;
    for (auto byte : bytes_) v = (v << 8) | byte;
    return v;
  }

  constexpr bool is_nil() const { return *this == Uuid(); }
  // The version nibble (4 for new_v4, 7 for now_v7, 0 for nil).
  constexpr int version() const { return bytes_[6] >> 4; }
  // For a version 7 id, its leading 48 bits: milliseconds since the epoch.
  std::optional<std::int64_t> v7_unix_ms() const;

  std::string to_string() const;  // lower-case hyphenated
  std::string simple() const;     // lower-case 32 hex digits
  std::string urn() const;        // "urn:uuid:" + hyphenated
  std::string braced() const;     // "{" + hyphenated + "}"

  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;  // byte order

 private:
  Bytes bytes_{};
};

// Debug form (the hyphenated text, unquoted); see debug_format.h.
void debug_fmt(std::string& out, const Uuid& id, bool pretty, int indent);

// Where components draw new ids; tests pass a SequentialIdSource
// (sequential_ids_testing.h).
class IdSource {
 public:
  virtual ~IdSource() = default;
  virtual Uuid new_v4() = 0;
  virtual Uuid new_v7() = 0;
};

// Real ids: Uuid::new_v4 / Uuid::now_v7.
class SystemIdSource final : public IdSource {
 public:
  Uuid new_v4() override;
  Uuid new_v7() override;
};
IdSource& system_id_source();

}  // namespace platform::base

template <>
struct std::hash<platform::base::Uuid> {
  std::size_t operator()(const platform::base::Uuid& id) const noexcept;
};

template <>
struct fmt::formatter<platform::base::Uuid> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const platform::base::Uuid& id, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(id.to_string(), ctx);
  }
};
