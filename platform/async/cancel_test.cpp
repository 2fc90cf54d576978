#include "platform/async/cancel.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/async/channel.h"
#include "platform/async/manual_executor_testing.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"
#include "platform/async/time.h"

namespace platform::async {
namespace {

using namespace std::chrono_literals;

TEST(Cancellation, SourceAndTokens) {
  CancellationSource s;
  CancellationToken t = s.token();
  EXPECT_TRUE(t.can_be_cancelled());
  EXPECT_FALSE(t.is_cancelled());
  EXPECT_TRUE(s.cancel());
  EXPECT_FALSE(s.cancel()) << "only the first call cancels";
  EXPECT_TRUE(t.is_cancelled());
  EXPECT_FALSE(CancellationToken().can_be_cancelled());

  CancellationSource parent;
  ChildCancellationSource child(parent.token());
  ChildCancellationSource grandchild(child.token());
  grandchild.cancel();
  EXPECT_FALSE(child.is_cancelled()) << "cancelling a child leaves the parent alone";
  parent.cancel();
  EXPECT_TRUE(child.is_cancelled());
}

TEST(Cancellation, WithCancellationReachesNestedWaitsOfEveryKind) {
  ManualExecutor ex;
  CancellationSource source;
  auto [tx, rx] = channel<int>(1);
  std::vector<AsyncError> ends;
  auto nested = [](Receiver<int>& rx, std::vector<AsyncError>& ends) -> Task<> {
    ends.push_back((co_await rx.recv()).error());
    ends.push_back((co_await sleep_for(1h)).error());  // already cancelled: fails at once
  };
  auto h = spawn(ex, with_cancellation(source.token(), nested(rx, ends)));
  ex.run_until_idle();
  EXPECT_TRUE(ends.empty());
  source.cancel();
  ex.run_until_idle();
  EXPECT_EQ(ends, (std::vector<AsyncError>{AsyncError::Cancelled, AsyncError::Cancelled}));
  EXPECT_TRUE(h.join_blocking().has_value()) << "the task ended by itself; only abort() reports Cancelled";
}

TEST(Cancellation, TokenCancelledAwaitable) {
  ManualExecutor ex;
  CancellationSource source;
  auto h = spawn(ex, [](CancellationToken t) -> Task<int> {
    co_await t.cancelled();
    co_return 1;
  }(source.token()));
  ex.run_until_idle();
  EXPECT_FALSE(h.is_finished());
  source.cancel();
  ex.run_until_idle();
  EXPECT_EQ(h.join_blocking(), 1);

  // this_task::cancelled() waits for the task's own cancellation.
  auto h2 = spawn(ex, []() -> Task<bool> {
    co_await this_task::cancelled();
    co_return co_await this_task::is_cancelled();
  }());
  ex.run_until_idle();
  h2.abort();
  ex.run_until_idle();
  EXPECT_TRUE(h2.join_blocking().error().is_cancelled());
}

TEST(Cancellation, CancelFromAnotherThreadWhileTasksWaitOnARuntime) {
  auto rt = Runtime::create({.thread_name = "cancel-test", .worker_threads = 2}).value();
  CancellationSource source;
  auto [tx, rx] = channel<int>(1);
  ASSERT_TRUE(tx.try_send(0).has_value());  // full: senders wait
  std::vector<JoinHandle<std::optional<AsyncError>>> hs;
  for (int i = 0; i < 50; ++i) {
    hs.push_back(rt->spawn(with_cancellation(source.token(), [](Sender<int> tx, int i) -> Task<std::optional<AsyncError>> {
      if (i % 2 == 0) {
        auto r = co_await tx.send(i);
        co_return r ? std::nullopt : std::optional(r.error().reason);
      }
      auto r = co_await sleep_for(1h);
      co_return r ? std::nullopt : std::optional(r.error());
    }(tx, i))));
  }
  std::thread canceller([&] { source.cancel(); });
  for (auto& h : hs) EXPECT_EQ(h.join_blocking().value(), AsyncError::Cancelled);
  canceller.join();
  EXPECT_EQ(rx.try_recv(), 0);
  EXPECT_EQ(rx.try_recv().error(), AsyncError::Empty);
}

}  // namespace
}  // namespace platform::async
