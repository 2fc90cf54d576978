// platform/base/saturating.h — integer arithmetic that clamps instead of wrapping.
//
//   saturating_add<std::uint64_t>(UINT64_MAX, 1)  // UINT64_MAX
//   saturating_sub<std::uint32_t>(1, 2)           // 0
//   saturating_mul<std::int64_t>(INT64_MIN, -1)   // INT64_MAX
//   saturating_sub<std::int32_t>(INT32_MIN, 1)    // INT32_MIN
#pragma once

#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

namespace platform::base {

namespace detail {
template <class T>
constexpr T saturated(bool toward_min) {
  return toward_min ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}
}  // namespace detail

template <std::integral T>
  requires(!std::same_as<T, bool>)
constexpr T saturating_add(T a, T b) {
  T r{};
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return detail::saturated<T>(std::is_signed_v<T> && b < 0);
}

template <std::integral T>
  requires(!std::same_as<T, bool>)
constexpr T saturating_sub(T a, T b) {
  T r{};
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return detail::saturated<T>(!std::is_signed_v<T> || b > 0);
}

template <std::integral T>
  requires(!std::same_as<T, bool>)
constexpr T saturating_mul(T a, T b) {
  T r{};
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  return detail::saturated<T>(std::is_signed_v<T> && ((a < 0) != (b < 0)));
}

// In place: x = saturating_add(x, d).
template <std::integral T>
  requires(!std::same_as<T, bool>)
constexpr T& saturating_add_assign(T& x, T d) {
  return x = saturating_add(x, d);
}

// Converts with clamping to the target's range (e.g. a size to a signed count).
template <std::integral To, std::integral From>
constexpr To saturating_cast(From v) {
  if (std::in_range<To>(v)) return static_cast<To>(v);
  if constexpr (std::is_signed_v<From>) {
    if (v < 0) return std::numeric_limits<To>::min();
  }
  return std::numeric_limits<To>::max();
}

}  // namespace platform::base
