// platform/async/detail/link.h — an executor as tasks hold it.
//
// Wakers keep a shared ExecutorLink, not the Executor: a reply that arrives
// after the executor is gone is dropped instead of touching freed memory. The
// link also lists the root tasks spawned on the executor, so that shutting
// it down can destroy the ones that never finished.
#pragma once

#include <coroutine>
#include <mutex>
#include <vector>

#include "platform/async/detail/spin_lock.h"
#include "platform/async/executor.h"

namespace platform::async::detail {

// Intrusive list entry, embedded in a root task's promise.
struct RootNode {
  RootNode* prev = nullptr;
  RootNode* next = nullptr;
  std::coroutine_handle<> frame;
};

class ExecutorLink {
 public:
  explicit ExecutorLink(Executor* target);

  // Forwarded to the executor; dropped (empty handle) once it shut down.
  void post(Job job);
  TimePoint now();
  TimerHandle arm_timer(TimePoint deadline, Job fire);

  // The executor, or nullptr once it shut down. Only for identity checks.
  Executor* target() {
    std::lock_guard lock(mu_);
    return target_;
  }
  bool is_closed() {
    std::lock_guard lock(mu_);
    return target_ == nullptr;
  }

  // false when the executor already shut down (the caller destroys the task).
  bool add_root(RootNode* node);
  void remove_root(RootNode* node);

  // Executor::shut_down: stop forwarding, hand over the unfinished roots.
  std::vector<std::coroutine_handle<>> close();

 private:
  SpinLock mu_;  // taken on every wake-up; held only to forward
  Executor* target_;
  SpinLock roots_mu_;
  bool closed_ = false;  // under roots_mu_
  RootNode head_;        // circular list sentinel, under roots_mu_
};

}  // namespace platform::async::detail
