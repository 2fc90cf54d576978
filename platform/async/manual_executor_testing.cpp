#include "platform/async/manual_executor_testing.h"

#include <vector>

#include "platform/async/detail/timer_state.h"

namespace platform::async {

struct ManualExecutor::Timer final : detail::TimerState {};

ManualExecutor::ManualExecutor() : now_(TimePoint{} + std::chrono::hours(1)), owner_(std::this_thread::get_id()) {}

ManualExecutor::~ManualExecutor() {
  shut_down();
  std::deque<Job> jobs;
  decltype(timers_) timers;
  {
    std::lock_guard lock(mu_);
    jobs.swap(jobs_);
    timers.swap(timers_);
  }
}

void ManualExecutor::post(Job job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_all();
}

TimePoint ManualExecutor::now() const {
  std::lock_guard lock(mu_);
  return now_;
}

TimerHandle ManualExecutor::arm_timer(TimePoint deadline, Job fire) {
  auto t = std::make_shared<Timer>();
  t->fire = std::move(fire);
  std::lock_guard lock(mu_);
  timers_.emplace(std::make_pair(deadline, timer_seq_++), t);
  return TimerHandle(t);
}

bool ManualExecutor::is_main_thread() const { return std::this_thread::get_id() == owner_; }

bool ManualExecutor::run_one() {
  Job job;
  {
    std::lock_guard lock(mu_);
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  ExecutorScope scope(*this);
  job();
  return true;
}

std::size_t ManualExecutor::run_until_idle() {
  std::size_t n = 0;
  for (;;) {
    while (run_one()) ++n;
    // Timers already due (armed for "now" or earlier) fire without advancing.
    std::vector<std::shared_ptr<Timer>> due;
    {
      std::lock_guard lock(mu_);
      while (!timers_.empty() && timers_.begin()->first.first <= now_) {
        due.push_back(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
      }
    }
    bool fired = false;
    for (auto& t : due) {
      if (!t->finished()) fired = true;
      t->fire_now();
    }
    if (!fired) {
      std::lock_guard lock(mu_);
      if (jobs_.empty()) return n;
    }
  }
}

std::size_t ManualExecutor::advance(Duration d) {
  std::size_t n = run_until_idle();
  TimePoint target;
  {
    std::lock_guard lock(mu_);
    target = now_ + d;
  }
  for (;;) {
    {
      std::lock_guard lock(mu_);
      // Skip cancelled timers so the clock does not stop at their deadlines.
      while (!timers_.empty() && timers_.begin()->second->finished()) timers_.erase(timers_.begin());
      if (timers_.empty() || timers_.begin()->first.first > target) {
        now_ = target;
        break;
      }
      now_ = timers_.begin()->first.first;
    }
    n += run_until_idle();
  }
  return n + run_until_idle();
}

bool ManualExecutor::wait_for_work(Duration max_wait) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, max_wait, [&] { return !jobs_.empty(); });
}

std::size_t ManualExecutor::pending() const {
  std::lock_guard lock(mu_);
  return jobs_.size();
}

std::size_t ManualExecutor::pending_timers() const {
  std::lock_guard lock(mu_);
  std::size_t n = 0;
  for (const auto& [key, t] : timers_) n += t->finished() ? 0 : 1;
  return n;
}

}  // namespace platform::async
