// platform/async/watch.h — a latest value that many can observe.
//
//   auto [tx, rx] = pa::watch::channel<Status>(Status::Idle);
//   tx.send(Status::Syncing);                   // fails (value back) when no receiver is left
//   tx.send_replace(Status::Idle);              // always stores; returns the old value
//   Status now = *rx.borrow();                  // read without marking it seen
//   while ((co_await rx.changed()).has_value()) // waits for a value not yet seen
//     show(*rx.borrow_and_update());
//   // changed() fails with Closed once the sender is gone, Cancelled on cancellation.
//
// Receivers are copyable (a copy starts with the same seen version);
// Sender::subscribe() makes one that has seen the current value.
#pragma once

#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"
#include "platform/async/detail/wait_op.h"
#include "platform/async/detail/wait_list.h"
#include "platform/async/error.h"

namespace platform::async::watch {

namespace detail {

using async::detail::SpinLock;
using async::detail::Waiter;
using async::detail::WaitList;

struct ChangedNode {
  ChangedNode* prev = nullptr;
  ChangedNode* next = nullptr;
  bool linked = false;
  Waiter* waiter = nullptr;
  std::optional<AsyncError> error;
};

template <class T>
struct State {
  explicit State(T initial) : value(std::move(initial)) {}

  mutable std::shared_mutex value_mu;
  T value;
  std::uint64_t version = 1;  // under value_mu

  SpinLock wait_mu;
  bool sender_alive = true;  // under wait_mu
  std::size_t receivers = 0;  // under wait_mu
  WaitList<ChangedNode> waiters;
  std::condition_variable_any cv;  // blocking waiters

  std::uint64_t current_version() const {
    std::shared_lock lock(value_mu);
    return version;
  }
  void wake_all_locked(std::optional<AsyncError> error) {
    while (ChangedNode* n = waiters.pop_front()) {
      n->error = error;
      n->waiter->wake();
    }
    cv.notify_all();
  }
};

template <class T>
class ChangedAwaitable : public async::detail::WaitOp<ChangedAwaitable<T>> {
 public:
  ChangedAwaitable(State<T>* s, std::uint64_t* seen) : s_(s), seen_(seen) { node_.waiter = this->waiter(); }
  ~ChangedAwaitable() { this->leave(); }

  // Success marks the new version seen.
  [[nodiscard]] std::expected<void, AsyncError> await_resume() {
    this->end_wait();
    if (this->cancelled()) return std::unexpected(AsyncError::Cancelled);
    std::uint64_t v = s_->current_version();
    if (v != *seen_) {  // also after Closed: a last value sent before the sender went away
      *seen_ = v;
      return {};
    }
    return std::unexpected(node_.error.value_or(AsyncError::Closed));
  }

 private:
  friend class async::detail::WaitOp<ChangedAwaitable>;
  SpinLock& wait_lock() { return s_->wait_mu; }
  // A send bumps the version before it takes wait_mu, so a version read here
  // that is still the seen one guarantees the send will wake us.
  bool try_now_locked() {
    if (s_->current_version() != *seen_ || !s_->sender_alive) return true;
    s_->waiters.push_back(&node_);
    return false;
  }
  bool cancel_locked() {
    if (!node_.linked) return false;
    s_->waiters.unlink(&node_);
    return true;
  }
  void unpublish_locked() { s_->waiters.unlink(&node_); }

