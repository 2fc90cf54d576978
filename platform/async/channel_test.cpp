#include "platform/async/channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/manual_executor_testing.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"

namespace platform::async {
namespace {

// Sends values one after another, recording how each send ended.
Task<> send_all(Sender<int> tx, std::vector<int> values, std::vector<std::string>& log) {
  for (int v : values) {
    auto r = co_await tx.send(v);
    log.push_back(r ? "sent " + std::to_string(v)
                    : "failed " + std::to_string(r.error().value) + ": " + std::string(display(r.error().reason)));
  }
}

Task<> recv_all(Receiver<int> rx, std::vector<int>& got, std::optional<AsyncError>& end) {
  for (;;) {
    auto r = co_await rx.recv();
    if (!r) {
      end = r.error();
      co_return;
    }
    got.push_back(*r);
  }
}

TEST(Channel, KeepsOrderAndWaitsWhileFull) {
  ManualExecutor ex;
  auto [tx, rx] = channel<int>(2);
  std::vector<std::string> log;
  auto h = spawn(ex, send_all(tx, {1, 2, 3, 4}, log));
  ex.run_until_idle();
  EXPECT_EQ(log, (std::vector<std::string>{"sent 1", "sent 2"})) << "the third send waits for room";
  EXPECT_EQ(rx.size(), 2u);
  EXPECT_EQ(rx.try_recv(), 1);  // frees a slot: the waiting 3 moves in at once
  EXPECT_EQ(rx.size(), 2u);
  ex.run_until_idle();
  EXPECT_EQ(log.back(), "sent 3");
  EXPECT_EQ(rx.try_recv(), 2);
  EXPECT_EQ(rx.try_recv(), 3);
  ex.run_until_idle();
  EXPECT_EQ(rx.try_recv(), 4);
  EXPECT_EQ(rx.try_recv().error(), AsyncError::Empty);
}

TEST(Channel, WaitingSendersAreServedInArrivalOrder) {
  ManualExecutor ex;
  auto [tx, rx] = channel<int>(1);
  std::vector<std::string> log;
  ASSERT_TRUE(tx.try_send(0).has_value());
  std::vector<JoinHandle<void>> hs;
  for (int i = 1; i <= 3; ++i) hs.push_back(spawn(ex, send_all(tx, {i}, log)));
  ex.run_until_idle();
  EXPECT_EQ(tx.try_send(99).error().reason, AsyncError::Full);
  std::vector<int> got;
  for (int i = 0; i < 4; ++i) {
    got.push_back(rx.try_recv().value());
    ex.run_until_idle();
  }
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Channel, LastSenderGoneDrainsThenCloses) {
  ManualExecutor ex;
  auto [tx, rx] = channel<int>(8);
  std::vector<int> got;
  std::optional<AsyncError> end;
  auto h = spawn(ex, recv_all(std::move(rx), got, end));
  Sender<int> tx2 = tx;
  ASSERT_TRUE(tx.try_send(1).has_value());
  ASSERT_TRUE(tx2.try_send(2).has_value());
  tx = Sender<int>();
  ex.run_until_idle();
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
  EXPECT_FALSE(end.has_value()) << "one sender is still alive";
  ASSERT_TRUE(tx2.try_send(3).has_value());
  { Sender<int> gone = std::move(tx2); }
  ex.run_until_idle();
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(end, AsyncError::Closed);
}

TEST(Channel, ReceiverGoneFailsEverySendAndHandsValuesBack) {
  ManualExecutor ex;
  auto [tx, rx] = channel<std::unique_ptr<int>>(1);
  auto queued = std::make_shared<int>(0);
  ASSERT_TRUE(tx.try_send(std::make_unique<int>(1)).has_value());
  std::unique_ptr<int> back;
  AsyncError reason{};
  auto h = spawn(ex, [](Sender<std::unique_ptr<int>> tx, std::unique_ptr<int>& back, AsyncError& reason) -> Task<> {
    auto r = co_await tx.send(std::make_unique<int>(2));  // waits: full
    back = std::move(r.error().value);
    reason = r.error().reason;
  }(tx, back, reason));
  ex.run_until_idle();
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  ex.run_until_idle();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, 2);
  EXPECT_EQ(reason, AsyncError::Closed);
  auto r = tx.try_send(std::make_unique<int>(3));
  EXPECT_EQ(r.error().reason, AsyncError::Closed);
  EXPECT_EQ(*r.error().value, 3);
  EXPECT_EQ(display(r.error().reason), "channel closed");
}

TEST(Channel, ReceiverCloseRefusesNewValuesButKeepsQueuedOnes) {
  auto [tx, rx] = channel<int>(4);
  ASSERT_TRUE(tx.try_send(1).has_value());
  rx.close();
  EXPECT_EQ(tx.try_send(2).error().reason, AsyncError::Closed);
  EXPECT_EQ(tx.send_blocking(3).error().reason, AsyncError::Closed);
  EXPECT_EQ(rx.try_recv(), 1);
  EXPECT_EQ(rx.try_recv().error(), AsyncError::Closed);
  EXPECT_EQ(rx.recv_blocking().error(), AsyncError::Closed);
}

TEST(Channel, DroppedQueuedValuesAreDestroyed) {
  auto tracker = std::make_shared<int>(0);
  auto [tx, rx] = channel<std::shared_ptr<int>>(4);
  ASSERT_TRUE(tx.try_send(tracker).has_value());
  EXPECT_EQ(tracker.use_count(), 2);
  { auto gone = std::move(rx); }
  EXPECT_EQ(tracker.use_count(), 1);
}

TEST(Channel, BlockingReceiverAndBlockingSendersAcrossThreads) {
  auto [tx, rx] = channel<int>(4);
  constexpr int kPerThread = 2000;
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([tx = tx, p]() mutable {
      for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(tx.send_blocking(p * kPerThread + i).has_value());
    });
  }
  tx = Sender<int>();
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto v = rx.recv_blocking()) {
    int p = *v / kPerThread;
    EXPECT_GT(*v, last[p]) << "each producer's values arrive in order";
    last[p] = *v;
    ++count;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(count, 4 * kPerThread);
}

