#include "platform/async/runtime.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/asio_support.h"
#include "platform/base/error.h"
#include "platform/base/thread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

namespace platform::async {

namespace asio = boost::asio;

struct Runtime::Impl {
  explicit Impl(RuntimeOptions o)
      : options(std::move(o)),
        // Not the worker count as a hint: with a hint of 1, Asio keeps jobs
        // posted from inside a job in that thread's private queue, where a
        // thread standing in for a blocked worker would never see them.
        io(),
        work(asio::make_work_guard(io)),
        jobs(io, options.worker_threads),
        pool(BlockingPoolOptions{.thread_name = options.thread_name,
                                 .max_threads = options.max_blocking_threads,
                                 .max_queued = options.max_blocking_queue,
                                 .stack_size = options.thread_stack_size,
                                 .keep_alive = options.blocking_keep_alive}) {}

  RuntimeOptions options;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  detail::IoJobQueue jobs;
  BlockingPool pool;
  std::vector<base::Thread> workers;
  std::atomic<bool> stopped{false};
  Runtime* self = nullptr;
};

namespace {

// The runtime whose share of the io_context the calling thread runs.
thread_local Runtime::Impl* tls_worker = nullptr;
// How deeply the calling thread drives CurrentThreadRuntimes.
thread_local int tls_current_thread_depth = 0;

// Runs the io_context until stopped; a job that throws is a broken invariant.
void run_io(asio::io_context& io) {
  try {
    io.run();
  } catch (const std::exception& e) {
    base::fatal(std::string("platform::async: a job escaped with an exception: ") + e.what());
  } catch (...) {
    base::fatal("platform::async: a job escaped with an exception");
  }
}

struct Handoff {
  Runtime::Impl* rt;
  std::atomic<bool> done{false};
};

}  // namespace

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->self = this; }

std::expected<std::unique_ptr<Runtime>, RuntimeError> Runtime::create(RuntimeOptions options) {
  if (options.worker_threads == 0) {
    return std::unexpected(RuntimeError{"invalid runtime options: worker_threads must be at least 1"});
  }
  if (options.max_blocking_threads == 0) {
    return std::unexpected(RuntimeError{"invalid runtime options: max_blocking_threads must be at least 1"});
  }
  std::unique_ptr<Runtime> rt(new Runtime(std::move(options)));
  Impl* impl = rt->impl_.get();
  for (std::size_t i = 0; i < impl->options.worker_threads; ++i) {
    auto t = base::Thread::spawn({.name = impl->options.thread_name, .stack_size = impl->options.thread_stack_size},
                                 [impl] {
                                   ExecutorScope scope(*impl->self);
                                   tls_worker = impl;
                                   run_io(impl->io);
                                   tls_worker = nullptr;
                                 });
    if (!t) return std::unexpected(RuntimeError{t.error().display()});  // ~Runtime stops the others
    impl->workers.push_back(std::move(*t));
  }
  return rt;
}

Runtime::~Runtime() { shutdown(); }

void Runtime::post(Job job) { impl_->jobs.post(std::move(job)); }

TimerHandle Runtime::arm_timer(TimePoint deadline, Job fire) {
  return detail::arm_asio_timer(impl_->io, *this, deadline, std::move(fire));
}

BlockingPool& Runtime::blocking_pool() { return impl_->pool; }

const RuntimeOptions& Runtime::options() const { return impl_->options; }

void Runtime::shutdown() {
  if (impl_->stopped.exchange(true)) return;
  if (tls_worker == impl_.get()) base::fatal("platform::async: a runtime was shut down from its own thread");
  impl_->work.reset();
  impl_->io.stop();
  for (base::Thread& t : impl_->workers) t.join();
  impl_->workers.clear();
  impl_->pool.shutdown();
  shut_down();
}

bool Runtime::is_worker_thread() const { return tls_worker == impl_.get(); }

Runtime* Runtime::current() { return tls_worker != nullptr ? tls_worker->self : nullptr; }

