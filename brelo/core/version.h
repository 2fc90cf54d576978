// brelo/core/version.h — the version counter of one aggregate.
//
//   Version(0).next()                   -> Version(1)
//   Version(UINT64_MAX).next()          -> ValueError "version overflow"
//   Version(3).debug()                  == "Version(3)"
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>

#include "brelo/core/value_error.h"

namespace brelo::core {

class Version {
 public:
  constexpr Version() = default;
  constexpr explicit Version(std::uint64_t value) : value_(value) {}

  constexpr std::uint64_t value() const { return value_; }
  [[nodiscard]] std::expected<Version, ValueError> next() const {
    if (value_ == std::numeric_limits<std::uint64_t>::max()) {
      return std::unexpected(ValueError::of(ValueError::Kind::VersionOverflow));
    }
    return Version(value_ + 1);
  }
  std::string debug() const { return "Version(" + std::to_string(value_) + ")"; }

  friend constexpr auto operator<=>(const Version&, const Version&) = default;

 private:
  std::uint64_t value_ = 0;
};

}  // namespace brelo::core