TEST(Channel, TasksSendToABlockingConsumerThread) {
  // The product database's shape: tasks on a runtime await send on a queue of
  // 64 that a plain thread drains with blocking receives.
  auto rt = Runtime::create({.thread_name = "chan-test", .worker_threads = 2}).value();
  auto [tx, rx] = channel<int>(64);
  std::thread consumer([rx = std::move(rx)]() mutable {
    long sum = 0;
    while (auto v = rx.recv_blocking()) sum += *v;
    EXPECT_EQ(sum, 10 * (999 * 1000 / 2));
  });
  std::vector<JoinHandle<void>> hs;
  for (int t = 0; t < 10; ++t) {
    hs.push_back(rt->spawn([](Sender<int> tx) -> Task<> {
      for (int i = 0; i < 1000; ++i) EXPECT_TRUE((co_await tx.send(i)).has_value());
    }(tx)));
  }
  tx = Sender<int>();
  for (auto& h : hs) EXPECT_TRUE(h.join_blocking().has_value());
  consumer.join();
}

TEST(Channel, CancellingWaitsReturnsCancelledAndTakesNothing) {
  ManualExecutor ex;
  auto [tx, rx] = channel<int>(1);
  ASSERT_TRUE(tx.try_send(1).has_value());
  std::vector<std::string> log;
  auto sender = spawn(ex, send_all(tx, {2}, log));
  ex.run_until_idle();
  sender.abort();
  ex.run_until_idle();
  EXPECT_EQ(log, std::vector<std::string>{"failed 2: operation was cancelled"});
  EXPECT_EQ(rx.try_recv(), 1);
  EXPECT_EQ(rx.try_recv().error(), AsyncError::Empty) << "the cancelled value was not queued";

  auto [tx2, rx2] = channel<int>(1);
  std::vector<int> got;
  std::optional<AsyncError> end;
  auto receiver = spawn(ex, recv_all(std::move(rx2), got, end));
  ex.run_until_idle();
  receiver.abort();
  ex.run_until_idle();
  EXPECT_EQ(end, AsyncError::Cancelled);
}

TEST(UnboundedChannel, NeverWaitsAndClosesLikeTheBoundedOne) {
  ManualExecutor ex;
  auto [tx, rx] = unbounded_channel<int>();
  for (int i = 0; i < 10'000; ++i) ASSERT_TRUE(tx.send(i).has_value());
  std::vector<int> got;
  std::optional<AsyncError> end;
  auto h = spawn(ex, recv_all(std::move(rx), got, end));
  ex.run_until_idle();
  EXPECT_EQ(got.size(), 10'000u);
  EXPECT_EQ(got.back(), 9'999);
  UnboundedSender<int> tx2 = tx;
  tx = UnboundedSender<int>();
  ASSERT_TRUE(tx2.send(-1).has_value());
  tx2 = UnboundedSender<int>();
  ex.run_until_idle();
  EXPECT_EQ(got.back(), -1);
  EXPECT_EQ(end, AsyncError::Closed);

  auto [tx3, rx3] = unbounded_channel<int>();
  { auto gone = std::move(rx3); }
  auto r = tx3.send(5);
  EXPECT_EQ(r.error().reason, AsyncError::Closed);
  EXPECT_EQ(r.error().value, 5);
}

}  // namespace
}  // namespace platform::async
