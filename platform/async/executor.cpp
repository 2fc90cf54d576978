#include "platform/async/executor.h"

#include <atomic>
#include <exception>
#include <string>

#include "platform/async/detail/context.h"
#include "platform/async/detail/link.h"
#include "platform/async/detail/timer_state.h"
#include "platform/async/spawn.h"
#include "platform/async/task.h"
#include "platform/base/error.h"

namespace platform::async {

namespace {
thread_local Executor* tls_current = nullptr;
}  // namespace

namespace detail {

TimerHandle default_arm_timer(TimePoint deadline, Job fire);  // runtime.cpp

ExecutorLink::ExecutorLink(Executor* target) : target_(target) { head_.prev = head_.next = &head_; }

void ExecutorLink::post(Job job) {
  {
    std::lock_guard lock(mu_);
    if (target_ != nullptr) {
      target_->post(std::move(job));
      return;
    }
  }
  // Shut down: `job` is dropped here, outside the lock.
}

TimePoint ExecutorLink::now() {
  std::lock_guard lock(mu_);
  return target_ != nullptr ? target_->now() : Clock::now();
}

TimerHandle ExecutorLink::arm_timer(TimePoint deadline, Job fire) {
  std::lock_guard lock(mu_);
  if (target_ == nullptr) return {};
  return target_->arm_timer(deadline, std::move(fire));
}

bool ExecutorLink::add_root(RootNode* node) {
  std::lock_guard lock(roots_mu_);
  if (closed_) return false;
  node->next = &head_;
  node->prev = head_.prev;
  head_.prev->next = node;
  head_.prev = node;
  return true;
}

void ExecutorLink::remove_root(RootNode* node) {
  std::lock_guard lock(roots_mu_);
  if (node->prev == nullptr) return;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = node->next = nullptr;
}

std::vector<std::coroutine_handle<>> ExecutorLink::close() {
  {
    std::lock_guard lock(mu_);
    target_ = nullptr;
  }
  std::vector<std::coroutine_handle<>> frames;
  std::lock_guard lock(roots_mu_);
  closed_ = true;
  for (RootNode* n = head_.next; n != &head_;) {
    RootNode* next = n->next;
    frames.push_back(n->frame);
    n->prev = n->next = nullptr;
    n = next;
  }
  head_.prev = head_.next = &head_;
  return frames;
}

const TaskContext* fallback_context() {
  thread_local TaskContext ctx;
  Executor* e = current_executor();
  if (e == nullptr) {
    base::fatal("platform::async: a task waited outside any executor; spawn it or use block_on");
  }
  ctx.executor = e->link();
  ctx.token = {};
  return &ctx;
}

void fail_empty_task() { base::fatal("platform::async: awaited an empty Task"); }

void fail_joined_twice() { base::fatal("platform::async: a JoinHandle was joined twice"); }

std::uint64_t next_task_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::string exception_message(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return {};
  }
}

}  // namespace detail

bool TimerHandle::cancel() {
  if (!state_ || !state_->claim()) return false;
  state_->fire = nullptr;
  state_->release();
  return true;
}

Executor::Executor() : link_(std::make_shared<detail::ExecutorLink>(this)) {}

Executor::~Executor() { shut_down(); }

TimerHandle Executor::arm_timer(TimePoint deadline, Job fire) {
  return detail::default_arm_timer(deadline, std::move(fire));
}

void Executor::shut_down() {
  for (std::coroutine_handle<> frame : link_->close()) frame.destroy();
}

Executor* current_executor() { return tls_current; }

ExecutorScope::ExecutorScope(Executor& executor) : previous_(tls_current) { tls_current = &executor; }

ExecutorScope::~ExecutorScope() { tls_current = previous_; }

}  // namespace platform::async
