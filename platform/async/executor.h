// platform/async/executor.h — where tasks run.
//
// An Executor runs posted jobs (move-only callables). Implementations:
//   Runtime               N named worker threads on an io_context   (runtime.h)
//   CurrentThreadRuntime  the calling thread, while it drives it    (runtime.h)
//   BlockingPool          capped pool of named threads for blocking work (blocking_pool.h)
//   MainThreadExecutor    the UI thread's loop (platform/ui implements it);
//   ManualExecutor        a hand-driven loop with a virtual clock, for tests (manual_executor_testing.h)
//
// A task spawned on an executor always resumes there: every wake-up (a value
// on a channel, a timer, a reply from another thread) is posted back to it.
//
// Writing an executor (the UI layer does this once):
//
//   class QtMainExecutor final : public platform::async::MainThreadExecutor {
//    public:
//     ~QtMainExecutor() override { shut_down(); }     // first thing, always
//     void post(Job job) override { /* queue to the event loop; run it inside
//                                      ExecutorScope scope(*this); */ }
//     bool is_main_thread() const override { ... }
//   };
//
// Timers: the default arm_timer() uses a process-wide timer thread and calls
// `fire` there; executors with their own clock (Runtime, ManualExecutor)
// override it. The application names that thread (set_timer_thread_name)
// before the first timer is armed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace platform::async {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

// A unit of work: run at most once, may own move-only state.
using Job = std::move_only_function<void()>;

namespace detail {
class ExecutorLink;
struct TimerState;
}  // namespace detail

// Cancels a timer armed with Executor::arm_timer. Dropping the handle does
// not cancel the timer.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}

  // True when this call stopped the timer: `fire` will not run. False when it
  // already ran (or is running), was cancelled before, or the handle is empty.
  bool cancel();
  bool armed() const { return state_ != nullptr; }

 private:
  std::shared_ptr<detail::TimerState> state_;
};

class Executor {
 public:
  Executor();
  virtual ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues `job` to run on this executor. Thread-safe, never fails. After the
  // executor shut down, jobs are dropped without running.
  virtual void post(Job job) = 0;

  // The executor's clock. Only ManualExecutor's differs from Clock::now().
  virtual TimePoint now() const { return Clock::now(); }

  // Calls `fire` once, at or after `deadline` on this executor's clock,
  // unless cancelled first. `fire` runs on a timer thread (or during
  // ManualExecutor::advance): keep it short and thread-safe, e.g. wake a task.
  virtual TimerHandle arm_timer(TimePoint deadline, Job fire);

  // The executor's identity as tasks hold it; outlives the executor.
  const std::shared_ptr<detail::ExecutorLink>& link() const { return link_; }

 protected:
  // Every executor calls this first thing in its destructor (a stopping one
  // may call it earlier), when none of its threads runs jobs any more: later
  // posts are dropped, and every task spawned here that never finished is
  // destroyed (its JoinHandle reports Cancelled). Idempotent.
  void shut_down();

 private:
  std::shared_ptr<detail::ExecutorLink> link_;
};

// The UI thread's executor. platform/ui implements it on the toolkit's event
// loop; tests use ManualExecutor.
class MainThreadExecutor : public Executor {
 public:
  // True on the thread that runs this executor's jobs.
  virtual bool is_main_thread() const = 0;
};

// The executor whose job the calling thread is running (nullptr on a thread
// that runs none).
Executor* current_executor();

// Names the process-wide timer thread behind the default arm_timer() (full
// name; the kernel gets 15 bytes). Takes effect only before the first such
// timer is armed; the default is "async-timer".
void set_timer_thread_name(std::string_view name);

// Marks the calling thread as running `executor`'s jobs for its lifetime;
// executors wrap each job (or the whole worker loop) in one. Nests.
class ExecutorScope {
 public:
  explicit ExecutorScope(Executor& executor);
  ~ExecutorScope();
  ExecutorScope(const ExecutorScope&) = delete;
  ExecutorScope& operator=(const ExecutorScope&) = delete;

 private:
  Executor* previous_;
};

}  // namespace platform::async
