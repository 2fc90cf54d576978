// platform/async/detail/context.h — what a running task carries: where it
// resumes and what cancels it; and the wait machinery every suspending
// primitive (channels, timers, joins) is built from.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "platform/async/detail/link.h"

namespace platform::async {

// The context of a task chain. A root task (spawn, block_on) owns one; a
// child task awaited by a parent shares the parent's; timeout() and
// with_cancellation() give their inner task one with a narrower token.
struct TaskContext {
  std::shared_ptr<detail::ExecutorLink> executor;  // where woken tasks resume
  std::stop_token token;                           // cancellation of the chain
};

namespace detail {

template <class P>
concept HasTaskContext = requires(const P& p) {
  { p.task_context() } -> std::same_as<const TaskContext*>;
};

// For coroutines that are not ours (or tasks awaited outside any root): a
// context for the executor the calling thread runs. Stops the program when
// there is none, since nobody could resume the task.
const TaskContext* fallback_context();

template <class P>
const TaskContext* context_of(std::coroutine_handle<P> h) {
  if constexpr (HasTaskContext<P>) {
    if (const TaskContext* c = h.promise().task_context()) return c;
  }
  return fallback_context();
}

// One suspended coroutine waiting for one outcome.
//
// Protocol: the awaiter calls prepare(), publishes the waiter where a
// completer can find it (under that structure's lock), and returns
// finish_suspend() from await_suspend. A completer, exactly one, writes the
// outcome and calls wake() while still holding the structure's lock; the
// awaiter's destructor takes the same lock to unpublish itself, so a frame
// destroyed at executor shutdown is never touched afterwards. Whoever comes
// second of finish_suspend/wake resumes the coroutine: wake() by posting to
// the task's executor, finish_suspend() by returning false.
class Waiter {
 public:
  void prepare(std::coroutine_handle<> h, const TaskContext* ctx) {
    handle_ = h;
    // Not a shared_ptr copy: every task of a runtime would bump one shared
    // count. The chain's root context keeps the link alive, and its frame is
    // not destroyed while a completer holds the lock that wake() runs under.
    executor_ = ctx->executor.get();
  }

  void wake() noexcept {
    if (phase_.exchange(kCompleted, std::memory_order_acq_rel) == kSuspended) {
      std::coroutine_handle<> h = handle_;  // once posted, this waiter may be freed
      executor_->post([h] { h.resume(); });
    }
  }

  bool finish_suspend() noexcept {
    std::uint8_t expected = kArming;
    return phase_.compare_exchange_strong(expected, kSuspended, std::memory_order_acq_rel,
                                          std::memory_order_acquire);
  }

 private:
  static constexpr std::uint8_t kArming = 0;
  static constexpr std::uint8_t kSuspended = 1;
  static constexpr std::uint8_t kCompleted = 2;
  std::atomic<std::uint8_t> phase_{kArming};
  std::coroutine_handle<> handle_;
  ExecutorLink* executor_ = nullptr;
};

// One callback type for every std::stop_callback the library registers.
struct CancelHook {
  void (*fn)(void*) noexcept;
  void* self;
  void operator()() const noexcept { fn(self); }
};
using CancelRegistration = std::stop_callback<CancelHook>;

// Requests stop on another source: links a child token to its parent.
struct ForwardStop {
  std::stop_source target;
  void operator()() noexcept { target.request_stop(); }
};

}  // namespace detail
}  // namespace platform::async
