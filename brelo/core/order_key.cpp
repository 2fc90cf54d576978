#include "brelo/core/order_key.h"

namespace brelo::core {

std::expected<OrderKey, ValueError> OrderKey::parse(std::string_view text) {
  if (text.size() != 32) return std::unexpected(ValueError::of(ValueError::Kind::InvalidOrderKey));
  u128 value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::unexpected(ValueError::of(ValueError::Kind::InvalidOrderKey));
    value = (value << 4) | digit;
  }
  return OrderKey(value);
}

OrderKey OrderKey::from_bytes(const std::uint8_t* bytes) {
  u128 value = 0;
  for (int i = 0; i < 16; ++i) value = (value << 8) | bytes[i];
  return OrderKey(value);
}

std::string OrderKey::text() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  u128 v = value_;
  for (int i = 31; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[static_cast<unsigned>(v & 0xF)];
    v >>= 4;
  }
  return out;
}

std::vector<OrderKey> evenly_spaced_order_keys(std::size_t n) {
  const u128 max = ~u128{0};
  const u128 step = max / (static_cast<u128>(n) + 1);
  std::vector<OrderKey> keys;
  keys.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) keys.emplace_back(step * static_cast<u128>(i));
  return keys;
}

}  // namespace brelo::core
