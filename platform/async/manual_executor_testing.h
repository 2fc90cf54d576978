// platform/async/manual_executor_testing.h — a run loop driven by hand, with a
// virtual clock: the main-thread executor of tests (platform_async_testing).
//
//   pa::ManualExecutor ui;
//   auto h = pa::spawn(ui, show_toast());   // nothing runs yet
//   ui.run_until_idle();                    // runs it up to its first wait
//   ui.advance(std::chrono::seconds(3));    // fires timers due by then, running what they wake
//   EXPECT_TRUE(h.is_finished());
//
// post() is thread-safe, so tasks here can await replies from other threads;
// wait_for_work() blocks until a job arrives.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/async/executor.h"

namespace platform::async {

class ManualExecutor final : public MainThreadExecutor {
 public:
  ManualExecutor();
  ~ManualExecutor() override;  // destroys unfinished tasks, drops queued jobs

  void post(Job job) override;
  TimePoint now() const override;
  TimerHandle arm_timer(TimePoint deadline, Job fire) override;
  // The thread that created it.
  bool is_main_thread() const override;

  // Runs the oldest queued job; false when none was queued.
  bool run_one();
  // Runs jobs until the queue is empty (including jobs they post); returns
  // how many ran.
  std::size_t run_until_idle();
  // Moves the virtual clock forward by `d` in steps: each timer due by then
  // fires at its own deadline, and the jobs it wakes run before the next one.
  // Returns how many jobs ran.
  std::size_t advance(Duration d);
  // Blocks until a job is queued or `max_wait` (real time) passed; true when
  // one is queued.
  bool wait_for_work(Duration max_wait);

  std::size_t pending() const;         // queued jobs
  std::size_t pending_timers() const;  // armed timers not yet fired or cancelled

 private:
  struct Timer;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  TimePoint now_;
  std::uint64_t timer_seq_ = 0;
  std::multimap<std::pair<TimePoint, std::uint64_t>, std::shared_ptr<Timer>> timers_;
  std::thread::id owner_;
};

}  // namespace platform::async
