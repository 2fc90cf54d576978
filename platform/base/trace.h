// platform/base/trace.h — trace switches from the environment.
//
// Each switch is read once per process (the first answer for a variable is
// kept), so a hot path can test it freely.
//
//   if (trace_enabled("TOVREL_TRACE_FLASH")) ...                      // "1", "on", "yes", "true" in any case
//   if (trace_enabled("TOVREL_TRACE_FPS", TraceRule::ExactTruthy))   // exactly 1, true, TRUE, yes, YES
//
// The rules on their own (no environment, no cache):
//   trace_value_enabled("On", TraceRule::Lenient) == true
#pragma once

#include <string_view>

namespace platform::base {

enum class TraceRule {
  // The value lower-cased is "1", "on", "yes" or "true".
  Lenient,
  // The value is exactly "1", "true", "TRUE", "yes" or "YES".
  ExactTruthy,
};

bool trace_value_enabled(std::string_view value, TraceRule rule);

// Reads `variable` on first use (unset: off) and keeps the answer for the
// life of the process; cached per variable name and rule.
bool trace_enabled(std::string_view variable, TraceRule rule = TraceRule::Lenient);

// Tests only: forget cached answers so the next call reads the environment.
void reset_trace_cache_for_tests();

}  // namespace platform::base
