#include "platform/async/asio_support.h"

#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/async/detail/link.h"
#include "platform/async/detail/timer_state.h"

namespace platform::async::detail {

namespace {
thread_local void* tls_drain = nullptr;  // the innermost IoJobQueue::DrainFrame
}  // namespace

void IoJobQueue::post_drain_locked() {
  ++drains_;
  boost::asio::post(io_, [this] { drain(); });
}

void IoJobQueue::post(Job job) {
  std::lock_guard lock(mu_);
  jobs_.push_back(std::move(job));
  has_jobs_.store(true, std::memory_order_relaxed);
  if (drains_ == 0) post_drain_locked();
}

std::size_t IoJobQueue::take(std::array<Job, kBatch>& batch) {
  std::size_t n = 0;
  std::lock_guard lock(mu_);
  while (n < kBatch && !jobs_.empty()) {
    batch[n++] = std::move(jobs_.front());
    jobs_.pop_front();
  }
  bool more = !jobs_.empty();
  has_jobs_.store(more, std::memory_order_relaxed);
  if (more && drains_ < max_drains_) post_drain_locked();  // a backlog: let another worker help
  return n;
}

void IoJobQueue::drain() {
  DrainFrame frame{this, static_cast<DrainFrame*>(tls_drain)};
  tls_drain = &frame;
  std::array<Job, kBatch> batch;
  for (;;) {
    std::size_t n = take(batch);
    for (std::size_t i = 0; i < n; ++i) {
      batch[i]();
      batch[i] = nullptr;  // captures die in order, before the next job runs
    }
    if (frame.released) break;  // the jobs behind us went to another drain
    // Ran dry: poll a little for the next wake-up before going idle.
    for (int i = 0; i < kIdleSpins && !has_jobs_.load(std::memory_order_relaxed); ++i) cpu_relax();
    std::lock_guard lock(mu_);
    if (jobs_.empty() || drains_ > 1) {
      --drains_;
      break;
    }
  }
  tls_drain = frame.outer;
}

void IoJobQueue::release_current_drain(IoJobQueue& q) {
  auto* f = static_cast<DrainFrame*>(tls_drain);
  while (f != nullptr && f->queue != &q) f = f->outer;
  if (f == nullptr || f->released) return;
  std::lock_guard lock(q.mu_);
  f->released = true;
  --q.drains_;
  if (!q.jobs_.empty() && q.drains_ == 0) q.post_drain_locked();
}

namespace {

// The steady_timer is owned by its pending wait handler, so it never outlives
// the io_context; the state only points at it.
struct AsioTimer final : TimerState {
  std::weak_ptr<boost::asio::steady_timer> timer;
  std::shared_ptr<ExecutorLink> link;

  void release() noexcept override {
    link->post([t = timer] {
      if (auto sp = t.lock()) sp->cancel();
    });
  }
};

}  // namespace

TimerHandle arm_asio_timer(boost::asio::io_context& io, Executor& owner, TimePoint deadline, Job fire) {
  auto state = std::make_shared<AsioTimer>();
  state->fire = std::move(fire);
  state->link = owner.link();
  auto timer = std::make_shared<boost::asio::steady_timer>(io, deadline);
  state->timer = timer;
  timer->async_wait([timer, state](const boost::system::error_code& ec) {
    if (!ec) state->fire_now();
  });
  return TimerHandle(std::move(state));
}

}  // namespace platform::async::detail
