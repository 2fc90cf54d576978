#include "platform/async/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/runtime.h"
#include "platform/base/thread.h"

namespace platform::async {
namespace {

using namespace std::chrono_literals;

// Holds every job that enters until released, counting how many run at once.
class Gate {
 public:
  void enter() {
    std::unique_lock lock(mu_);
    ++inside_;
    peak_ = std::max(peak_, inside_);
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
    --inside_;
  }
  void wait_inside(int n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return inside_ >= n; });
  }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  int peak() {
    std::lock_guard lock(mu_);
    return peak_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int inside_ = 0, peak_ = 0;
  bool open_ = false;
};

TEST(BlockingPool, CapsThreadsAndQueuedJobs) {
  BlockingPool pool({.thread_name = "pool-test", .max_threads = 2, .max_queued = 3});
  Gate gate;
  std::vector<JoinHandle<int>> hs;
  for (int i = 0; i < 5; ++i) {
    hs.push_back(spawn_blocking(pool, [&gate, i] {
      gate.enter();
      return i;
    }));
  }
  gate.wait_inside(2);
  EXPECT_EQ(pool.thread_count(), 2u);
  EXPECT_EQ(pool.queued(), 3u);
  auto refused = spawn_blocking(pool, [] { return -1; });
  auto r = refused.join_blocking();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, JoinErrorKind::Rejected);
  EXPECT_EQ(r.error().display(), "task " + std::to_string(refused.id()) + " was rejected: no available capacity");
  EXPECT_EQ(pool.try_post([] {}).error(), AsyncError::Full);
  gate.open();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(hs[i].join_blocking(), i);
  EXPECT_EQ(gate.peak(), 2);
}

TEST(BlockingPool, ThreadsAreNamedAndEndWhenIdle) {
  BlockingPool pool({.thread_name = "store-blocking-io", .max_threads = 4, .keep_alive = 10ms});
  EXPECT_EQ(pool.thread_count(), 0u) << "threads start on demand";
  EXPECT_EQ(spawn_blocking(pool, [] { return base::current_thread_name(); }).join_blocking(), "store-blocking-io");
  for (int i = 0; i < 200 && pool.thread_count() != 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(pool.thread_count(), 0u);
  EXPECT_EQ(spawn_blocking(pool, [] { return 1; }).join_blocking(), 1) << "and start again";
}

TEST(BlockingPool, ExceptionsBecomePanics) {
  BlockingPool pool({.max_threads = 1});
  auto r = spawn_blocking(pool, []() -> int { throw std::runtime_error("disk"); }).join_blocking();
  EXPECT_TRUE(r.error().is_panic());
  EXPECT_EQ(r.error().message, "disk");
}

TEST(BlockingPool, ShutdownFinishesRunningJobsAndCancelsQueuedOnes) {
  BlockingPool pool({.max_threads = 1, .max_queued = 10});
  Gate gate;
  auto running = spawn_blocking(pool, [&gate] {
    gate.enter();
    return 1;
  });
  auto queued = spawn_blocking(pool, [] { return 2; });
  gate.wait_inside(1);
  std::thread closer([&pool] { pool.shutdown(); });
  std::this_thread::sleep_for(5ms);
  gate.open();
  closer.join();
  EXPECT_EQ(running.join_blocking(), 1);
  EXPECT_TRUE(queued.join_blocking().error().is_cancelled());
  EXPECT_EQ(spawn_blocking(pool, [] { return 3; }).join_blocking().error().kind, JoinErrorKind::Rejected);
}

TEST(BlockingPool, AbortBeforeStartSkipsTheJob) {
  BlockingPool pool({.max_threads = 1});
  Gate gate;
  auto first = spawn_blocking(pool, [&gate] { gate.enter(); });
  gate.wait_inside(1);
  std::atomic<bool> ran{false};
  auto second = spawn_blocking(pool, [&ran] { ran = true; });
  second.abort();
  gate.open();
  EXPECT_TRUE(second.join_blocking().error().is_cancelled());
  EXPECT_FALSE(ran);
}

TEST(BlockingPool, RuntimeBlockingThreadsShareTheRuntimeName) {
  auto rt = Runtime::create({.thread_name = "tovrel-session-io", .worker_threads = 1, .max_blocking_threads = 8}).value();
  EXPECT_EQ(rt->spawn_blocking([] { return base::current_thread_name(); }).join_blocking(), "tovrel-session-io");
  EXPECT_EQ(rt->blocking_pool().options().max_threads, 8u);
}

}  // namespace
}  // namespace platform::async
