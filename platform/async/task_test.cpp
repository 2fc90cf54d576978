#include "platform/async/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/manual_executor_testing.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"

namespace platform::async {
namespace {

Task<int> record(std::vector<std::string>& log, std::string name, int value) {
  log.push_back(name);
  co_return value;
}

TEST(Task, DoesNothingUntilAwaited) {
  std::vector<std::string> log;
  Task<int> t = record(log, "ran", 7);
  EXPECT_TRUE(log.empty()) << "creating a task must not run it";
  Task<int> moved = std::move(t);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(t.valid());
  EXPECT_EQ(block_on(std::move(moved)), 7);
  EXPECT_EQ(log, std::vector<std::string>{"ran"});
}

TEST(Task, DroppedWithoutAwaitNeverRuns) {
  std::vector<std::string> log;
  auto owned = std::make_shared<int>(1);
  {
    auto t = [](std::vector<std::string>& log, [[maybe_unused]] std::shared_ptr<int> keep) -> Task<> {
      log.push_back("ran");
      co_return;
    }(log, owned);
    EXPECT_EQ(owned.use_count(), 2);  // the frame holds the argument
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(owned.use_count(), 1);  // and frees it when dropped
}

TEST(Task, AwaitsRunInProgramOrder) {
  std::vector<std::string> log;
  auto outer = [](std::vector<std::string>& log) -> Task<int> {
    log.push_back("outer start");
    Task<int> b = record(log, "b", 2);  // created first, awaited second
    Task<int> a = record(log, "a", 1);
    int x = co_await std::move(a);
    int y = co_await std::move(b);
    log.push_back("outer end");
    co_return x * 10 + y;
  };
  EXPECT_EQ(block_on(outer(log)), 12);
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "a", "b", "outer end"}));
}

struct Boom : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Task<int> throws_after(int depth) {
  if (depth == 0) throw Boom("deep");
  co_return co_await throws_after(depth - 1);
}

TEST(Task, ExceptionReachesTheAwaiterThroughEveryLevel) {
  auto catcher = []() -> Task<std::string> {
    try {
      co_await throws_after(5);
    } catch (const Boom& e) {
      co_return std::string("caught ") + e.what();
    }
    co_return "not thrown";
  };
  EXPECT_EQ(block_on(catcher()), "caught deep");
  EXPECT_THROW(block_on(throws_after(3)), Boom);
}

Task<int> one() { co_return 1; }

TEST(Task, LongSynchronousChainsDoNotGrowTheStack) {
  // Each await completes without suspending; without symmetric transfer every
  // one would nest a resume() frame and a million would overflow the stack.
  auto loop = []() -> Task<long> {
    long sum = 0;
    for (int i = 0; i < 1'000'000; ++i) sum += co_await one();
    co_return sum;
  };
  EXPECT_EQ(block_on(loop()), 1'000'000);
}

Task<long> deep(int n) {
  if (n == 0) co_return 0;
  co_return 1 + co_await deep(n - 1);
}

TEST(Task, DeepRecursionOfTasks) {
  // With symmetric transfer (optimised builds) recursion does not grow the
  // stack; without it (see task.h) each level nests a call.
  constexpr int kDepth = PLATFORM_ASYNC_INLINE_COMPLETION ? 2'000 : 100'000;
  EXPECT_EQ(block_on(deep(kDepth)), kDepth);
}

TEST(Task, MoveOnlyValues) {
  auto make = []() -> Task<std::unique_ptr<int>> { co_return std::make_unique<int>(5); };
  auto use = [&]() -> Task<int> {
    std::unique_ptr<int> p = co_await make();
    co_return *p;
  };
  EXPECT_EQ(block_on(use()), 5);
}

std::expected<int, std::string> parse(std::string_view s) {
  if (s.empty()) return std::unexpected(std::string("empty"));
  return static_cast<int>(s.size());
}

Task<std::expected<int, std::string>> twice(std::string_view s) {
  PLATFORM_CO_TRY(int n, parse(s));
  PLATFORM_CO_TRY_VOID(parse(s));
  co_return n * 2;
}

TEST(Task, CoTryPropagatesErrors) {
  EXPECT_EQ(block_on(twice("abc")), 6);
  EXPECT_EQ(block_on(twice("")).error(), "empty");
}

// Counts destructions of objects still holding a value (not moved from).
struct Live {
  explicit Live(int& count) : count(&count) {}
  Live(Live&& o) noexcept : count(std::exchange(o.count, nullptr)) {}
  ~Live() {
    if (count != nullptr) ++*count;
  }
  int* count;
};
struct Request {  // an aggregate: see the GCC 12 note in task.h
  int id;
  Live payload;
};
class Wrapped {  // not an aggregate
 public:
  Wrapped(int id, Live payload) : id(id), payload(std::move(payload)) {}
  int id;
  Live payload;
};

template <class R>
Task<int> consume(R r) {
  Live mine = std::move(r.payload);
  co_return r.id;
}

TEST(Task, CoAwaitAggregateTemporary) {
  // The safe forms destroy the live payload exactly once.
  int destroyed = 0;
  auto named = [](int& destroyed) -> Task<int> {
    Request r{1, Live(destroyed)};
    co_return co_await consume(std::move(r));
  };
  EXPECT_EQ(block_on(named(destroyed)), 1);
  EXPECT_EQ(destroyed, 1);

  destroyed = 0;
  auto with_constructor = [](int& destroyed) -> Task<int> {
    co_return co_await consume(Wrapped(2, Live(destroyed)));
  };
  EXPECT_EQ(block_on(with_constructor(destroyed)), 2);
  EXPECT_EQ(destroyed, 1);
}

TEST(BlockOn, FromAPlainThreadAndNested) {
  int result = 0;
  std::thread t([&] {
    auto inner = []() -> Task<int> { co_return 20; };
    auto outer = [&]() -> Task<int> { co_return block_on(inner()) + 1; };  // nested on the same thread
    result = block_on(outer());
  });
  t.join();
  EXPECT_EQ(result, 21);
}

TEST(BlockOn, TellsThatTheThreadDrivesACurrentThreadRuntime) {
  EXPECT_FALSE(in_current_thread_runtime());
  auto probe = []() -> Task<bool> { co_return in_current_thread_runtime(); };
  EXPECT_TRUE(block_on(probe()));
  EXPECT_FALSE(in_current_thread_runtime());
}

TEST(ThisTask, QueriesAndYield) {
  ManualExecutor ex;
  std::vector<std::string> log;
  auto a = [&]() -> Task<> {
    log.push_back("a1");
    EXPECT_EQ(co_await this_task::executor(), &ex);
    EXPECT_FALSE(co_await this_task::is_cancelled());
    EXPECT_EQ(co_await this_task::now(), ex.now());
    co_await this_task::yield_now();
    log.push_back("a2");
  };
  auto b = [&]() -> Task<> {
    log.push_back("b1");
    co_return;
  };
  auto ha = spawn(ex, a());
  auto hb = spawn(ex, b());
  ex.run_until_idle();
  // a yields after its first step, so b runs in between.
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2"}));
}

}  // namespace
}  // namespace platform::async
