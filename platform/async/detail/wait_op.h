// platform/async/detail/wait_op.h — the one way a task waits on a shared
// structure (a channel, a one-shot reply, a watch).
//
// The derived awaitable supplies, all called with the structure's lock held:
//   SpinLock& wait_lock();      the structure's lock
//   bool try_now_locked();      complete at once (true), or publish the wait
//                               where a completer will find it (false)
//   bool cancel_locked();       unpublish if still published (true: the wait
//                               ends as Cancelled; false: a completer has it)
//   void unpublish_locked();    the awaitable dies while published
// and calls suspend() from await_suspend, end_wait() first in await_resume,
// and leave() first in its destructor. A completer writes the outcome and
// calls Waiter::wake() under the same lock.
#pragma once

#include <coroutine>
#include <mutex>
#include <optional>

#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"

namespace platform::async::detail {

template <class Derived>
class WaitOp {
 public:
  bool await_ready() const noexcept { return false; }

  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    const TaskContext* ctx = context_of(h);
    if (ctx->token.stop_requested()) {  // a cancelled task takes nothing
      cancelled_ = true;
      return false;
    }
    waiter_.prepare(h, ctx);
    {
      std::lock_guard lock(self().wait_lock());
      if (self().try_now_locked()) return false;
      published_ = true;
    }
    // Registered after publishing: a cancellation that fires inside emplace
    // finds the wait and ends it; the resume then happens below, inline.
    if (ctx->token.stop_possible()) cancel_.emplace(ctx->token, CancelHook{&WaitOp::on_cancel, this});
    return waiter_.finish_suspend();
  }

 protected:
  WaitOp() = default;
  WaitOp(const WaitOp&) = delete;
  WaitOp& operator=(const WaitOp&) = delete;
  ~WaitOp() = default;

  Waiter* waiter() noexcept { return &waiter_; }
  bool cancelled() const noexcept { return cancelled_; }

  void end_wait() { cancel_.reset(); }

  void leave() {
    cancel_.reset();  // waits for a cancellation running on another thread
    if (published_) {
      std::lock_guard lock(self().wait_lock());
      self().unpublish_locked();
    }
  }

 private:
  Derived& self() noexcept { return static_cast<Derived&>(*this); }

  static void on_cancel(void* p) noexcept {
    auto* w = static_cast<WaitOp*>(p);
    std::lock_guard lock(w->self().wait_lock());
    if (!w->self().cancel_locked()) return;
    w->cancelled_ = true;
    w->waiter_.wake();
  }

  Waiter waiter_;
  bool cancelled_ = false;
  bool published_ = false;
  std::optional<CancelRegistration> cancel_;
};

}  // namespace platform::async::detail
