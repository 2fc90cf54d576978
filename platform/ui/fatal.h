// platform/ui/fatal.h — stops the program on a broken framework invariant
// (misordered element phases, nested updates): these are programming errors,
// never recoverable conditions.
#pragma once

#include <string_view>

namespace platform::ui {

[[noreturn]] void fatal(std::string_view message);

// The error value of fallible framework calls.
struct UiError {
  std::string_view message;  // one of the k…Message texts below
  friend bool operator==(const UiError&, const UiError&) = default;
};

inline constexpr std::string_view kEntityReleasedMessage = "entity released";
inline constexpr std::string_view kAppReleasedMessage = "app was released before async operation completed";
inline constexpr std::string_view kWindowNotFoundMessage = "window not found";
inline constexpr std::string_view kImageFrameMissingMessage = "image has no such frame";

}  // namespace platform::ui
