// platform/async/spawn.h — running a task on an executor: spawn + JoinHandle.
//
//   pa::JoinHandle<int> h = pa::spawn(rt, compute());   // starts on rt's threads
//   std::expected<int, pa::JoinError> r = co_await std::move(h);   // inside a task
//   r = h.join_blocking();                               // or from a plain thread
//   h.abort();                                           // cancel (cooperatively)
//
// Dropping a JoinHandle detaches the task: it runs on, its result is
// dropped. Call abort_on_drop() first to cancel it instead. A task that ends
// with an exception reports JoinErrorKind::Panicked; a task aborted before it
// finished, or destroyed because its executor shut down, reports Cancelled.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"
#include "platform/async/error.h"
#include "platform/async/executor.h"
#include "platform/async/task.h"

namespace platform::async {

namespace detail {

std::uint64_t next_task_id();
std::string exception_message(const std::exception_ptr& e);
[[noreturn]] void fail_joined_twice();

// The state shared by a running task and its JoinHandle.
template <class T>
struct JoinState {
  using Result = std::expected<T, JoinError>;

  SpinLock mu;
  std::atomic<std::uint32_t> finished{0};  // blocking joiners sleep on it
  std::optional<Result> result;
  bool taken = false;
  Waiter* joiner = nullptr;
  std::stop_source stop;
  std::atomic<bool> abort_requested{false};
  const std::uint64_t id = next_task_id();

  void complete(Result r) {
    std::lock_guard lock(mu);
    if (result) return;
    if (abort_requested.load(std::memory_order_acquire) && r.has_value()) {
      r = std::unexpected(JoinError{JoinErrorKind::Cancelled, id, {}, {}});
    }
    result.emplace(std::move(r));
    if (joiner != nullptr) std::exchange(joiner, nullptr)->wake();
    finished.store(1, std::memory_order_release);
    finished.notify_all();
  }
  void complete_error(JoinErrorKind kind, std::string message = {}, std::exception_ptr e = {}) {
    complete(std::unexpected(JoinError{kind, id, std::move(message), std::move(e)}));
  }
  [[nodiscard]] Result take_locked() {
    if (taken) fail_joined_twice();
    taken = true;
    return std::move(*result);
  }
};

// Completes the join state with Cancelled unless something completed it
// first: covers a task frame (or blocking job) destroyed without finishing.
template <class T>
class JoinCompletion {
 public:
  explicit JoinCompletion(std::shared_ptr<JoinState<T>> s) : state_(std::move(s)) {}
  JoinCompletion(JoinCompletion&&) noexcept = default;
  JoinCompletion& operator=(JoinCompletion&&) noexcept = default;
  ~JoinCompletion() {
    if (state_) state_->complete_error(JoinErrorKind::Cancelled);
  }
  JoinState<T>& state() { return *state_; }
  void finish(typename JoinState<T>::Result r) { std::exchange(state_, nullptr)->complete(std::move(r)); }
  void finish_panic(std::exception_ptr e) {
    std::exchange(state_, nullptr)->complete_error(JoinErrorKind::Panicked, exception_message(e), e);
  }

 private:
  std::shared_ptr<JoinState<T>> state_;
};

// The coroutine at the bottom of a spawned chain. It owns the chain's
// context, registers with the executor's link while alive, and frees itself
// when done.
class RootCoroutine {
 public:
  struct promise_type {
    TaskContext context_;
    RootNode node_;

    RootCoroutine get_return_object() noexcept {
      return RootCoroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
        h.promise().context_.executor->remove_root(&h.promise().node_);
        h.destroy();
      }
      void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }  // run_root catches everything
    const TaskContext* task_context() const noexcept { return &context_; }
  };

