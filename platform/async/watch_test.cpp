#include "platform/async/watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/manual_executor_testing.h"
#include "platform/async/spawn.h"

namespace platform::async {
namespace {

// Records every value seen through changed() until it fails.
Task<> follow(watch::Receiver<std::string> rx, std::vector<std::string>& seen, std::optional<AsyncError>& end) {
  for (;;) {
    auto r = co_await rx.changed();
    if (!r) {
      end = r.error();
      co_return;
    }
    seen.push_back(*rx.borrow_and_update());
  }
}

TEST(Watch, BorrowSeesTheLatestValue) {
  auto [tx, rx] = watch::channel<std::string>("a");
  EXPECT_EQ(*rx.borrow(), "a");
  EXPECT_FALSE(rx.borrow().has_changed());
  ASSERT_TRUE(tx.send("b").has_value());
  ASSERT_TRUE(tx.send("c").has_value());
  EXPECT_EQ(rx.has_changed(), true);
  EXPECT_TRUE(rx.borrow().has_changed());
  EXPECT_EQ(*rx.borrow_and_update(), "c");
  EXPECT_EQ(rx.has_changed(), false);
  EXPECT_EQ(*tx.borrow(), "c");
  EXPECT_EQ(tx.send_replace("d"), "c");
}

TEST(Watch, ChangedWakesEveryReceiverWithTheLatestValue) {
  ManualExecutor ex;
  auto [tx, rx] = watch::channel<std::string>("start");
  std::vector<std::string> seen1, seen2;
  std::optional<AsyncError> end1, end2;
  auto h1 = spawn(ex, follow(rx, seen1, end1));
  auto h2 = spawn(ex, follow(tx.subscribe(), seen2, end2));
  ex.run_until_idle();
  EXPECT_TRUE(seen1.empty()) << "the initial value counts as seen";
  ASSERT_TRUE(tx.send("one").has_value());
  ex.run_until_idle();
  ASSERT_TRUE(tx.send("two").has_value());
  ASSERT_TRUE(tx.send("three").has_value());  // "two" is overwritten before anyone looks
  ex.run_until_idle();
  EXPECT_EQ(seen1, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(seen2, seen1);
  EXPECT_EQ(tx.receiver_count(), 3u);
}

TEST(Watch, SenderGoneClosesAfterTheLastChange) {
  ManualExecutor ex;
  auto [tx, rx] = watch::channel<std::string>("x");
  std::vector<std::string> seen;
  std::optional<AsyncError> end;
  ASSERT_TRUE(tx.send("last").has_value());
  { auto gone = std::move(tx); }
  auto h = spawn(ex, follow(std::move(rx), seen, end));
  ex.run_until_idle();
  EXPECT_EQ(seen, std::vector<std::string>{"last"});
  EXPECT_EQ(end, AsyncError::Closed);

  auto [tx2, rx2] = watch::channel<std::string>("y");
  std::thread t([tx2 = std::move(tx2)]() mutable { auto gone = std::move(tx2); });
  EXPECT_EQ(rx2.changed_blocking().error(), AsyncError::Closed);
  EXPECT_EQ(rx2.has_changed().error(), AsyncError::Closed);
  t.join();
}

TEST(Watch, SendWithoutReceiversFailsButSendReplaceStores) {
  auto [tx, rx] = watch::channel<int>(1);
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  auto r = tx.send(2);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().value, 2);
  EXPECT_EQ(*tx.borrow(), 1);
  EXPECT_EQ(tx.send_replace(3), 1);
  EXPECT_EQ(*tx.borrow(), 3);
  auto late = tx.subscribe();
  EXPECT_EQ(late.has_changed(), false);
}

TEST(Watch, CancelledWaitReturnsCancelled) {
  ManualExecutor ex;
  auto [tx, rx] = watch::channel<std::string>("x");
  std::vector<std::string> seen;
  std::optional<AsyncError> end;
  auto h = spawn(ex, follow(std::move(rx), seen, end));
  ex.run_until_idle();
  h.abort();
  ex.run_until_idle();
  EXPECT_EQ(end, AsyncError::Cancelled);
  EXPECT_TRUE(tx.is_closed());
}

TEST(Watch, BlockingWaitSeesASendFromAnotherThread) {
  auto [tx, rx] = watch::channel<int>(0);
  std::thread t([&tx] { tx.send_replace(42); });
  ASSERT_TRUE(rx.changed_blocking().has_value());
  EXPECT_EQ(*rx.borrow(), 42);
  t.join();
}

}  // namespace
}  // namespace platform::async
