#include "platform/base/order_key.h"

#include "platform/base/debug_format.h"

namespace platform::base {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<OrderKey> OrderKey::parse(std::string_view text) {
  if (text.size() != kTextLength) return std::nullopt;
  u128 v = 0;
  for (char c : text) {
    const int d = hex_value(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<u128>(d);
  }
  return OrderKey(v);
}

std::string OrderKey::to_string() const { return u128_hex(value_); }

std::vector<OrderKey> evenly_spaced_order_keys(std::size_t n) {
  std::vector<OrderKey> keys;
  if (n == 0) return keys;
  const u128 step = ~u128{0} / (static_cast<u128>(n) + 1);
  keys.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) keys.emplace_back(step * static_cast<u128>(i));
  return keys;
}

void debug_fmt(std::string& out, const OrderKey& key, bool pretty, int indent) {
  DebugTuple(out, "OrderKey", pretty, indent).field(key.value()).finish();
}

}  // namespace platform::base