  RootCoroutine(RootCoroutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  RootCoroutine& operator=(RootCoroutine&&) = delete;
  ~RootCoroutine() {
    if (h_) h_.destroy();
  }

  // Hands the coroutine to `link`'s executor, which starts it. If the
  // executor already shut down the coroutine is destroyed here.
  void start(const std::shared_ptr<ExecutorLink>& link, std::stop_token token) {
    std::coroutine_handle<promise_type> h = std::exchange(h_, {});
    promise_type& p = h.promise();
    p.context_ = TaskContext{link, std::move(token)};
    p.node_.frame = h;
    if (!link->add_root(&p.node_)) {
      h.destroy();
      return;
    }
    link->post([h] { h.resume(); });
  }

 private:
  explicit RootCoroutine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

template <class T>
RootCoroutine run_root(Task<T> task, JoinCompletion<T> done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      done.finish({});
    } else {
      done.finish(co_await std::move(task));
    }
  } catch (...) {
    done.finish_panic(std::current_exception());
  }
}

}  // namespace detail

template <class T>
class [[nodiscard]] JoinHandle {
 public:
  using Result = std::expected<T, JoinError>;

  JoinHandle() = default;
  explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> s) : state_(std::move(s)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&& o) noexcept {
    if (this != &o) {
      drop();
      state_ = std::move(o.state_);
      abort_on_drop_ = o.abort_on_drop_;
    }
    return *this;
  }
  ~JoinHandle() { drop(); }

  bool valid() const noexcept { return state_ != nullptr; }
  std::uint64_t id() const { return state_->id; }

  bool is_finished() const { return state_->finished.load(std::memory_order_acquire) != 0; }

  // Cancels the task: its current and later waits end with Cancelled, and the
  // handle reports Cancelled unless the task had already finished.
  void abort() {
    state_->abort_requested.store(true, std::memory_order_release);
    state_->stop.request_stop();
  }

  // Dropping the handle then aborts the task instead of detaching it.
  void abort_on_drop(bool on = true) { abort_on_drop_ = on; }

  // Blocks the calling thread until the task finished. Never call it on a
  // thread whose executor the task needs (use co_await there). Once.
  [[nodiscard]] Result join_blocking() {
    state_->finished.wait(0, std::memory_order_acquire);
    std::lock_guard lock(state_->mu);
    return state_->take_locked();
  }

  class Awaiter {
   public:
    explicit Awaiter(detail::JoinState<T>* s) : s_(s) {}
    Awaiter(Awaiter&&) = delete;
    ~Awaiter() {
      std::lock_guard lock(s_->mu);
      if (s_->joiner == &waiter_) s_->joiner = nullptr;
    }
    bool await_ready() {
      std::lock_guard lock(s_->mu);
      return s_->result.has_value();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      waiter_.prepare(h, detail::context_of(h));
      {
        std::lock_guard lock(s_->mu);
        if (s_->result.has_value()) return false;
        s_->joiner = &waiter_;
      }
      return waiter_.finish_suspend();
    }
    [[nodiscard]] Result await_resume() {
      std::lock_guard lock(s_->mu);
      return s_->take_locked();
    }

   private:
    detail::JoinState<T>* s_;
    detail::Waiter waiter_;
  };

  // co_await handle (or std::move(handle)): the task's result. Not
  // cancellable: the awaiting task waits for the joined one. Once.
  Awaiter operator co_await() & { return Awaiter(state_.get()); }
  Awaiter operator co_await() && { return Awaiter(state_.get()); }

 private:
  void drop() {
    if (state_ && abort_on_drop_) abort();
    state_.reset();
  }

  std::shared_ptr<detail::JoinState<T>> state_;
  bool abort_on_drop_ = false;
};

// Starts `task` on `executor`. The task (and everything it awaits) resumes
// only there. If the executor already shut down, the handle reports Cancelled.
template <class T>
JoinHandle<T> spawn(Executor& executor, Task<T> task) {
  auto state = std::make_shared<detail::JoinState<T>>();
  std::stop_token token = state->stop.get_token();
  detail::run_root(std::move(task), detail::JoinCompletion<T>(state)).start(executor.link(), std::move(token));
  return JoinHandle<T>(std::move(state));
}

}  // namespace platform::async
