// platform/async/blocking_pool.h — a capped pool of named threads for work
// that blocks (files, SQLite, compression).
//
//   pa::BlockingPool pool({.thread_name = "store-blocking", .max_threads = 8, .max_queued = 256});
//   pa::JoinHandle<std::string> h = pa::spawn_blocking(pool, [&] { return read_all(path); });
//   auto text = co_await std::move(h);    // JoinError Rejected when the queue was full
//
// Threads start on demand up to max_threads and end after keep_alive idle.
// spawn_blocking and try_post refuse new work when max_queued jobs already
// wait. post() (Executor) always queues: it carries wake-ups of tasks that
// live on the pool, which must never be lost.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/async/error.h"
#include "platform/async/executor.h"
#include "platform/async/spawn.h"

namespace platform::async {

struct BlockingPoolOptions {
  std::string thread_name = "blocking";
  std::size_t max_threads = 8;     // at least 1
  std::size_t max_queued = 1024;   // jobs waiting for a thread, at most
  std::size_t stack_size = 0;      // bytes; 0: the system default
  Duration keep_alive = std::chrono::seconds(10);
};

class BlockingPool final : public Executor {
 public:
  explicit BlockingPool(BlockingPoolOptions options);
  // shutdown(), then destroys unfinished tasks spawned on the pool.
  ~BlockingPool() override;

  void post(Job job) override;

  // Queues `job` unless max_queued jobs wait (Full), the pool shut down
  // (Closed), or no thread runs and none can be started (ThreadStart).
  // `job` is moved from only when it was accepted.
  [[nodiscard]] std::expected<void, AsyncError> try_post(Job&& job);

  // Waits for the running jobs, drops the queued ones, ends the threads.
  // Later jobs are refused. Idempotent. Never call it from a pool thread.
  void shutdown();

  std::size_t thread_count() const;  // threads alive now
  std::size_t queued() const;        // jobs waiting for a thread
  const BlockingPoolOptions& options() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Runs `f` on a pool thread. The handle reports f's value, Panicked if it
// threw, Cancelled if the pool shut down (or abort() came) before it started,
// Rejected if the pool refused it.
template <class F>
JoinHandle<std::invoke_result_t<std::decay_t<F>&>> spawn_blocking(BlockingPool& pool, F&& f) {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  auto state = std::make_shared<detail::JoinState<R>>();
  Job job([done = detail::JoinCompletion<R>(state), fn = std::forward<F>(f)]() mutable {
    if (done.state().abort_requested.load(std::memory_order_acquire)) return;  // completes Cancelled
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        done.finish({});
      } else {
        done.finish(fn());
      }
    } catch (...) {
      done.finish_panic(std::current_exception());
    }
  });
  auto accepted = pool.try_post(std::move(job));
  // Record the refusal before `job` (and the completion inside it) is dropped.
  if (!accepted) state->complete_error(JoinErrorKind::Rejected, std::string(display(accepted.error())));
  return JoinHandle<R>(std::move(state));
}

}  // namespace platform::async
