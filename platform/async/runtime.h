// platform/async/runtime.h — the runtimes that drive tasks, and block_on.
//
//   auto rt = pa::Runtime::create({.thread_name = "tovrel-session-io", .worker_threads = 2,
//                                  .thread_stack_size = 1 << 20, .max_blocking_threads = 8});
//   if (!rt) return fatal_with("initialize shared session runtime", rt.error().display());
//   auto h = pa::spawn(**rt, serve());                          // on the worker threads
//   auto j = (*rt)->spawn_blocking([] { return read_file(); });  // on the blocking pool
//
//   int v = pa::block_on(compute());   // drive a task on the calling thread
//
//   pa::CurrentThreadRuntime local;    // a runtime with no threads of its own
//   int w = local.block_on(compute()); // runs it and what is spawned on `local`
//
// Runtime: an io_context run by N named worker threads (every thread of the
// runtime, blocking-pool ones included, carries the runtime's thread name),
// with timers (and, for later modules, sockets) on the same io_context. Tasks
// may move between the workers. Never block a worker: use spawn_blocking, or
// block_on, which hands the blocked worker's duties to a blocking-pool thread
// while it waits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/async/blocking_pool.h"
#include "platform/async/executor.h"
#include "platform/async/spawn.h"
#include "platform/async/task.h"

namespace boost::asio {
class io_context;
}

namespace platform::async {

struct RuntimeOptions {
  std::string thread_name = "async";            // full name; the kernel gets 15 bytes
  std::size_t worker_threads = 2;               // at least 1
  std::size_t thread_stack_size = 0;            // bytes, every thread; 0: the system default
  std::size_t max_blocking_threads = 8;         // blocking-pool threads at most
  std::size_t max_blocking_queue = 1024;        // queued blocking jobs at most
  Duration blocking_keep_alive = std::chrono::seconds(10);  // idle pool threads end after
};

struct RuntimeError {
  std::string message;  // e.g. "failed to spawn thread tovrel-session-io: Resource temporarily unavailable"
  std::string display() const { return message; }
};

class Runtime final : public Executor {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<Runtime>, RuntimeError> create(RuntimeOptions options);
  // Shuts down (see shutdown()). Never destroy a runtime from its own threads.
  ~Runtime() override;

  void post(Job job) override;
  TimerHandle arm_timer(TimePoint deadline, Job fire) override;

  template <class T>
  JoinHandle<T> spawn(Task<T> task) {
    return async::spawn(*this, std::move(task));
  }
  template <class F>
  auto spawn_blocking(F&& f) {
    return async::spawn_blocking(blocking_pool(), std::forward<F>(f));
  }

  BlockingPool& blocking_pool();
  const RuntimeOptions& options() const;

  // Stops the workers, lets running blocking jobs finish, drops queued ones,
  // and destroys every unfinished task (their JoinHandles report Cancelled).
  // Idempotent.
  void shutdown();

  // True on this runtime's worker threads (and on a thread standing in for a
  // blocked one).
  bool is_worker_thread() const;
  // The runtime whose worker the calling thread is, or nullptr.
  static Runtime* current();

  // For the modules that add sockets: the io_context the workers run.
  boost::asio::io_context& io_context();

  struct Impl;

 private:
  explicit Runtime(RuntimeOptions options);
  std::unique_ptr<Impl> impl_;
};

// A runtime without threads: its jobs run on whichever thread drives it.
class CurrentThreadRuntime final : public Executor {
 public:
  CurrentThreadRuntime();
  ~CurrentThreadRuntime() override;  // destroys unfinished tasks

  void post(Job job) override;
  TimerHandle arm_timer(TimePoint deadline, Job fire) override;

  // Runs `task` here on the calling thread, together with everything posted
  // to this runtime, until the task finished; returns its value or rethrows.
  template <class T>
  T block_on(Task<T> task) {
    JoinHandle<T> h = async::spawn(*this, std::move(task));
    run_until([&] { return h.is_finished(); });
    return unwrap(h.join_blocking());
  }

  // Runs the jobs that are ready without waiting; returns how many ran.
  std::size_t run_until_idle();

  boost::asio::io_context& io_context();

 private:
  template <class T>
  static T unwrap(std::expected<T, JoinError> r) {
    if (!r) rethrow(r.error());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
  }
  [[noreturn]] static void rethrow(const JoinError& e);
  void run_until(std::move_only_function<bool()> done);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True while the calling thread drives a CurrentThreadRuntime (which includes
// running inside block_on). Blocking there would stall that runtime's tasks;
// APIs that must refuse to block use this.
bool in_current_thread_runtime();

namespace detail {
// Inside block_on on a Runtime worker: another thread runs the worker's
// share of the io_context until the guard ends. No-op elsewhere.
class BlockInPlace {
 public:
  BlockInPlace();
  ~BlockInPlace();
  BlockInPlace(const BlockInPlace&) = delete;
  BlockInPlace& operator=(const BlockInPlace&) = delete;

 private:
  std::shared_ptr<void> handoff_;
};
}  // namespace detail

// Runs `task` to completion on the calling thread and returns its value
// (rethrowing its exception). What the task awaits resumes on this thread;
// tasks it spawns on a Runtime run there. On a Runtime worker thread the
// worker's other duties move to a blocking-pool thread while this waits.
template <class T>
T block_on(Task<T> task) {
  detail::BlockInPlace hand_off;
  CurrentThreadRuntime local;
  return local.block_on(std::move(task));
}

}  // namespace platform::async
