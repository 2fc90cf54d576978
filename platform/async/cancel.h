// platform/async/cancel.h — cooperative cancellation.
//
// Every task runs under a cancellation token (TaskContext::token). When it is
// cancelled, the task's waits end promptly with AsyncError::Cancelled: sleeps,
// channel sends and receives, one-shot and watch waits, token waits; timeout()
// passes it on to its inner task. Code that never waits is not interrupted:
// check co_await this_task::is_cancelled() in long loops.
//
//   pa::CancellationSource source;
//   auto h = pa::spawn(rt, pa::with_cancellation(source.token(), watch_folder(path)));
//   ...
//   source.cancel();     // the task's current wait returns Cancelled; it unwinds by itself
//
// A JoinHandle's abort() cancels its task the same way.
#pragma once

#include <coroutine>
#include <expected>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"
#include "platform/async/error.h"
#include "platform/async/task.h"

namespace platform::async {

class CancellationToken;

namespace detail {

// co_await token.cancelled(): completes when the token is cancelled (or at
// once if it is). It is itself cancellable by the awaiting task's token: then
// it ends with Cancelled too, so either way the result means "stop".
class CancelledAwaitable {
 public:
  explicit CancelledAwaitable(std::stop_token token) : token_(std::move(token)) {}
  CancelledAwaitable(CancelledAwaitable&&) = delete;
  ~CancelledAwaitable() {
    own_.reset();
    task_.reset();
  }

  bool await_ready() const noexcept { return token_.stop_requested(); }

  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    const TaskContext* ctx = context_of(h);
    waiter_.prepare(h, ctx);
    if (!token_.stop_possible() && !ctx->token.stop_possible()) {
      // Neither can ever fire: suspend for good (the executor's shutdown
      // destroys the frame).
      return waiter_.finish_suspend();
    }
    own_.emplace(token_, CancelHook{&CancelledAwaitable::on_stop, this});
    if (ctx->token.stop_possible()) task_.emplace(ctx->token, CancelHook{&CancelledAwaitable::on_stop, this});
    return waiter_.finish_suspend();
  }

  [[nodiscard]] std::expected<void, AsyncError> await_resume() {
    own_.reset();
    task_.reset();
    return {};
  }

 private:
  static void on_stop(void* self) noexcept {
    auto* a = static_cast<CancelledAwaitable*>(self);
    std::lock_guard lock(a->mu_);
    if (a->fired_) return;
    a->fired_ = true;
    a->waiter_.wake();
  }

  std::stop_token token_;
  SpinLock mu_;
  bool fired_ = false;
  Waiter waiter_;
  std::optional<CancelRegistration> own_;
  std::optional<CancelRegistration> task_;
};

}  // namespace detail

// Observes cancellation. Default-constructed: never cancelled. Copyable.
class CancellationToken {
 public:
  CancellationToken() = default;
  explicit CancellationToken(std::stop_token token) : token_(std::move(token)) {}

  bool is_cancelled() const noexcept { return token_.stop_requested(); }
  bool can_be_cancelled() const noexcept { return token_.stop_possible(); }
  const std::stop_token& stop_token() const noexcept { return token_; }

  // co_await token.cancelled(): waits until the token (or the awaiting task)
  // is cancelled.
  detail::CancelledAwaitable cancelled() const { return detail::CancelledAwaitable(token_); }

 private:
  std::stop_token token_;
};

// Cancels. Copies share one state (cancelling one cancels all).
class CancellationSource {
 public:
  CancellationSource() = default;

  CancellationToken token() const { return CancellationToken(source_.get_token()); }
  // Wakes every wait under the token, on the calling thread. Idempotent;
  // returns true for the call that did it.
  bool cancel() noexcept { return source_.request_stop(); }
  bool is_cancelled() const noexcept { return source_.stop_requested(); }
  const std::stop_source& stop_source() const noexcept { return source_; }

 private:
  std::stop_source source_;
};

// A source cancelled whenever `parent` is (and also on its own). Keep it
// alive as long as the link should hold.
class ChildCancellationSource {
 public:
  explicit ChildCancellationSource(const CancellationToken& parent) {
    if (parent.can_be_cancelled()) link_.emplace(parent.stop_token(), detail::ForwardStop{source_.stop_source()});
  }
  ChildCancellationSource(const ChildCancellationSource&) = delete;
  ChildCancellationSource& operator=(const ChildCancellationSource&) = delete;

  CancellationToken token() const { return source_.token(); }
  bool cancel() noexcept { return source_.cancel(); }
  bool is_cancelled() const noexcept { return source_.is_cancelled(); }

 private:
  CancellationSource source_;
  std::optional<std::stop_callback<detail::ForwardStop>> link_;
};

namespace detail {

// A child context for an inner task: same executor, a token that fires when
// the parent's token or any added token fires, or when stop() is called.
class CancelScope {
 public:
  explicit CancelScope(const TaskContext& parent, std::stop_source source = {})
      : source_(std::move(source)), ctx_{parent.executor, source_.get_token()} {
    if (parent.token.stop_possible()) parent_.emplace(parent.token, ForwardStop{source_});
  }
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  void also(const std::stop_token& token) {
    if (token.stop_possible()) extra_.emplace(token, ForwardStop{source_});
  }
  const TaskContext* context() const noexcept { return &ctx_; }

 private:
  std::stop_source source_;
  TaskContext ctx_;
  std::optional<std::stop_callback<ForwardStop>> parent_;
  std::optional<std::stop_callback<ForwardStop>> extra_;
};

}  // namespace detail

// Runs `task` so that it is cancelled when `token` is, as well as when the
// awaiting task is.
template <class T>
Task<T> with_cancellation(CancellationToken token, Task<T> task) {
  const TaskContext& parent = co_await this_task::context();
  detail::CancelScope scope(parent);
  scope.also(token.stop_token());
  detail::set_context(task, scope.context());
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
  } else {
    co_return co_await std::move(task);
  }
}

namespace this_task {
// co_await this_task::cancellation_token(): the running task's token.
inline auto cancellation_token() {
  return detail::ContextQuery([](const TaskContext& c) { return CancellationToken(c.token); });
}
// co_await this_task::cancelled(): waits until the running task is cancelled.
inline detail::CancelledAwaitable cancelled() { return detail::CancelledAwaitable(std::stop_token{}); }
}  // namespace this_task

}  // namespace platform::async
