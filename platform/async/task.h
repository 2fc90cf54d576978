// platform/async/task.h — Task<T>, the one asynchronous operation type.
//
// A Task is lazy: calling a coroutine that returns Task<T> allocates its
// frame and runs nothing until the task is awaited or spawned. Awaiting runs
// it inline in the awaiting task (symmetric transfer: long chains of tasks
// that finish without suspending do not grow the stack). An exception thrown
// inside propagates to the awaiter. Tasks are move-only and are awaited once.
//
// Usage:
//
//   #include "platform/async/task.h"
//   #include "platform/async/runtime.h"     // Runtime, CurrentThreadRuntime, block_on
//   #include "platform/async/spawn.h"       // spawn, JoinHandle
//   #include "platform/async/channel.h"     // channel, unbounded_channel
//   #include "platform/async/oneshot.h"
//   #include "platform/async/time.h"        // sleep_for, interval, timeout
//   namespace pa = platform::async;
//
//   // A job queue served by a plain thread, answered through one-shot replies.
//   struct Job { int x; pa::oneshot::Sender<int> reply; };
//
//   pa::Task<std::expected<int, pa::AsyncError>> ask(pa::Sender<Job>& queue, int x) {
//     auto [reply_tx, reply_rx] = pa::oneshot::channel<int>();
//     Job job{x, std::move(reply_tx)};                 // named, not inside co_await: see below
//     auto sent = co_await queue.send(std::move(job));  // waits while full
//     if (!sent) co_return std::unexpected(sent.error().reason);      // queue closed: job came back
//     co_return co_await reply_rx.recv();                              // Closed if the job was dropped
//   }
//
//   auto rt = pa::Runtime::create({.thread_name = "tovrel-session-io", .worker_threads = 2,
//                                  .thread_stack_size = 1 << 20, .max_blocking_threads = 8});
//   if (!rt) fail(rt.error().display());
//   auto [tx, rx] = pa::channel<Job>(64);
//   std::thread writer([rx = std::move(rx)]() mutable {
//     while (auto job = rx.recv_blocking()) job->reply.send(job->x * 2);   // until every sender is gone
//   });
//   pa::JoinHandle<std::expected<int, pa::AsyncError>> h = pa::spawn(**rt, ask(tx, 21));
//   auto r = h.join_blocking();                   // std::expected<std::expected<int, AsyncError>, JoinError>
//   int v = pa::block_on(ask(tx, 4)).value();      // or drive it on this thread: 8
//
//   // Time and cancellation (inside a task):
//   auto t = co_await pa::timeout(std::chrono::seconds(5), ask(tx, 1));   // AsyncError::TimedOut
//   auto s = co_await pa::sleep_for(std::chrono::milliseconds(10));        // AsyncError::Cancelled if aborted
//   h.abort();       // cancels the task: its sleeps, channel waits and timeouts end with Cancelled
//
// Inside a coroutine, PLATFORM_CO_TRY / PLATFORM_CO_TRY_VOID are PLATFORM_TRY's forms
// with co_return.
//
// GCC 12 BUG — never build an aggregate temporary inside a co_await
// expression. `co_await tx.send(Job{x, std::move(reply)})` or
// `co_await load(Request{id})`, where Job/Request are structs without
// constructors, destroy the temporary twice (a dropped reply sender, a double
// free). Name it first: `Job job{...}; co_await tx.send(std::move(job));`.
// Capturing lambdas passed inside the co_await expression are hit too (heap
// corruption was seen), and so can be any by-value argument built there:
// create the task in its own statement, then await it. `co_return Job{...}`
// is fine. The test CoAwaitAggregateTemporary in task_test.cpp shows the safe
// forms.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/detail/context.h"
#include "platform/async/error.h"

// GCC 12 turns the resume of a symmetric transfer into a tail call only when
// optimising (-O2): at -O0/-O1 and under Address/ThreadSanitizer every transfer
// nests a call, and a loop of a million awaits that finish at once overflows
// the stack. There the awaiter resumes the child itself and, when the child
// finished without suspending, continues inline: loops stay flat (deep
// recursion of tasks still grows the stack in those builds).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
#define PLATFORM_ASYNC_INLINE_COMPLETION 1
#else
#define PLATFORM_ASYNC_INLINE_COMPLETION 0
#endif

namespace platform::async {

template <class T = void>
class Task;

namespace detail {

[[noreturn]] void fail_empty_task();

class TaskPromiseBase {
 public:
  std::suspend_always initial_suspend() const noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) const noexcept {
      TaskPromiseBase& p = h.promise();
      std::coroutine_handle<> next = p.continuation_;
#if PLATFORM_ASYNC_INLINE_COMPLETION
      // The awaiter's await_suspend is still running (we finished without
      // suspending): it continues the parent inline.
      if (p.handoff_.exchange(kDone, std::memory_order_acq_rel) != kParentSuspended) {
        return std::noop_coroutine();
      }
#endif
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() const noexcept { return {}; }

  void unhandled_exception() noexcept { exception_ = std::current_exception(); }

  const TaskContext* task_context() const noexcept { return context_; }

  std::coroutine_handle<> continuation_;
  const TaskContext* context_ = nullptr;
  std::exception_ptr exception_;
#if PLATFORM_ASYNC_INLINE_COMPLETION
  static constexpr std::uint8_t kRunning = 0;
  static constexpr std::uint8_t kParentSuspended = 1;
  static constexpr std::uint8_t kDone = 2;
  std::atomic<std::uint8_t> handoff_{kRunning};
#endif
};

template <class T>
class TaskPromise : public TaskPromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  void return_value(T&& v) { value_.emplace(std::move(v)); }
  void return_value(const T& v) { value_.emplace(v); }

