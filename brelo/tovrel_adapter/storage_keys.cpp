// brelo/tovrel_adapter/storage_keys.cpp — textual forms of storage keys.
#include "brelo/tovrel_adapter/storage_keys.h"

#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

std::string key_hex(std::span<const std::uint8_t, 16> k) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(32);
  for (auto b : k) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

std::string uuid_text(std::span<const std::uint8_t, 16> k) {
  const std::string h = key_hex(k);
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back(h[i]);
  }
  return out;
}

std::string sort_key(std::uint64_t position) { return fmt::format("{:020}", position); }

}  // namespace brelo::tovrel_adapter
