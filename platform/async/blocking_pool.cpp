#include "platform/async/blocking_pool.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/thread.h"

namespace platform::async {

struct BlockingPool::Impl {
  BlockingPoolOptions options;
  BlockingPool* self = nullptr;

  mutable std::mutex mu;
  std::condition_variable work_cv;  // idle threads wait here
  std::condition_variable exit_cv;  // shutdown waits for the last thread
  std::deque<Job> jobs;
  std::size_t idle = 0;
  std::size_t starting = 0;  // started, not yet looking for work
  bool stopping = false;
  std::uint64_t next_thread = 0;
  std::map<std::uint64_t, base::Thread> threads;  // alive
  std::vector<base::Thread> exited;               // ended, to be joined

  // Under mu. Starts one more thread; false when the system refused.
  bool start_thread_locked();
  void worker(std::uint64_t id);
  // Queues `job` (moved from on success) and makes sure a thread will take it.
  [[nodiscard]] std::expected<void, AsyncError> submit(Job& job, bool enforce_cap);
  std::vector<base::Thread> take_exited_locked() { return std::exchange(exited, {}); }
};

namespace {
thread_local BlockingPool::Impl* tls_pool = nullptr;

void join_all(std::vector<base::Thread> threads) {
  for (base::Thread& t : threads) t.join();
}
}  // namespace

bool BlockingPool::Impl::start_thread_locked() {
  std::uint64_t id = next_thread++;
  auto t = base::Thread::spawn({.name = options.thread_name, .stack_size = options.stack_size},
                               [this, id] { worker(id); });
  if (!t) return false;
  threads.emplace(id, std::move(*t));
  ++starting;
  return true;
}

void BlockingPool::Impl::worker(std::uint64_t id) {
  ExecutorScope scope(*self);
  tls_pool = this;
  std::unique_lock lock(mu);  // also waits until start_thread_locked recorded us
  --starting;
  for (;;) {
    if (!jobs.empty()) {
      Job job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        base::fatal(std::string("platform::async: a blocking job escaped with an exception: ") + e.what());
      } catch (...) {
        base::fatal("platform::async: a blocking job escaped with an exception");
      }
      job = nullptr;  // its captures die outside the lock
      lock.lock();
      continue;
    }
    if (stopping) break;
    ++idle;
    bool woke = work_cv.wait_for(lock, options.keep_alive, [&] { return !jobs.empty() || stopping; });
    --idle;
    if (!woke) break;  // idle for keep_alive
  }
  tls_pool = nullptr;
  auto node = threads.extract(id);
  if (!node.empty()) exited.push_back(std::move(node.mapped()));
  exit_cv.notify_all();
}

std::expected<void, AsyncError> BlockingPool::Impl::submit(Job& job, bool enforce_cap) {
  std::vector<base::Thread> finished;
  std::expected<void, AsyncError> result;
  {
    std::lock_guard lock(mu);
    finished = take_exited_locked();
    if (stopping) return std::unexpected(AsyncError::Closed);
    // Threads that will take a job without it waiting: idle ones, ones just
    // started, and ones that may still be started.
    std::size_t free_threads =
        idle + starting + (options.max_threads - std::min(options.max_threads, threads.size()));
    if (enforce_cap && jobs.size() >= free_threads + options.max_queued) {
      result = std::unexpected(AsyncError::Full);
    } else {
      jobs.push_back(std::move(job));
      if (jobs.size() > idle + starting && threads.size() < options.max_threads) {
        if (!start_thread_locked() && threads.empty()) {
          job = std::move(jobs.back());  // give it back: nothing would ever run it
          jobs.pop_back();
          result = std::unexpected(AsyncError::ThreadStart);
        }
      } else {
        work_cv.notify_one();
      }
    }
  }
  join_all(std::move(finished));
  return result;
}

BlockingPool::BlockingPool(BlockingPoolOptions options) : impl_(std::make_unique<Impl>()) {
  if (options.max_threads == 0) options.max_threads = 1;
  impl_->options = std::move(options);
  impl_->self = this;
}

BlockingPool::~BlockingPool() {
  shutdown();
  shut_down();
}

void BlockingPool::post(Job job) {
  (void)impl_->submit(job, false);
  // A refused job (pool shut down) is dropped here.
}

std::expected<void, AsyncError> BlockingPool::try_post(Job&& job) { return impl_->submit(job, true); }

void BlockingPool::shutdown() {
  if (tls_pool == impl_.get()) base::fatal("platform::async: a blocking pool was shut down from its own thread");
  std::deque<Job> dropped;
  std::vector<base::Thread> finished;
  {
    std::unique_lock lock(impl_->mu);
    if (impl_->stopping && impl_->threads.empty() && impl_->exited.empty()) return;
    impl_->stopping = true;
    dropped.swap(impl_->jobs);
    impl_->work_cv.notify_all();
    impl_->exit_cv.wait(lock, [&] { return impl_->threads.empty(); });
    finished = impl_->take_exited_locked();
  }
  join_all(std::move(finished));
  dropped.clear();  // outside the lock: their JoinHandles report Cancelled
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(impl_->mu);
  return impl_->threads.size();
}

std::size_t BlockingPool::queued() const {
  std::lock_guard lock(impl_->mu);
  return impl_->jobs.size();
}

const BlockingPoolOptions& BlockingPool::options() const { return impl_->options; }

}  // namespace platform::async
