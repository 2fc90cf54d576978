// platform/async/oneshot.h — a single reply from one thread or task to another.
//
//   auto [reply, answer] = pa::oneshot::channel<Result>();
//   queue.send(Job{..., std::move(reply)});
//   auto r = co_await answer.recv();      // Closed when the sender was dropped unsent
//   // r = answer.recv_blocking();        // from a plain thread
//
//   // the serving side:
//   if (job.reply.is_closed()) return;   // nobody waits any more: skip the work
//   auto sent = job.reply.send(compute());   // fails with the value back if the receiver is gone
//
// Either end can tell the other went away: the receiver gets Closed when the
// sender is dropped without sending; Sender::is_closed() and send() see a
// dropped (or closed) receiver.
#pragma once

#include <atomic>
#include <cstdint>
#include <coroutine>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"
#include "platform/async/detail/wait_op.h"
#include "platform/async/error.h"

namespace platform::async::oneshot {

namespace detail {

using async::detail::SpinLock;
using async::detail::Waiter;

template <class T>
struct State {
  SpinLock mu;
  std::optional<T> value;
  bool sender_done = false;                 // sent, or dropped unsent
  std::atomic<bool> receiver_gone{false};  // dropped or closed
  Waiter* waiter = nullptr;                 // an awaiting receiver
  std::optional<AsyncError>* waiter_error = nullptr;
  std::atomic<std::uint32_t> signal{0};     // a blocking receiver sleeps on it
  bool blocked = false;

  // Under mu.
  void wake_locked(std::optional<AsyncError> error) {
    if (waiter != nullptr) {
      *waiter_error = error;
      waiter_error = nullptr;
      std::exchange(waiter, nullptr)->wake();
    }
    if (blocked) {
      signal.store(1, std::memory_order_release);
      signal.notify_one();
    }
  }
};

template <class T>
class RecvAwaitable : public async::detail::WaitOp<RecvAwaitable<T>> {
 public:
  explicit RecvAwaitable(State<T>* s) : s_(s) {}
  ~RecvAwaitable() { this->leave(); }

  [[nodiscard]] std::expected<T, AsyncError> await_resume() {
    this->end_wait();
    if (this->cancelled()) return std::unexpected(AsyncError::Cancelled);
    if (error_) return std::unexpected(*error_);
    std::lock_guard lock(s_->mu);
    if (!s_->value) return std::unexpected(AsyncError::Closed);
    T v = std::move(*s_->value);
    s_->value.reset();
    return v;
  }

 private:
  friend class async::detail::WaitOp<RecvAwaitable>;
  SpinLock& wait_lock() { return s_->mu; }
  bool try_now_locked() {
    if (s_->value || s_->sender_done) return true;  // await_resume sorts it out
    s_->waiter = this->waiter();
    s_->waiter_error = &error_;
    return false;
  }
  bool cancel_locked() {
    if (s_->waiter != this->waiter()) return false;
    unpublish_locked();
    return true;
  }
  void unpublish_locked() {
    if (s_->waiter != this->waiter()) return;
    s_->waiter = nullptr;
    s_->waiter_error = nullptr;
  }

  State<T>* s_;  // kept alive by the Receiver, which outlives the co_await
  std::optional<AsyncError> error_;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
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

  bool valid() const noexcept { return s_ != nullptr; }

  // Delivers the value (once). Fails with Closed, the value back, when the
  // receiver is gone or closed, or when this sender already sent.
  [[nodiscard]] std::expected<void, SendError<T>> send(T value) {
    if (!s_) return std::unexpected(SendError<T>{std::move(value), AsyncError::Closed});
    std::shared_ptr<detail::State<T>> s = std::move(s_);
    std::lock_guard lock(s->mu);
    s->sender_done = true;
    if (s->receiver_gone.load(std::memory_order_relaxed)) {
      s->wake_locked(AsyncError::Closed);
      return std::unexpected(SendError<T>{std::move(value), AsyncError::Closed});
    }
    s->value.emplace(std::move(value));
    s->wake_locked(std::nullopt);
    return {};
  }

  // True once the receiver was dropped or closed: nobody will read a value.
  bool is_closed() const { return !s_ || s_->receiver_gone.load(std::memory_order_acquire); }

 private:
  void release() {
    if (!s_) return;
    std::shared_ptr<detail::State<T>> s = std::move(s_);  // outlives the lock
    std::lock_guard lock(s->mu);
    s->sender_done = true;
    s->wake_locked(AsyncError::Closed);
  }

  std::shared_ptr<detail::State<T>> s_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::State<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      close();
      s_ = std::move(o.s_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  bool valid() const noexcept { return s_ != nullptr; }

  // co_await answer.recv(): the value; Closed if the sender was dropped
  // without sending; Cancelled if the task was cancelled. Once.
  [[nodiscard]] detail::RecvAwaitable<T> recv() { return detail::RecvAwaitable<T>(s_.get()); }

  // Blocks the calling thread for the value or Closed.
  [[nodiscard]] std::expected<T, AsyncError> recv_blocking() {
    std::unique_lock lock(s_->mu);
    if (!s_->value && !s_->sender_done) {
      s_->blocked = true;
      lock.unlock();
      s_->signal.wait(0, std::memory_order_acquire);  // set once, after the outcome
      lock.lock();
    }
    return take_locked();
  }

  // The value if it is there, else Empty, or Closed.
  [[nodiscard]] std::expected<T, AsyncError> try_recv() {
    std::lock_guard lock(s_->mu);
    if (!s_->value && !s_->sender_done) return std::unexpected(AsyncError::Empty);
    return take_locked();
  }

  // Tells the sender nobody waits any more; a value already sent is dropped.
  // Ends this receiver (as dropping it does).
  void close() {
    if (!s_) return;
    std::optional<T> dropped;  // destroyed after the lock
    {
      std::lock_guard lock(s_->mu);
      s_->receiver_gone.store(true, std::memory_order_release);
      dropped = std::move(s_->value);
      s_->value.reset();
    }
    s_.reset();
  }

 private:
  [[nodiscard]] std::expected<T, AsyncError> take_locked() {
    if (!s_->value) return std::unexpected(AsyncError::Closed);
    T v = std::move(*s_->value);
    s_->value.reset();
    return v;
  }

  std::shared_ptr<detail::State<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto s = std::make_shared<detail::State<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace platform::async::oneshot
