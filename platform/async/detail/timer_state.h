// platform/async/detail/timer_state.h — the shared state of one armed timer,
// for executors that implement arm_timer.
//
// Exactly one of "fire" and "cancel" wins the claim. The winner owns `fire`:
// the timer side calls fire_now(); TimerHandle::cancel() drops `fire` and
// calls release() so the implementation can free its resources early.
#pragma once

#include <atomic>

#include "platform/async/executor.h"

namespace platform::async::detail {

struct TimerState {
  virtual ~TimerState() = default;

  bool claim() noexcept { return !done_.exchange(true, std::memory_order_acq_rel); }
  bool finished() const noexcept { return done_.load(std::memory_order_acquire); }

  // Timer side: runs `fire` unless the timer was cancelled.
  void fire_now() {
    if (!claim()) return;
    Job f = std::move(fire);
    fire = nullptr;
    f();
  }

  // After a successful cancel.
  virtual void release() noexcept {}

  Job fire;

 private:
  std::atomic<bool> done_{false};
};

}  // namespace platform::async::detail
