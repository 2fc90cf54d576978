#include "platform/async/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/async/oneshot.h"
#include "platform/async/time.h"
#include "platform/base/thread.h"

namespace platform::async {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, WorkerThreadsCarryTheFullNameAndTheKernelGetsFifteenBytes) {
  auto rt = Runtime::create({.thread_name = "tovrel-session-io", .worker_threads = 2, .thread_stack_size = 1 << 20})
                .value();
  auto names = rt->spawn([]() -> Task<std::pair<std::string, int>> {
                   co_return std::pair(base::current_thread_name(), base::current_tid());
                 }())
                   .join_blocking()
                   .value();
  EXPECT_EQ(names.first, "tovrel-session-io");
  char kernel[32] = {};
  std::string path = "/proc/self/task/" + std::to_string(names.second) + "/comm";
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(std::fgets(kernel, sizeof kernel, f), nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(kernel), "tovrel-session-\n");
}

TEST(Runtime, RunsOnItsWorkersAndKnowsThem) {
  auto rt = Runtime::create({.thread_name = "rt-test", .worker_threads = 3}).value();
  EXPECT_FALSE(rt->is_worker_thread());
  EXPECT_EQ(Runtime::current(), nullptr);
  std::mutex mu;
  std::set<std::thread::id> seen;
  std::vector<JoinHandle<void>> hs;
  for (int i = 0; i < 200; ++i) {
    hs.push_back(rt->spawn([](Runtime* rt, std::mutex& mu, std::set<std::thread::id>& seen) -> Task<> {
      EXPECT_TRUE(rt->is_worker_thread());
      EXPECT_EQ(Runtime::current(), rt);
      EXPECT_EQ(current_executor(), rt);
      (void)co_await sleep_for(1ms);
      std::lock_guard lock(mu);
      seen.insert(std::this_thread::get_id());
    }(rt.get(), mu, seen)));
  }
  for (auto& h : hs) ASSERT_TRUE(h.join_blocking().has_value());
  EXPECT_LE(seen.size(), 3u);
  EXPECT_GE(seen.size(), 1u);
}

TEST(Runtime, RejectsOptionsItCannotHonour) {
  auto r = Runtime::create({.worker_threads = 0});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "invalid runtime options: worker_threads must be at least 1");
}

TEST(Runtime, BlockOnAWorkerHandsItsDutiesToAnotherThread) {
  // One worker. A task on it blocks in block_on until a second task, which
  // needs that same worker's io_context, answers. Without the hand-off this
  // would hang forever.
  auto rt = Runtime::create({.thread_name = "rt-test", .worker_threads = 1, .max_blocking_threads = 2}).value();
  auto [tx, rx] = oneshot::channel<int>();
  auto blocked = rt->spawn([](Runtime* rt, oneshot::Receiver<int> rx, oneshot::Sender<int> tx) -> Task<int> {
    auto helper = rt->spawn([](oneshot::Sender<int> tx) -> Task<> {
      (void)co_await sleep_for(1ms);  // a timer on the blocked worker's io_context
      (void)tx.send(5);
    }(std::move(tx)));
    auto wait = [](oneshot::Receiver<int> rx) -> Task<int> { co_return (co_await rx.recv()).value(); };
    int v = block_on(wait(std::move(rx)));
    EXPECT_TRUE(rt->is_worker_thread()) << "back on the worker afterwards";
    co_return v;
  }(rt.get(), std::move(rx), std::move(tx)));
  EXPECT_EQ(blocked.join_blocking(), 5);
}

TEST(Runtime, ShutdownDestroysWaitingTasksAndLetsBlockingJobsFinish) {
  auto rt = Runtime::create({.thread_name = "rt-test", .worker_threads = 2}).value();
  auto [tx, rx] = oneshot::channel<int>();
  auto waiting = rt->spawn([](oneshot::Receiver<int> rx) -> Task<> { (void)co_await rx.recv(); }(std::move(rx)));
  std::atomic<bool> started{false};
  auto job = rt->spawn_blocking([&started] {
    started = true;
    std::this_thread::sleep_for(20ms);
    return 3;
  });
  while (!started) std::this_thread::yield();
  rt.reset();
  EXPECT_TRUE(waiting.join_blocking().error().is_cancelled());
  EXPECT_EQ(job.join_blocking(), 3) << "a running blocking job finishes";
  EXPECT_TRUE(tx.is_closed());
}

TEST(CurrentThreadRuntime, RunsSpawnedTasksOnlyWhileDriven) {
  CurrentThreadRuntime local;
  std::vector<int> order;
  auto background = spawn(local, [](std::vector<int>& order) -> Task<> {
    order.push_back(1);
    co_await this_task::yield_now();
    order.push_back(3);
  }(order));
  EXPECT_TRUE(order.empty());
  int v = local.block_on([](std::vector<int>& order) -> Task<int> {
    order.push_back(2);
    co_await this_task::yield_now();
    co_await this_task::yield_now();
    co_return 9;
  }(order));
  EXPECT_EQ(v, 9);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(background.is_finished());
}

TEST(CurrentThreadRuntime, ReceivesWakeUpsFromOtherThreads) {
  CurrentThreadRuntime local;
  auto [tx, rx] = oneshot::channel<int>();
  std::thread t([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(2ms);
    (void)tx.send(4);
  });
  EXPECT_EQ(local.block_on([](oneshot::Receiver<int> rx) -> Task<int> { co_return (co_await rx.recv()).value(); }(
                std::move(rx))),
            4);
  t.join();
}

}  // namespace
}  // namespace platform::async
