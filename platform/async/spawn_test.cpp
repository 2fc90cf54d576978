#include "platform/async/spawn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/async/channel.h"
#include "platform/async/manual_executor_testing.h"
#include "platform/async/oneshot.h"
#include "platform/async/runtime.h"
#include "platform/async/time.h"

namespace platform::async {
namespace {

using namespace std::chrono_literals;

TEST(Spawn, StartsOnlyWhenTheExecutorRuns) {
  ManualExecutor ex;
  bool ran = false;
  auto h = spawn(ex, [](bool& ran) -> Task<int> {
    ran = true;
    co_return 3;
  }(ran));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(h.is_finished());
  EXPECT_EQ(ex.run_until_idle(), 1u);
  EXPECT_TRUE(ran);
  ASSERT_TRUE(h.is_finished());
  EXPECT_EQ(h.join_blocking(), 3);
}

TEST(Spawn, SpawnedTasksRunInSpawnOrder) {
  ManualExecutor ex;
  std::vector<int> order;
  std::vector<JoinHandle<void>> hs;
  for (int i = 0; i < 5; ++i) {
    hs.push_back(spawn(ex, [](std::vector<int>& order, int i) -> Task<> {
      order.push_back(i);
      co_return;
    }(order, i)));
  }
  ex.run_until_idle();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Spawn, AwaitingAJoinHandleFromAnotherTask) {
  ManualExecutor ex;
  auto [tx, rx] = oneshot::channel<int>();
  auto worker = spawn(ex, [](oneshot::Receiver<int> rx) -> Task<int> {
    auto v = co_await rx.recv();
    co_return *v * 2;
  }(std::move(rx)));
  auto joiner = spawn(ex, [](JoinHandle<int> w) -> Task<int> {
    auto r = co_await std::move(w);
    co_return r.value() + 1;
  }(std::move(worker)));
  ex.run_until_idle();
  EXPECT_FALSE(joiner.is_finished());
  ASSERT_TRUE(tx.send(20).has_value());
  ex.run_until_idle();
  EXPECT_EQ(joiner.join_blocking(), 41);
}

TEST(Spawn, ExceptionBecomesPanickedJoinError) {
  ManualExecutor ex;
  auto h = spawn(ex, []() -> Task<int> {
    throw std::runtime_error("boom");
    co_return 0;
  }());
  ex.run_until_idle();
  auto r = h.join_blocking();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, JoinErrorKind::Panicked);
  EXPECT_EQ(r.error().message, "boom");
  EXPECT_EQ(r.error().display(), "task " + std::to_string(r.error().task_id) + " panicked with message \"boom\"");
  EXPECT_THROW(std::rethrow_exception(r.error().exception), std::runtime_error);
}

Task<std::expected<void, AsyncError>> sleep_long() { co_return co_await sleep_for(1h); }

TEST(Spawn, AbortCancelsTheTasksWait) {
  ManualExecutor ex;
  bool after_wait = false;
  auto h = spawn(ex, [](bool& after) -> Task<std::expected<void, AsyncError>> {
    auto r = co_await sleep_long();
    after = true;  // the task unwinds by itself
    co_return r;
  }(after_wait));
  ex.run_until_idle();
  h.abort();
  ex.run_until_idle();
  EXPECT_TRUE(after_wait);
  auto r = h.join_blocking();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is_cancelled());
  EXPECT_EQ(r.error().display(), "task " + std::to_string(h.id()) + " was cancelled");
}

TEST(Spawn, DroppingTheHandleDetachesButAbortOnDropCancels) {
  ManualExecutor ex;
  auto [tx, rx] = channel<int>(4);
  std::optional<AsyncError> aborted_sleep, aborted_send;
  {
    auto detached = spawn(ex, [](Sender<int> tx) -> Task<> {
      (void)co_await sleep_for(1s);
      (void)co_await tx.send(1);
    }(tx));
    auto aborted = spawn(ex, [](Sender<int> tx, std::optional<AsyncError>& sleep_err,
                                std::optional<AsyncError>& send_err) -> Task<> {
      auto s = co_await sleep_for(1s);
      if (!s) sleep_err = s.error();
      auto sent = co_await tx.send(2);  // a cancelled task's later waits fail too
      if (!sent) send_err = sent.error().reason;
    }(tx, aborted_sleep, aborted_send));
    aborted.abort_on_drop();
    ex.run_until_idle();
  }
  ex.run_until_idle();
  EXPECT_EQ(aborted_sleep, AsyncError::Cancelled);
  EXPECT_EQ(aborted_send, AsyncError::Cancelled);
  ex.advance(1s);
  EXPECT_EQ(rx.try_recv(), 1);  // the detached one ran to the end
  EXPECT_EQ(rx.try_recv().error(), AsyncError::Empty);
}

TEST(Spawn, ExecutorShutdownDestroysUnfinishedTasks) {
  auto guard = std::make_shared<int>(0);
  JoinHandle<void> h;
  Sender<int> keep_open;
  {
    ManualExecutor ex;
    auto [tx, rx] = channel<int>(1);
    keep_open = tx;
    h = spawn(ex, [](Receiver<int> rx, [[maybe_unused]] std::shared_ptr<int> g) -> Task<> {
      (void)co_await rx.recv();  // never answered
    }(std::move(rx), guard));
    ex.run_until_idle();
    EXPECT_EQ(guard.use_count(), 2);
  }
  EXPECT_EQ(guard.use_count(), 1) << "the frame was destroyed with its executor";
  auto r = h.join_blocking();
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is_cancelled());
  // The receiver inside the destroyed frame went away: the channel is closed.
  EXPECT_EQ(keep_open.try_send(1).error().reason, AsyncError::Closed);
}

TEST(Spawn, OnAShutDownRuntimeReportsCancelled) {
  auto rt = Runtime::create({.thread_name = "spawn-test", .worker_threads = 1}).value();
  rt->shutdown();
  auto h = spawn(*rt, []() -> Task<int> { co_return 1; }());
  EXPECT_TRUE(h.join_blocking().error().is_cancelled());
}

TEST(Spawn, ManyTasksOnAMultiThreadRuntime) {
  auto rt = Runtime::create({.thread_name = "spawn-test", .worker_threads = 4}).value();
  std::atomic<int> sum{0};
  std::vector<JoinHandle<int>> hs;
  for (int i = 1; i <= 1000; ++i) {
    hs.push_back(rt->spawn([](int i, std::atomic<int>& sum) -> Task<int> {
      co_await this_task::yield_now();
      sum += i;
      co_return i;
    }(i, sum)));
  }
  long total = 0;
  for (auto& h : hs) total += h.join_blocking().value();
  EXPECT_EQ(total, 500500);
  EXPECT_EQ(sum.load(), 500500);
}

}  // namespace
}  // namespace platform::async
