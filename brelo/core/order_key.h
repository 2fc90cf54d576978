// brelo/core/order_key.h — the 128-bit key that orders siblings.
//
// The text form is exactly 32 lower-case hexadecimal digits, so comparing
// texts byte by byte gives the numeric order:
//   OrderKey::middle().text()  == "80000000000000000000000000000000"
//   evenly_spaced_order_keys(2) -> 5555…5555, aaaa…aaaa
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "brelo/core/value_error.h"

namespace brelo::core {

using u128 = unsigned __int128;

class OrderKey {
 public:
  constexpr OrderKey() = default;
  constexpr explicit OrderKey(u128 value) : value_(value) {}

  // The middle of the key space, 2^127: the first child of any parent and the
  // first knowledge base of a workspace.
  static constexpr OrderKey middle() { return OrderKey(u128{1} << 127); }

  // parse accepts exactly 32 hexadecimal digits of either case.
  [[nodiscard]] static std::expected<OrderKey, ValueError> parse(std::string_view text);
  // from_bytes reads 16 bytes as one big-endian number.
  static OrderKey from_bytes(const std::uint8_t* bytes);

  constexpr u128 value() const { return value_; }
  constexpr std::uint64_t high() const { return static_cast<std::uint64_t>(value_ >> 64); }
  std::string text() const;

  friend constexpr auto operator<=>(const OrderKey&, const OrderKey&) = default;

 private:
  u128 value_ = 0;
};

// evenly_spaced_order_keys returns n ascending keys step*1 … step*n with
// step = (2^128 - 1) / (n + 1).
std::vector<OrderKey> evenly_spaced_order_keys(std::size_t n);

}  // namespace brelo::core