  State<T>* s_;
  std::uint64_t* seen_;
  ChangedNode node_;
};

}  // namespace detail

// A read of the current value; holds a shared lock: keep it short and never
// across a co_await.
template <class T>
class Ref {
 public:
  Ref(std::shared_lock<std::shared_mutex> lock, const T* value, bool changed)
      : lock_(std::move(lock)), value_(value), changed_(changed) {}
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  // Whether this value was not yet seen by the receiver that borrowed it.
  bool has_changed() const { return changed_; }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  const T* value_;
  bool changed_;
};

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::State<T>> s) : s_(std::move(s)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& o) noexcept {
    if (this != &o) {
      release();
      s_ = std::move(o.s_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Stores `value` and wakes every waiting receiver. Fails (value back,
  // nothing stored) when no receiver is left.
  [[nodiscard]] std::expected<void, SendError<T>> send(T value) {
    {
      std::lock_guard lock(s_->wait_mu);
      if (s_->receivers == 0) return std::unexpected(SendError<T>{std::move(value), AsyncError::Closed});
    }
    send_replace(std::move(value));
    return {};
  }

  // Stores `value` whether or not anyone listens; returns the previous one.
  T send_replace(T value) {
    {
      std::unique_lock lock(s_->value_mu);
      std::swap(s_->value, value);
      ++s_->version;
    }
    std::lock_guard lock(s_->wait_mu);
    s_->wake_all_locked(std::nullopt);
    return value;
  }

  Ref<T> borrow() const { return Ref<T>(std::shared_lock(s_->value_mu), &s_->value, false); }

  // A new receiver that has seen the current value.
  Receiver<T> subscribe() const { return Receiver<T>(s_, s_->current_version()); }

  std::size_t receiver_count() const {
    std::lock_guard lock(s_->wait_mu);
    return s_->receivers;
  }
  // True when no receiver is left.
  bool is_closed() const { return receiver_count() == 0; }

 private:
  void release() {
    if (!s_) return;
    std::shared_ptr<detail::State<T>> s = std::move(s_);  // outlives the lock
    std::lock_guard lock(s->wait_mu);
    s->sender_alive = false;
    s->wake_all_locked(AsyncError::Closed);
  }

  std::shared_ptr<detail::State<T>> s_;
};

template <class T>
class Receiver {
 public:
  Receiver(std::shared_ptr<detail::State<T>> s, std::uint64_t seen) : s_(std::move(s)), seen_(seen) {
    std::lock_guard lock(s_->wait_mu);
    ++s_->receivers;
  }
  Receiver(const Receiver& o) : Receiver(o.s_, o.seen_) {}
  Receiver(Receiver&& o) noexcept : s_(std::move(o.s_)), seen_(o.seen_) {}
  Receiver& operator=(Receiver o) noexcept {
    std::swap(s_, o.s_);
    std::swap(seen_, o.seen_);
    return *this;
  }
  ~Receiver() {
    if (!s_) return;
    std::lock_guard lock(s_->wait_mu);
    --s_->receivers;
  }

  // The current value, not marked seen.
  Ref<T> borrow() const {
    std::shared_lock lock(s_->value_mu);
    bool changed = s_->version != seen_;
    return Ref<T>(std::move(lock), &s_->value, changed);
  }
  // The current value, marked seen.
  Ref<T> borrow_and_update() {
    std::shared_lock lock(s_->value_mu);
    bool changed = s_->version != seen_;
    seen_ = s_->version;
    return Ref<T>(std::move(lock), &s_->value, changed);
  }

  // Whether a value not yet seen is there; Closed once the sender is gone.
  [[nodiscard]] std::expected<bool, AsyncError> has_changed() const {
    std::lock_guard lock(s_->wait_mu);
    if (!s_->sender_alive) return std::unexpected(AsyncError::Closed);
    return s_->current_version() != seen_;
  }

  // co_await rx.changed(): waits for a value this receiver has not seen and
  // marks it seen. Closed once the sender is gone (after any last change was
  // reported); Cancelled on cancellation.
  [[nodiscard]] detail::ChangedAwaitable<T> changed() { return detail::ChangedAwaitable<T>(s_.get(), &seen_); }

  // The same, blocking the calling thread.
  [[nodiscard]] std::expected<void, AsyncError> changed_blocking() {
    std::unique_lock lock(s_->wait_mu);
    s_->cv.wait(lock, [&] { return s_->current_version() != seen_ || !s_->sender_alive; });
    std::uint64_t v = s_->current_version();
    if (v == seen_) return std::unexpected(AsyncError::Closed);
    seen_ = v;
    return {};
  }

 private:
  std::shared_ptr<detail::State<T>> s_;
  std::uint64_t seen_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel(T initial) {
  auto s = std::make_shared<detail::State<T>>(std::move(initial));
  Receiver<T> rx(s, s->version);
  return {Sender<T>(std::move(s)), std::move(rx)};
}

}  // namespace platform::async::watch
