// The process-wide timer thread behind Executor::arm_timer takes the name the
// application gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>

#include "platform/async/blocking_pool.h"
#include "platform/base/thread.h"

namespace platform::async {
namespace {

// The name of the thread a default timer fires on, in a process where
// `name` (when given) was set before the first timer.
std::string timer_thread(const char* name) {
  if (name != nullptr) set_timer_thread_name(name);
  BlockingPool pool({.max_threads = 1});  // keeps the default arm_timer
  std::promise<std::string> seen;
  TimerHandle timer = pool.arm_timer(Clock::now(), [&] { seen.set_value(base::current_thread_name()); });
  return seen.get_future().get();
}

// The timer thread starts once per process, so each case runs in a fresh one.
TEST(TimerThreadDeathTest, FiresOnTheNamedThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* set;
    const char* expected;
  };
  const Case cases[] = {{nullptr, "async-timer"}, {"notes-async-timer", "notes-async-timer"}};
  for (const auto& c : cases) {
    EXPECT_EXIT(std::_Exit(timer_thread(c.set) == c.expected ? 0 : 1), ::testing::ExitedWithCode(0), "")
        << c.expected;
  }
}

}  // namespace
}  // namespace platform::async
