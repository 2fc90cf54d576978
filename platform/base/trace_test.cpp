#include "platform/base/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::base {
namespace {

TEST(Trace, LenientRule) {
  for (const char* on : {"1", "on", "ON", "On", "yes", "Yes", "true", "TRUE", "tRuE"}) {
    EXPECT_TRUE(trace_value_enabled(on, TraceRule::Lenient)) << on;
  }
  for (const char* off : {"", "0", "off", "no", "false", "2", " 1", "1 ", "y", "enabled"}) {
    EXPECT_FALSE(trace_value_enabled(off, TraceRule::Lenient)) << off;
  }
}

TEST(Trace, ExactRule) {
  for (const char* on : {"1", "true", "TRUE", "yes", "YES"}) {
    EXPECT_TRUE(trace_value_enabled(on, TraceRule::ExactTruthy)) << on;
  }
  for (const char* off : {"on", "ON", "True", "Yes", "yEs", "0", "", " true"}) {
    EXPECT_FALSE(trace_value_enabled(off, TraceRule::ExactTruthy)) << off;
  }
}

TEST(Trace, ReadOncePerProcess) {
  reset_trace_cache_for_tests();
  ::setenv("PLATFORM_TEST_TRACE_SWITCH", "On", 1);
  EXPECT_TRUE(trace_enabled("PLATFORM_TEST_TRACE_SWITCH"));
  EXPECT_FALSE(trace_enabled("PLATFORM_TEST_TRACE_SWITCH", TraceRule::ExactTruthy));
  ::setenv("PLATFORM_TEST_TRACE_SWITCH", "0", 1);
  EXPECT_TRUE(trace_enabled("PLATFORM_TEST_TRACE_SWITCH"));  // cached answer
  ::unsetenv("PLATFORM_TEST_TRACE_SWITCH");
  EXPECT_FALSE(trace_enabled("PLATFORM_TEST_TRACE_UNSET"));
  reset_trace_cache_for_tests();
  EXPECT_FALSE(trace_enabled("PLATFORM_TEST_TRACE_SWITCH"));
}

}  // namespace
}  // namespace platform::base
