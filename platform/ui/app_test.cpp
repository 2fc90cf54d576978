#include "platform/ui/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/app_testing.h"
#include "platform/ui/async_app.h"

namespace platform::ui {
namespace {

struct Counter {
  int value = 0;
};
struct Changed {
  int to;
};
struct Theme {
  std::string name;
};

TEST(Entities, NotifyIsBatchedAndEffectsFlushInOrder) {
  TestAppContext t;
  App& app = t.app();
  std::vector<std::string> log;
  auto a = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  auto b = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  auto sa = app.observe<Counter>(a, [&](Entity<Counter>, App&) { log.push_back("observe a"); });
  auto sb = app.observe<Counter>(b, [&](Entity<Counter>, App&) { log.push_back("observe b"); });
  auto se = app.subscribe<Changed>(a, std::function<void(Entity<Counter>, const Changed&, App&)>(
                                          [&](Entity<Counter>, const Changed& c, App&) {
                                            log.push_back("event " + std::to_string(c.to));
                                          }));
  app.update(a, [&](Counter& c, Context<Counter>& cx) {
    c.value = 1;
    cx.notify();
    cx.emit(Changed{1});
    cx.notify();  // coalesced with the first
    cx->update(b, [&](Counter&, Context<Counter>& bcx) { bcx.notify(); });
    cx->defer([&](App&) { log.push_back("deferred"); });
    log.push_back("update done");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"update done", "observe a", "event 1", "observe b", "deferred"}));

  // A notification made while observers run is delivered in the same flush.
  log.clear();
  auto chained = app.observe<Counter>(a, [&](Entity<Counter>, App& app2) {
    app2.update(b, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  });
  app.update(a, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(log, (std::vector<std::string>{"observe a", "observe b"}));
}

TEST(Entities, SubscriptionsEndWhenDroppedOrWhenEitherSideIsReleased) {
  TestAppContext t;
  App& app = t.app();
  int seen = 0;
  auto a = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  {
    auto s = app.observe<Counter>(a, [&](Entity<Counter>, App&) { ++seen; });
    app.update(a, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  }
  app.update(a, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(seen, 1);

  // An entity observing another through its Context stops when it is released.
  struct Watcher {
    int seen = 0;
    Subscription sub;
  };
  auto w = app.new_entity<Watcher>([&](Context<Watcher>& cx) {
    Watcher me;
    me.sub = cx.observe<Counter>(a, [](Watcher& self, Entity<Counter>, Context<Watcher>&) { ++self.seen; });
    return me;
  });
  app.update(a, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(app.read(w).seen, 1);
  bool released = false;
  auto on_rel = app.on_release(w.id(), [&](App&) { released = true; });
  on_rel.detach();
  auto weak = w.downgrade();
  w = Entity<Watcher>();
  app.flush_effects();
  EXPECT_TRUE(released);
  EXPECT_FALSE(weak.upgrade().has_value());
  auto r = weak.update(app, [](Watcher&, Context<Watcher>&) {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "entity released");
  app.update(a, [](Counter&, Context<Counter>& cx) { cx.notify(); });  // must not reach the released watcher
}

TEST(Entities, NestedUpdateOfTheSameEntityIsFatal) {
  EXPECT_DEATH(
      {
        TestAppContext t;
        auto a = t.app().new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
        t.app().update(a, [&](Counter&, Context<Counter>& cx) {
          cx->update(a, [](Counter&, Context<Counter>&) {});
        });
      },
      "cannot update entity while it is already being updated");
}

TEST(Globals, ObserversRunOnSetAndUpdateButNotAfterRelease) {
  TestAppContext t;
  App& app = t.app();
  std::vector<std::string> names;
  EXPECT_EQ(app.try_global<Theme>(), nullptr);
  auto s = app.observe_global<Theme>([&](App& a) { names.push_back(a.global<Theme>().name); });
  app.set_global(Theme{"light"});
  app.update_global<Theme>([](Theme& th, App&) { th.name = "dark"; });
  s.reset();
  app.set_global(Theme{"sepia"});
  EXPECT_EQ(names, (std::vector<std::string>{"light", "dark"}));
  EXPECT_EQ(app.remove_global<Theme>()->name, "sepia");
  EXPECT_FALSE(app.has_global<Theme>());
}

Task<int> add_later(AsyncApp cx, WeakEntity<Counter> e, int by) {
  // Cancellation is cooperative: an aborted task's timer ends with an error.
  if (auto slept = co_await timer(std::chrono::milliseconds(100)); !slept) co_return -1;
  auto r = cx.update(e, [&](Counter& c, Context<Counter>& ecx) {
    c.value += by;
    ecx.notify();
    return c.value;
  });
  co_return r ? *r : -1;
}

TEST(Tasks, ForegroundTasksRunOnTheManualClockAndCancelOnDrop) {
  TestAppContext t;
  App& app = t.app();
  auto e = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  auto weak = e.downgrade();
  auto kept = spawn(app, [&](AsyncApp cx) { return add_later(cx, weak, 1); });
  {
    auto dropped = spawn(app, [&](AsyncApp cx) { return add_later(cx, weak, 10); });
  }
  t.run_until_parked();
  EXPECT_EQ(app.read(e).value, 0);  // still waiting on the timer
  t.advance_clock(std::chrono::milliseconds(100));
  EXPECT_TRUE(kept.is_finished());
  EXPECT_EQ(app.read(e).value, 1);  // the dropped task never ran its update
}

TEST(Tasks, ReleasedEntityAndReleasedAppAreReported) {
  std::optional<UiError> entity_error, app_error;
  auto t = std::make_unique<TestAppContext>();
  App& app = t->app();
  auto e = app.new_entity<Counter>([](Context<Counter>&) { return Counter{}; });
  AsyncApp async(app.weak_self());
  auto weak = e.downgrade();
  e = Entity<Counter>();
  app.flush_effects();
  auto r = async.update(weak, [](Counter&, Context<Counter>&) {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "entity released");
  t.reset();
  auto r2 = async.update([](App&) { return 1; });
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().message, "app was released before async operation completed");
}

}  // namespace
}  // namespace platform::ui
