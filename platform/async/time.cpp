#include "platform/async/time.h"

namespace platform::async {

namespace detail {

SleepAwaitable::~SleepAwaitable() {
  cancel_.reset();
  if (shared_) {
    std::lock_guard lock(shared_->mu);
    shared_->waiter = nullptr;
  }
  timer_.cancel();
}

bool SleepAwaitable::suspend(std::coroutine_handle<> h, const TaskContext* ctx) {
  if (ctx->token.stop_requested()) {
    cancelled_now_ = true;
    return false;
  }
  TimePoint now = ctx->executor->now();
  TimePoint deadline = deadline_ ? *deadline_ : now + delay_;
  if (deadline <= now) return false;
  waiter_.prepare(h, ctx);
  shared_ = std::make_shared<SleepShared>();
  shared_->waiter = &waiter_;
  timer_ = ctx->executor->arm_timer(deadline, [s = shared_] { s->finish(false); });
  if (ctx->token.stop_possible()) cancel_.emplace(ctx->token, CancelHook{&SleepAwaitable::on_cancel, this});
  return waiter_.finish_suspend();
}

void SleepAwaitable::on_cancel(void* self) noexcept { static_cast<SleepAwaitable*>(self)->shared_->finish(true); }

std::expected<void, AsyncError> SleepAwaitable::await_resume() {
  cancel_.reset();
  if (cancelled_now_) return std::unexpected(AsyncError::Cancelled);
  if (shared_ && shared_->cancelled) {
    timer_.cancel();
    return std::unexpected(AsyncError::Cancelled);
  }
  return {};
}

}  // namespace detail

Task<std::expected<TimePoint, AsyncError>> Interval::tick() {
  const Duration period = period_ > Duration::zero() ? period_ : Duration(1);
  TimePoint now = co_await this_task::now();
  if (!next_) next_ = now;
  const TimePoint due = *next_;
  if (due > now) {
    auto slept = co_await sleep_until(due);
    if (!slept) co_return std::unexpected(slept.error());
    now = co_await this_task::now();
  } else if (co_await this_task::is_cancelled()) {
    co_return std::unexpected(AsyncError::Cancelled);
  }
  // The next deadline is the first one after now: missed ticks are skipped.
  next_ = due + period * ((now - due) / period + 1);
  co_return due;
}

}  // namespace platform::async
