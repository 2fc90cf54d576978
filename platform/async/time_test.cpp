#include "platform/async/time.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/async/channel.h"
#include "platform/async/manual_executor_testing.h"
#include "platform/async/oneshot.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"

namespace platform::async {
namespace {

using namespace std::chrono_literals;

TEST(Sleep, ResumesWhenTheVirtualClockReachesTheDeadline) {
  ManualExecutor ex;
  const TimePoint start = ex.now();
  auto h = spawn(ex, []() -> Task<TimePoint> {
    EXPECT_TRUE((co_await sleep_for(100ms)).has_value());
    co_return co_await this_task::now();
  }());
  ex.run_until_idle();
  ex.advance(99ms);
  EXPECT_FALSE(h.is_finished());
  ex.advance(1ms);
  ASSERT_TRUE(h.is_finished());
  EXPECT_EQ(h.join_blocking().value() - start, 100ms);
  EXPECT_EQ(ex.pending_timers(), 0u);
}

TEST(Sleep, ZeroAndPastDeadlinesCompleteAtOnce) {
  ManualExecutor ex;
  auto h = spawn(ex, [](TimePoint past) -> Task<int> {
    EXPECT_TRUE((co_await sleep_for(0ms)).has_value());
    EXPECT_TRUE((co_await sleep_for(-5ms)).has_value());
    EXPECT_TRUE((co_await sleep_until(past)).has_value());
    co_return 1;
  }(ex.now() - 1s));
  ex.run_until_idle();
  EXPECT_TRUE(h.is_finished());
}

TEST(Sleep, CancellationWakesItPromptlyAndDisarmsTheTimer) {
  ManualExecutor ex;
  CancellationSource source;
  auto h = spawn(ex, with_cancellation(source.token(), []() -> Task<std::expected<void, AsyncError>> {
    co_return co_await sleep_for(24h);
  }()));
  ex.run_until_idle();
  EXPECT_EQ(ex.pending_timers(), 1u);
  source.cancel();
  ex.run_until_idle();  // no clock movement needed
  EXPECT_EQ(h.join_blocking().value().error(), AsyncError::Cancelled);
  EXPECT_EQ(ex.pending_timers(), 0u);
}

TEST(Sleep, RealTimeOnARuntime) {
  auto rt = Runtime::create({.thread_name = "time-test", .worker_threads = 1}).value();
  const TimePoint start = Clock::now();
  auto r = rt->spawn([]() -> Task<std::expected<void, AsyncError>> { co_return co_await sleep_for(20ms); }())
               .join_blocking();
  EXPECT_TRUE(r.value().has_value());
  EXPECT_GE(Clock::now() - start, 20ms);
}

TEST(Sleep, RealTimeUnderBlockOnUsesItsOwnLoop) {
  const TimePoint start = Clock::now();
  EXPECT_TRUE(block_on([]() -> Task<std::expected<void, AsyncError>> { co_return co_await sleep_for(5ms); }()));
  EXPECT_GE(Clock::now() - start, 5ms);
}

TEST(Interval, TicksAtOnceThenEveryPeriodAndSkipsMissedTicks) {
  ManualExecutor ex;
  const TimePoint t0 = ex.now();
  std::vector<Duration> ticks;
  auto h = spawn(ex, [](std::vector<Duration>& ticks, TimePoint t0) -> Task<> {
    Interval iv = interval(10ms);
    for (int i = 0; i < 3; ++i) ticks.push_back((co_await iv.tick()).value() - t0);
    co_await sleep_for(35ms);  // busy past three more deadlines
    for (int i = 0; i < 2; ++i) ticks.push_back((co_await iv.tick()).value() - t0);
  }(ticks, t0));
  ex.advance(100ms);
  EXPECT_EQ(ticks, (std::vector<Duration>{0ms, 10ms, 20ms, 30ms, 60ms}));
}

TEST(Timeout, ValueBeforeTheDeadline) {
  ManualExecutor ex;
  auto [tx, rx] = oneshot::channel<int>();
  auto h = spawn(ex, [](oneshot::Receiver<int> rx) -> Task<std::expected<std::expected<int, AsyncError>, AsyncError>> {
    co_return co_await timeout(1s, [](oneshot::Receiver<int> rx) -> Task<std::expected<int, AsyncError>> {
      co_return co_await rx.recv();
    }(std::move(rx)));
  }(std::move(rx)));
  ex.run_until_idle();
  ex.advance(999ms);
  ASSERT_TRUE(tx.send(7).has_value());
  ex.run_until_idle();
  EXPECT_EQ(h.join_blocking().value().value(), 7);
  EXPECT_EQ(ex.pending_timers(), 0u) << "the deadline timer was disarmed";
}

TEST(Timeout, DeadlineCancelsTheInnerTaskAndReportsTimedOut) {
  ManualExecutor ex;
  auto [tx, rx] = channel<int>(1);
  std::optional<AsyncError> inner_saw;
  auto h = spawn(ex, [](Receiver<int> rx, std::optional<AsyncError>& inner_saw) -> Task<std::expected<void, AsyncError>> {
    auto r = co_await timeout(50ms, [](Receiver<int>& rx, std::optional<AsyncError>& saw) -> Task<> {
      auto v = co_await rx.recv();
      saw = v.error();
    }(rx, inner_saw));
    EXPECT_FALSE(co_await this_task::is_cancelled()) << "only the inner task was cancelled";
    // The outer task goes on normally: its own waits are not cancelled.
    EXPECT_TRUE((co_await sleep_for(1ms)).has_value());
    co_return r;
  }(std::move(rx), inner_saw));
  ex.run_until_idle();
  ex.advance(50ms);
  ex.advance(1ms);
  EXPECT_EQ(inner_saw, AsyncError::Cancelled);
  auto r = h.join_blocking().value();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), AsyncError::TimedOut);
  EXPECT_EQ(display(r.error()), "deadline has elapsed");
  EXPECT_EQ(tx.try_send(1).error().reason, AsyncError::Closed);
}