asio::io_context& Runtime::io_context() { return impl_->io; }

// --- CurrentThreadRuntime ---------------------------------------------------

struct CurrentThreadRuntime::Impl {
  asio::io_context io{1};
  detail::IoJobQueue jobs{io, 1};
};

CurrentThreadRuntime::CurrentThreadRuntime() : impl_(std::make_unique<Impl>()) {}

CurrentThreadRuntime::~CurrentThreadRuntime() { shut_down(); }

void CurrentThreadRuntime::post(Job job) { impl_->jobs.post(std::move(job)); }

TimerHandle CurrentThreadRuntime::arm_timer(TimePoint deadline, Job fire) {
  return detail::arm_asio_timer(impl_->io, *this, deadline, std::move(fire));
}

void CurrentThreadRuntime::run_until(std::move_only_function<bool()> done) {
  ExecutorScope scope(*this);
  ++tls_current_thread_depth;
  if (impl_->io.stopped()) impl_->io.restart();
  auto work = asio::make_work_guard(impl_->io);
  try {
    while (!done()) impl_->io.run_one();
  } catch (...) {
    base::fatal("platform::async: a job escaped with an exception");
  }
  --tls_current_thread_depth;
}

std::size_t CurrentThreadRuntime::run_until_idle() {
  ExecutorScope scope(*this);
  ++tls_current_thread_depth;
  if (impl_->io.stopped()) impl_->io.restart();
  std::size_t n = impl_->io.poll();
  --tls_current_thread_depth;
  return n;
}

void CurrentThreadRuntime::rethrow(const JoinError& e) {
  if (e.exception) std::rethrow_exception(e.exception);
  base::fatal("platform::async: block_on: " + e.display());
}

asio::io_context& CurrentThreadRuntime::io_context() { return impl_->io; }

bool in_current_thread_runtime() { return tls_current_thread_depth > 0; }

// --- block in place -----------------------------------------------------------

detail::BlockInPlace::BlockInPlace() {
  Runtime::Impl* rt = tls_worker;
  if (rt == nullptr || rt->stopped.load()) return;
  auto h = std::make_shared<Handoff>();
  h->rt = rt;
  tls_worker = nullptr;  // a nested block_on on this thread hands off nothing more
  detail::IoJobQueue::release_current_drain(rt->jobs);
  rt->pool.post([h] {
    Runtime::Impl* rt = h->rt;
    ExecutorScope scope(*rt->self);
    Runtime::Impl* previous = tls_worker;
    tls_worker = rt;
    while (!h->done.load(std::memory_order_acquire) && !rt->io.stopped()) {
      rt->io.run_one_for(std::chrono::milliseconds(20));
    }
    tls_worker = previous;
  });
  handoff_ = h;
}

detail::BlockInPlace::~BlockInPlace() {
  if (!handoff_) return;
  auto* h = static_cast<Handoff*>(handoff_.get());
  h->done.store(true, std::memory_order_release);
  tls_worker = h->rt;
}

// --- the process-wide timer thread behind Executor::arm_timer -----------------

namespace {

std::mutex timer_thread_name_mu;
std::string timer_thread_name = "async-timer";

}  // namespace

void set_timer_thread_name(std::string_view name) {
  std::lock_guard lock(timer_thread_name_mu);
  timer_thread_name = std::string(name);
}

namespace detail {

TimerHandle default_arm_timer(TimePoint deadline, Job fire) {
  static std::unique_ptr<Runtime> timers = [] {
    std::string name;
    {
      std::lock_guard lock(timer_thread_name_mu);
      name = timer_thread_name;
    }
    auto rt = Runtime::create({.thread_name = std::move(name), .worker_threads = 1, .max_blocking_threads = 1});
    if (!rt) base::fatal("platform::async: start the timer thread: " + rt.error().display());
    return std::move(*rt);
  }();
  return timers->arm_timer(deadline, std::move(fire));
}

}  // namespace detail

}  // namespace platform::async
