// platform/async/asio_support.h — what the runtimes build on the io_context:
// a batching job queue and timers. Private to this module: Asio stays out of
// the public headers.
#pragma once

// Boost 1.74's Asio uses std::exchange and friends without including
// <utility> itself.
#include <utility>

#include <array>
#include <atomic>
#include <cstddef>
#include <deque>

#include <boost/asio/io_context.hpp>

#include "platform/async/detail/spin_lock.h"
#include "platform/async/executor.h"

namespace platform::async::detail {

// Jobs posted to a runtime. Each job as its own io_context handler would take
// Asio's scheduler mutex once on the posting side and once on the running
// side, and wake a sleeping worker each time. Here jobs gather in our own
// queue (order of posting kept) and "drain" handlers run them in batches:
//  - one drain at a time serves a steady stream; another is posted only when
//    more than a batch is waiting, up to `max_drains` (the worker count);
//  - a drain that runs dry polls for a few microseconds before it lets its
//    thread go idle, so a stream of wake-ups from another thread (replies
//    from a serving thread) does not pay for waking a sleeping worker each
//    time;
//  - a job that is about to block (block_on on a worker) calls
//    release_current_drain(): the jobs behind it then get a drain of their own
//    on another thread.
class IoJobQueue {
 public:
  static constexpr std::size_t kBatch = 64;
  static constexpr int kIdleSpins = 300;

  IoJobQueue(boost::asio::io_context& io, std::size_t max_drains) : io_(io), max_drains_(max_drains) {}
  IoJobQueue(const IoJobQueue&) = delete;
  IoJobQueue& operator=(const IoJobQueue&) = delete;

  void post(Job job);

  // Called from a job of `q` that is about to block its thread.
  static void release_current_drain(IoJobQueue& q);

 private:
  struct DrainFrame {
    IoJobQueue* queue;
    DrainFrame* outer;  // a drain of another queue further up this thread's stack
    bool released = false;
  };

  void drain();
  void post_drain_locked();  // under mu_
  // Takes up to kBatch jobs; says whether more remain (and starts a helper).
  std::size_t take(std::array<Job, kBatch>& batch);

  boost::asio::io_context& io_;
  const std::size_t max_drains_;
  SpinLock mu_;
  std::deque<Job> jobs_;
  std::size_t drains_ = 0;             // drain handlers queued or running
  std::atomic<bool> has_jobs_{false};  // a hint for the polling drain
};

// Arms a timer on `io`; `fire` runs on a thread running `io`. Cancelling
// posts the timer's cancellation through `owner`'s link (dropped once that
// executor is gone, when the io_context is torn down anyway).
TimerHandle arm_asio_timer(boost::asio::io_context& io, Executor& owner, TimePoint deadline, Job fire);

}  // namespace platform::async::detail