TEST(Timeout, OuterCancellationReachesTheInnerTask) {
  ManualExecutor ex;
  auto h = spawn(ex, []() -> Task<std::expected<std::expected<void, AsyncError>, AsyncError>> {
    co_return co_await timeout(1h, []() -> Task<std::expected<void, AsyncError>> {
      co_return co_await sleep_for(2h);
    }());
  }());
  ex.run_until_idle();
  h.abort();
  ex.run_until_idle();
  EXPECT_TRUE(h.join_blocking().error().is_cancelled());
  EXPECT_EQ(ex.pending_timers(), 0u);
}

TEST(Timeout, ExceptionsPassThroughAndDisarmTheTimer) {
  ManualExecutor ex;
  auto h = spawn(ex, []() -> Task<std::expected<int, AsyncError>> {
    co_return co_await timeout(1s, []() -> Task<int> {
      throw std::runtime_error("inner");
      co_return 0;
    }());
  }());
  ex.run_until_idle();
  EXPECT_EQ(h.join_blocking().error().message, "inner");
  EXPECT_EQ(ex.pending_timers(), 0u);
}

TEST(Timeout, RealTimeOnARuntime) {
  auto rt = Runtime::create({.thread_name = "time-test", .worker_threads = 2}).value();
  auto [tx, rx] = oneshot::channel<int>();
  auto r = rt->spawn([](oneshot::Receiver<int> rx) -> Task<std::expected<std::expected<int, AsyncError>, AsyncError>> {
                   co_return co_await timeout(10ms, [](oneshot::Receiver<int> rx) -> Task<std::expected<int, AsyncError>> {
                     co_return co_await rx.recv();
                   }(std::move(rx)));
                 }(std::move(rx)))
               .join_blocking();
  EXPECT_EQ(r.value().error(), AsyncError::TimedOut);
  EXPECT_TRUE(tx.is_closed());
}

}  // namespace
}  // namespace platform::async
