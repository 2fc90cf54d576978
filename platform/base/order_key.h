// platform/base/order_key.h — unsigned 128-bit keys that place items among
// their siblings, written as 32 lower-case hex digits so that the text sorts
// like the number.
//
//   OrderKey k = OrderKey::middle();              // 2^127
//   k.to_string();                                // "80000000000000000000000000000000"
//   auto p = OrderKey::parse("7FFF...FFFF");      // std::optional: exactly 32 hex digits, either case
//   evenly_spaced_order_keys(2);                  // {0x5555..., 0xaaaa...}
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/format.h"
#include "platform/base/u128.h"

namespace platform::base {

class OrderKey {
 public:
  static constexpr std::size_t kTextLength = 32;

  constexpr OrderKey() = default;
  constexpr explicit OrderKey(u128 value) : value_(value) {}

  static constexpr OrderKey min() { return OrderKey(0); }
  static constexpr OrderKey max() { return OrderKey(~u128{0}); }
  // The middle of the key space: 2^127.
  static constexpr OrderKey middle() { return OrderKey(u128{1} << 127); }

  // Exactly 32 ASCII hex digits (0-9, a-f, A-F), most significant first.
  // Anything else (other length, sign, "0x", blanks) gives nullopt.
  static std::optional<OrderKey> parse(std::string_view text);

  constexpr u128 value() const { return value_; }
  std::string to_string() const;  // 32 lower-case hex digits

  friend constexpr bool operator==(OrderKey, OrderKey) = default;
  friend constexpr auto operator<=>(OrderKey, OrderKey) = default;

 private:
  u128 value_ = 0;
};

// n keys spread evenly over the space: step = (2^128 - 1) / (n + 1), key i =
// step * i for i = 1..n. Strictly increasing, never 0; empty for n == 0.
std::vector<OrderKey> evenly_spaced_order_keys(std::size_t n);

void debug_fmt(std::string& out, const OrderKey& key, bool pretty, int indent);  // "OrderKey(<decimal value>)"

}  // namespace platform::base

template <>
struct fmt::formatter<platform::base::OrderKey> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const platform::base::OrderKey& key, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(key.to_string(), ctx);
  }
};
