// brelo/core/value_error.h — refusals of the single-value rules.
//
// Every check of a name, order key or version reports a ValueError whose
// display text is what the caller finally sees:
//   display(ValueError::too_long("node name", 255))
//     == "node name exceeds the maximum length of 255 characters"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brelo::core {

struct ValueError {
  enum class Kind : std::uint8_t {
    Empty,
    TooLong,
    InvalidEmail,
    InvalidIcon,
    InvalidMediaType,
    InvalidOrderKey,
    InvalidOrderBounds,
    RebalanceRequired,
    VersionOverflow,
    VersionConflict,
  };

  Kind kind = Kind::Empty;
  // Fixed label of the field (Empty, TooLong) or of the icon kind (InvalidIcon).
  std::string_view field;
  std::size_t max = 0;          // TooLong
  std::uint64_t expected = 0;   // VersionConflict
  std::uint64_t actual = 0;     // VersionConflict

  static ValueError empty(std::string_view field) { return {Kind::Empty, field}; }
  static ValueError too_long(std::string_view field, std::size_t max) {
    return {Kind::TooLong, field, max};
  }
  static ValueError invalid_icon(std::string_view kind) { return {Kind::InvalidIcon, kind}; }
  static ValueError of(Kind kind) { return {kind, {}}; }
  static ValueError version_conflict(std::uint64_t expected, std::uint64_t actual) {
    return {Kind::VersionConflict, {}, 0, expected, actual};
  }

  friend bool operator==(const ValueError&, const ValueError&) = default;
};

// display returns the fixed lower-case text of the error.
std::string display(const ValueError& error);

}  // namespace brelo::core
