// platform/async/time.h — sleeping, ticking and deadlines, on the task's
// executor's clock (virtual under ManualExecutor).
//
//   auto s = co_await pa::sleep_for(std::chrono::milliseconds(140));   // Cancelled if cancelled
//   pa::Interval tick(std::chrono::milliseconds(150));
//   while ((co_await tick.tick()).has_value()) refresh();              // first tick at once
//   auto r = co_await pa::timeout(std::chrono::seconds(5), load());    // TimedOut past the deadline
//
// timeout() cancels its inner task when the deadline passes and waits for it
// to unwind (which is prompt: every wait of the inner task ends with
// Cancelled), then reports TimedOut. Work that never waits is not cut short.
#pragma once

#include <atomic>
#include <coroutine>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "platform/async/cancel.h"
#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"
#include "platform/async/error.h"
#include "platform/async/executor.h"
#include "platform/async/task.h"

namespace platform::async {

namespace detail {

// What the timer callback shares with a sleeping awaiter.
struct SleepShared {
  SpinLock mu;
  Waiter* waiter = nullptr;  // while someone sleeps
  bool cancelled = false;

  void finish(bool by_cancel) {
    std::lock_guard lock(mu);
    if (waiter == nullptr) return;
    cancelled = by_cancel;
    std::exchange(waiter, nullptr)->wake();
  }
};

class SleepAwaitable {
 public:
  SleepAwaitable(std::optional<TimePoint> deadline, Duration delay) : deadline_(deadline), delay_(delay) {}
  SleepAwaitable(SleepAwaitable&&) = delete;
  ~SleepAwaitable();

  bool await_ready() const noexcept { return false; }

  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    return suspend(h, context_of(h));
  }

  [[nodiscard]] std::expected<void, AsyncError> await_resume();

 private:
  bool suspend(std::coroutine_handle<> h, const TaskContext* ctx);
  static void on_cancel(void* self) noexcept;

  std::optional<TimePoint> deadline_;
  Duration delay_;
  bool cancelled_now_ = false;
  Waiter waiter_;
  std::shared_ptr<SleepShared> shared_;
  TimerHandle timer_;
  std::optional<CancelRegistration> cancel_;
};

// Cancels the timer when the scope ends, however it ends.
class TimerGuard {
 public:
  explicit TimerGuard(TimerHandle h) : h_(std::move(h)) {}
  ~TimerGuard() { h_.cancel(); }
  // True when the timer had not fired yet (and now never will).
  bool disarm() { return h_.cancel(); }

 private:
  TimerHandle h_;
};

}  // namespace detail

// co_await sleep_for(d): resumes after `d`; Cancelled if the task is
// cancelled first. A zero or negative duration completes at once.
inline detail::SleepAwaitable sleep_for(Duration d) { return detail::SleepAwaitable(std::nullopt, d); }
inline detail::SleepAwaitable sleep_until(TimePoint t) { return detail::SleepAwaitable(t, Duration::zero()); }

// Ticks every `period`: the first tick() completes at once, each later one at
// the previous deadline plus `period`. Ticks missed while the owner was busy
// are skipped, not bunched up.
class Interval {
 public:
  explicit Interval(Duration period) : period_(period) {}

  // The deadline of this tick, or Cancelled.
  Task<std::expected<TimePoint, AsyncError>> tick();
  // The next tick() completes at once again.
  void reset() { next_.reset(); }
  Duration period() const { return period_; }

 private:
  Duration period_;
  std::optional<TimePoint> next_;
};

inline Interval interval(Duration period) { return Interval(period); }

// Runs `task` with a deadline `d` from now: its value, or TimedOut.
template <class T>
Task<std::expected<T, AsyncError>> timeout(Duration d, Task<T> task) {
  const TaskContext& parent = co_await this_task::context();
  std::stop_source stop;
  detail::CancelScope scope(parent, stop);
  detail::TimerGuard timer(parent.executor->arm_timer(parent.executor->now() + d, [stop]() mutable {
    stop.request_stop();
  }));
  detail::set_context(task, scope.context());
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    if (!timer.disarm()) co_return std::unexpected(AsyncError::TimedOut);
    co_return std::expected<void, AsyncError>{};
  } else {
    T value = co_await std::move(task);
    if (!timer.disarm()) co_return std::unexpected(AsyncError::TimedOut);
    co_return std::move(value);
  }
}

}  // namespace platform::async