  T take() {
    if (exception_) std::rethrow_exception(exception_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
 public:
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() {
    if (exception_) std::rethrow_exception(exception_);
  }
};

template <class T>
void set_context(Task<T>& task, const TaskContext* ctx);

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  static_assert(!std::is_reference_v<T>, "Task<T&> is not supported; return a pointer");

 public:
  using promise_type = detail::TaskPromise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::coroutine_handle<promise_type> h) noexcept : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() {
    if (h_) h_.destroy();
  }

  // False for a default-constructed or moved-from task.
  bool valid() const noexcept { return static_cast<bool>(h_); }

  struct Awaiter {
    std::coroutine_handle<promise_type> h;
    bool await_ready() const noexcept { return false; }
#if PLATFORM_ASYNC_INLINE_COMPLETION
    template <class P>
    bool await_suspend(std::coroutine_handle<P> parent) noexcept {
      promise_type& p = h.promise();
      p.continuation_ = parent;
      if (p.context_ == nullptr) p.context_ = detail::context_of(parent);
      h.resume();
      // Done already: do not suspend. Otherwise the child resumes us when done.
      return p.handoff_.exchange(promise_type::kParentSuspended, std::memory_order_acq_rel) != promise_type::kDone;
    }
#else
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      promise_type& p = h.promise();
      p.continuation_ = parent;
      if (p.context_ == nullptr) p.context_ = detail::context_of(parent);
      return h;  // symmetric transfer: a tail call, the stack does not grow
    }
#endif
    T await_resume() { return h.promise().take(); }
  };

  // co_await std::move(task): runs it and yields its value (or rethrows).
  Awaiter operator co_await() && {
    if (!h_) detail::fail_empty_task();
    return Awaiter{h_};
  }

 private:
  friend void detail::set_context<T>(Task<T>& task, const TaskContext* ctx);
  std::coroutine_handle<promise_type> h_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// Runs `task` under `ctx` instead of its awaiter's context (timeout,
// with_cancellation).
template <class T>
void set_context(Task<T>& task, const TaskContext* ctx) {
  if (!task.h_) fail_empty_task();
  task.h_.promise().context_ = ctx;
}

// An awaitable that suspends nothing and computes a value from the task's
// context.
template <class F>
class ContextQuery {
 public:
  explicit ContextQuery(F f) : f_(std::move(f)) {}
  bool await_ready() const noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    ctx_ = context_of(h);
    return false;
  }
  decltype(auto) await_resume() { return f_(*ctx_); }

 private:
  F f_;
  const TaskContext* ctx_ = nullptr;
};

class YieldAwaiter {
 public:
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    const TaskContext* ctx = context_of(h);
    ctx->executor->post([h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace detail

// Queries of the running task (co_await them).
namespace this_task {

// The context the task runs under.
inline auto context() {
  return detail::ContextQuery([](const TaskContext& c) -> const TaskContext& { return c; });
}
// The task's cancellation as a std::stop_token.
inline auto stop_token() {
  return detail::ContextQuery([](const TaskContext& c) { return c.token; });
}
// True once the task was asked to stop.
inline auto is_cancelled() {
  return detail::ContextQuery([](const TaskContext& c) { return c.token.stop_requested(); });
}
// The executor's clock (virtual under ManualExecutor).
inline auto now() {
  return detail::ContextQuery([](const TaskContext& c) { return c.executor->now(); });
}
// The executor the task resumes on (nullptr once it shut down).
inline auto executor() {
  return detail::ContextQuery([](const TaskContext& c) { return c.executor->target(); });
}
// Lets other jobs of the executor run, then continues.
inline detail::YieldAwaiter yield_now() { return {}; }

}  // namespace this_task

}  // namespace platform::async

// PLATFORM_CO_TRY(decl, expr) / PLATFORM_CO_TRY_VOID(expr): as PLATFORM_TRY in
// platform/base/result.h, for coroutines (co_return on error).
#define PLATFORM_CO_TRY_CONCAT_INNER(a, b) a##b
#define PLATFORM_CO_TRY_CONCAT(a, b) PLATFORM_CO_TRY_CONCAT_INNER(a, b)
#define PLATFORM_CO_TRY(decl, expr) PLATFORM_CO_TRY_IMPL(decl, expr, PLATFORM_CO_TRY_CONCAT(platform_co_try_, __LINE__))
#define PLATFORM_CO_TRY_IMPL(decl, expr, tmp)                              \
  auto tmp = (expr);                                                       \
  if (!tmp.has_value()) co_return std::unexpected(std::move(tmp).error()); \
  decl = std::move(tmp).value()
#define PLATFORM_CO_TRY_VOID(expr) PLATFORM_CO_TRY_VOID_IMPL(expr, PLATFORM_CO_TRY_CONCAT(platform_co_try_, __LINE__))
#define PLATFORM_CO_TRY_VOID_IMPL(expr, tmp)                                 \
  do {                                                                       \
    auto tmp = (expr);                                                       \
    if (!tmp.has_value()) co_return std::unexpected(std::move(tmp).error()); \
  } while (0)
