#include "platform/async/oneshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "platform/async/manual_executor_testing.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"

namespace platform::async {
namespace {

Task<std::expected<int, AsyncError>> await_reply(oneshot::Receiver<int> rx) { co_return co_await rx.recv(); }

TEST(Oneshot, ValueReachesAnAwaitingReceiver) {
  ManualExecutor ex;
  auto [tx, rx] = oneshot::channel<int>();
  auto h = spawn(ex, await_reply(std::move(rx)));
  ex.run_until_idle();
  EXPECT_FALSE(h.is_finished());
  EXPECT_FALSE(tx.is_closed());
  ASSERT_TRUE(tx.send(5).has_value());
  ex.run_until_idle();
  EXPECT_EQ(h.join_blocking().value(), 5);
}

TEST(Oneshot, ValueSentBeforeTheReceiverWaits) {
  auto [tx, rx] = oneshot::channel<int>();
  ASSERT_TRUE(tx.send(6).has_value());
  EXPECT_EQ(block_on(await_reply(std::move(rx))), 6);
}

TEST(Oneshot, SenderDroppedUnsentClosesEveryKindOfWait) {
  {  // awaiting
    ManualExecutor ex;
    auto [tx, rx] = oneshot::channel<int>();
    auto h = spawn(ex, await_reply(std::move(rx)));
    ex.run_until_idle();
    { auto gone = std::move(tx); }
    ex.run_until_idle();
    EXPECT_EQ(h.join_blocking().value().error(), AsyncError::Closed);
  }
  {  // blocking, dropped on another thread
    auto [tx, rx] = oneshot::channel<int>();
    std::thread t([tx = std::move(tx)]() mutable { auto gone = std::move(tx); });
    EXPECT_EQ(rx.recv_blocking().error(), AsyncError::Closed);
    t.join();
  }
  {  // polling
    auto [tx, rx] = oneshot::channel<int>();
    EXPECT_EQ(rx.try_recv().error(), AsyncError::Empty);
    { auto gone = std::move(tx); }
    EXPECT_EQ(rx.try_recv().error(), AsyncError::Closed);
  }
}

TEST(Oneshot, ReceiverGoneSendGivesTheValueBack) {
  auto [tx, rx] = oneshot::channel<std::unique_ptr<int>>();
  EXPECT_FALSE(tx.is_closed());
  rx.close();
  EXPECT_TRUE(tx.is_closed());
  auto r = tx.send(std::make_unique<int>(9));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().reason, AsyncError::Closed);
  EXPECT_EQ(*r.error().value, 9);
}

TEST(Oneshot, ValueSentButNeverReadIsDestroyedWithTheReceiver) {
  auto tracker = std::make_shared<int>(0);
  auto [tx, rx] = oneshot::channel<std::shared_ptr<int>>();
  ASSERT_TRUE(tx.send(tracker).has_value());
  EXPECT_EQ(tracker.use_count(), 2);
  { auto gone = std::move(rx); }
  EXPECT_EQ(tracker.use_count(), 1);
}

TEST(Oneshot, SendingTwiceFailsTheSecondTime) {
  auto [tx, rx] = oneshot::channel<int>();
  ASSERT_TRUE(tx.send(1).has_value());
  EXPECT_EQ(tx.send(2).error().value, 2);
  EXPECT_EQ(rx.try_recv(), 1);
}

TEST(Oneshot, CancelledWaitLeavesTheSenderAbleToTell) {
  ManualExecutor ex;
  auto [tx, rx] = oneshot::channel<int>();
  auto h = spawn(ex, await_reply(std::move(rx)));
  ex.run_until_idle();
  h.abort();
  ex.run_until_idle();
  EXPECT_TRUE(h.join_blocking().error().is_cancelled());
  EXPECT_TRUE(tx.is_closed()) << "the task ended and dropped its receiver";
}

TEST(Oneshot, RepliesFromAnotherThreadWakeTasksOnARuntime) {
  auto rt = Runtime::create({.thread_name = "oneshot-test", .worker_threads = 2}).value();
  std::vector<oneshot::Sender<int>> replies;
  std::vector<JoinHandle<std::expected<int, AsyncError>>> hs;
  for (int i = 0; i < 200; ++i) {
    auto [tx, rx] = oneshot::channel<int>();
    replies.push_back(std::move(tx));
    hs.push_back(rt->spawn(await_reply(std::move(rx))));
  }
  std::thread replier([&] {
    for (int i = 0; i < 200; ++i) {
      if (i % 2 == 0) {
        ASSERT_TRUE(replies[i].send(i).has_value());
      } else {
        auto gone = std::move(replies[i]);
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    auto r = hs[i].join_blocking().value();
    if (i % 2 == 0) {
      EXPECT_EQ(r, i);
    } else {
      EXPECT_EQ(r.error(), AsyncError::Closed);
    }
  }
  replier.join();
}

}  // namespace
}  // namespace platform::async
