// brelo/core/product_names.h — the names the product gives to what the
// platform layers leave unnamed, so that window titles, thread names and log
// output say "Brelo". The application applies them at start-up:
//
//   platform::async::set_timer_thread_name(kTimerThreadName);
//   platform::base::log::init({.filter = std::string(kLogFilter)});
//   WindowOptions options;  options.title = std::string(kProductName);
#pragma once

#include <string_view>

namespace brelo::core {

// The title of the application's windows.
inline constexpr std::string_view kProductName = "Brelo";

// The process-wide timer thread (platform::async::set_timer_thread_name).
inline constexpr std::string_view kTimerThreadName = "brelo-async-timer";

// The log filter when the user gives none: repository work at debug level.
inline constexpr std::string_view kLogFilter = "info,brelo_repository=debug";

}  // namespace brelo::core
