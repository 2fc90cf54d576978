// platform/base/hash.h — FNV-1a, 64-bit.
//
//   std::uint64_t h = fnv1a64("hello");            // 0xa430d84680aabd0b
//   Fnv1a64 f; f.update("hel"); f.update("lo"); f.value();   // the same
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::base {

inline constexpr std::uint64_t kFnv1a64Offset = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t kFnv1a64Prime = 0x100000001b3ULL;

class Fnv1a64 {
 public:
  constexpr Fnv1a64() = default;
  constexpr explicit Fnv1a64(std::uint64_t state) : state_(state) {}

  constexpr Fnv1a64& update(std::string_view bytes) {
    for (char c : bytes) step(static_cast<std::uint8_t>(c));
    return *this;
  }
  constexpr Fnv1a64& update(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) step(b);
    return *this;
  }
  constexpr Fnv1a64& update_byte(std::uint8_t b) {
    step(b);
    return *this;
  }
  constexpr std::uint64_t value() const { return state_; }

 private:
  constexpr void step(std::uint8_t b) {
    state_ ^= b;
    state_ *= kFnv1a64Prime;
  }
  std::uint64_t state_ = kFnv1a64Offset;
};

constexpr std::uint64_t fnv1a64(std::string_view bytes) { return Fnv1a64().update(bytes).value(); }
constexpr std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) { return Fnv1a64().update(bytes).value(); }

}  // namespace platform::base
