// platform/async/channel.h — multi-producer, single-consumer queues.
//
// Bounded (a job queue with room for 64):
//   auto [tx, rx] = pa::channel<Job>(64);
//   auto s = co_await tx.send(std::move(job));   // waits (without blocking) while full
//   if (!s) { /* s.error().reason: Closed or Cancelled; s.error().value: the job, back */ }
//   tx.send_blocking(std::move(job));             // from a plain thread
//   tx.try_send(std::move(job));                  // Full / Closed at once
//   // the consumer, a plain thread:
//   while (auto job = rx.recv_blocking()) run(*job);   // Closed: every sender gone, queue drained
//   // or a task:
//   auto job = co_await rx.recv();                // Closed, or Cancelled
//
// Unbounded:
//   auto [utx, urx] = pa::unbounded_channel<Event>();
//   utx.send(ev);                                 // never waits
//
// Closing: the channel closes when the last Sender is dropped (the receiver
// still drains what is queued, then gets Closed) or when the Receiver is
// dropped (queued values are dropped at once; every send fails and gives its
// value back). Receiver::close() refuses new values but keeps handing out the
// queued ones. Senders waiting for room are served in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/async/detail/context.h"
#include "platform/async/detail/spin_lock.h"
#include "platform/async/detail/wait_op.h"
#include "platform/async/detail/wait_list.h"
#include "platform/async/error.h"

namespace platform::async {

namespace detail {

template <class T>
struct SendNode {
  SendNode* prev = nullptr;
  SendNode* next = nullptr;
  bool linked = false;
  Waiter* waiter = nullptr;
  std::optional<T> value;           // handed to the queue on success
  std::optional<AsyncError> error;  // set on failure
};

template <class T>
struct RecvNode {
  Waiter* waiter = nullptr;
  std::optional<T> value;
  std::optional<AsyncError> error;
};

enum class PushResult { Ok, Full, Closed };

template <class T>
class ChannelCore {
 public:
  explicit ChannelCore(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // Under mu_. Moves from `v` only on Ok.
  PushResult try_push_locked(T& v) {
    if (closed_) return PushResult::Closed;
    if (recv_waiter_ != nullptr) {  // the queue is empty: hand the value over
      RecvNode<T>* r = std::exchange(recv_waiter_, nullptr);
      r->value.emplace(std::move(v));
      r->waiter->wake();
      return PushResult::Ok;
    }
    if (items_.size() >= capacity_ || !send_waiters_.empty()) return PushResult::Full;
    items_.push_back(std::move(v));
    has_items_.store(true, std::memory_order_relaxed);
    if (recv_blocked_) recv_cv_.notify_one();
    return PushResult::Ok;
  }

  // Under mu_. Empty (nullopt + no error), a value, or Closed.
  [[nodiscard]] std::expected<T, AsyncError> try_take_locked() {
    if (!items_.empty()) {
      T v = std::move(items_.front());
      items_.pop_front();
      refill_locked();
      has_items_.store(!items_.empty(), std::memory_order_relaxed);
      return v;
    }
    if (senders_ == 0 || closed_) return std::unexpected(AsyncError::Closed);
    return std::unexpected(AsyncError::Empty);
  }

  void add_sender() {
    std::lock_guard lock(mu_);
    ++senders_;
  }
  void drop_sender() {
    std::lock_guard lock(mu_);
    if (--senders_ != 0) return;
    if (recv_waiter_ != nullptr) {
      RecvNode<T>* r = std::exchange(recv_waiter_, nullptr);
      r->error = AsyncError::Closed;
      r->waiter->wake();
    }
    recv_cv_.notify_all();
  }
  void close(bool drop_items) {
    std::deque<T> dropped;  // destroyed after the lock is released
    {
      std::lock_guard lock(mu_);
      closed_ = true;
      if (drop_items) {
        dropped.swap(items_);
        has_items_.store(false, std::memory_order_relaxed);
      }
      while (SendNode<T>* s = send_waiters_.pop_front()) {
        s->error = AsyncError::Closed;
        s->waiter->wake();
      }
      send_cv_.notify_all();
    }
  }

  alignas(64) SpinLock mu_;  // not on the control block's line (reference counts)
  std::deque<T> items_;
  const std::size_t capacity_;
  std::size_t senders_ = 1;
  bool closed_ = false;  // the receiver closed it or went away: no new values
  WaitList<SendNode<T>> send_waiters_;
  RecvNode<T>* recv_waiter_ = nullptr;
  std::condition_variable_any recv_cv_;
  bool recv_blocked_ = false;
  std::atomic<bool> has_items_{false};  // a hint, read without the lock
  std::condition_variable_any send_cv_;
  std::size_t send_blocked_ = 0;

 private:
  // A slot came free: the first waiting sender's value moves in.
  void refill_locked() {
    if (closed_) return;
    if (SendNode<T>* s = send_waiters_.pop_front()) {
      items_.push_back(std::move(*s->value));
      s->value.reset();
      s->waiter->wake();
    } else if (send_blocked_ != 0) {
      send_cv_.notify_one();
    }
  }
};

template <class T>
class SendAwaitable : public WaitOp<SendAwaitable<T>> {
 public:
  SendAwaitable(ChannelCore<T>* core, T value) : core_(core) {
    node_.value.emplace(std::move(value));
    node_.waiter = this->waiter();
  }
  ~SendAwaitable() { this->leave(); }

  [[nodiscard]] std::expected<void, SendError<T>> await_resume() {
    this->end_wait();
    if (this->cancelled()) node_.error = AsyncError::Cancelled;
    if (!node_.error) return {};
    return std::unexpected(SendError<T>{std::move(*node_.value), *node_.error});
  }

 private:
  friend class WaitOp<SendAwaitable>;
  SpinLock& wait_lock() { return core_->mu_; }
  bool try_now_locked() {
    switch (core_->try_push_locked(*node_.value)) {
      case PushResult::Ok:
        node_.value.reset();
        return true;
      case PushResult::Closed:
        node_.error = AsyncError::Closed;
        return true;
      case PushResult::Full:
        break;
    }
    core_->send_waiters_.push_back(&node_);
    return false;
  }
  bool cancel_locked() {
    if (!node_.linked) return false;  // already served or failed
    core_->send_waiters_.unlink(&node_);
    return true;
  }
  void unpublish_locked() { core_->send_waiters_.unlink(&node_); }

  ChannelCore<T>* core_;  // kept alive by the Sender, which outlives the co_await
  SendNode<T> node_;
};

template <class T>
class RecvAwaitable : public WaitOp<RecvAwaitable<T>> {
 public:
  explicit RecvAwaitable(ChannelCore<T>* core) : core_(core) { node_.waiter = this->waiter(); }
  ~RecvAwaitable() { this->leave(); }

  [[nodiscard]] std::expected<T, AsyncError> await_resume() {
    this->end_wait();
    if (this->cancelled()) return std::unexpected(AsyncError::Cancelled);
    if (node_.value) return std::move(*node_.value);
    return std::unexpected(*node_.error);
  }

 private:
  friend class WaitOp<RecvAwaitable>;
  SpinLock& wait_lock() { return core_->mu_; }
  bool try_now_locked() {
    auto r = core_->try_take_locked();
    if (r) {
      node_.value.emplace(std::move(*r));
      return true;
    }
    if (r.error() == AsyncError::Closed) {
      node_.error = AsyncError::Closed;
      return true;
    }
    core_->recv_waiter_ = &node_;
    return false;
  }
  bool cancel_locked() {
    if (core_->recv_waiter_ != &node_) return false;  // already served
    core_->recv_waiter_ = nullptr;
    return true;
  }
  void unpublish_locked() {
    if (core_->recv_waiter_ == &node_) core_->recv_waiter_ = nullptr;
  }

  ChannelCore<T>* core_;  // kept alive by the Receiver, which outlives the co_await
  RecvNode<T> node_;
};

// What both sender kinds share: the count of live senders.
template <class T>
class SenderBase {
 public:
  SenderBase() = default;
  explicit SenderBase(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) {}
  SenderBase(const SenderBase& o) : core_(o.core_) {
    if (core_) core_->add_sender();
  }
  SenderBase(SenderBase&& o) noexcept : core_(std::move(o.core_)) {}
  SenderBase& operator=(SenderBase o) noexcept {
    std::swap(core_, o.core_);
    return *this;
  }
  ~SenderBase() {
    if (core_) core_->drop_sender();
  }

  bool valid() const noexcept { return core_ != nullptr; }
  // True once the receiver closed the channel or went away.
  bool is_closed() const {
    std::lock_guard lock(core_->mu_);
    return core_->closed_;
  }
  // True when both senders feed the same channel.
  bool same_channel(const SenderBase& o) const noexcept { return core_ == o.core_; }

 protected:
  [[nodiscard]] std::expected<void, SendError<T>> try_send_impl(T&& value) {
    std::lock_guard lock(core_->mu_);
    switch (core_->try_push_locked(value)) {
      case PushResult::Ok:
        return {};
      case PushResult::Full:
        return std::unexpected(SendError<T>{std::move(value), AsyncError::Full});
      case PushResult::Closed:
        break;
    }
    return std::unexpected(SendError<T>{std::move(value), AsyncError::Closed});
  }

  std::shared_ptr<ChannelCore<T>> core_;
};

}  // namespace detail

// The sending end of a bounded channel. Copy it for more producers.
template <class T>
class Sender : public detail::SenderBase<T> {
 public:
  using detail::SenderBase<T>::SenderBase;

  // co_await tx.send(v): queues v, waiting while the channel is full. Fails
  // with Closed (the receiver is gone or closed it) or Cancelled (the task
  // was cancelled while waiting); the value comes back in the error.
  [[nodiscard]] detail::SendAwaitable<T> send(T value) {
    return detail::SendAwaitable<T>(this->core_.get(), std::move(value));
  }

  // Blocks the calling thread while full. Never call it on a runtime worker.
  [[nodiscard]] std::expected<void, SendError<T>> send_blocking(T value) {
    auto& c = *this->core_;
    std::unique_lock lock(c.mu_);
    for (;;) {
      switch (c.try_push_locked(value)) {
        case detail::PushResult::Ok:
          return {};
        case detail::PushResult::Closed:
          return std::unexpected(SendError<T>{std::move(value), AsyncError::Closed});
        case detail::PushResult::Full:
          ++c.send_blocked_;
          c.send_cv_.wait(lock);
          --c.send_blocked_;
          break;
      }
    }
  }

  // Queues at once or fails with Full / Closed.
  [[nodiscard]] std::expected<void, SendError<T>> try_send(T value) { return this->try_send_impl(std::move(value)); }

  std::size_t capacity() const { return this->core_->capacity_; }
};

// The sending end of an unbounded channel. Copy it for more producers.
template <class T>
class UnboundedSender : public detail::SenderBase<T> {
 public:
  using detail::SenderBase<T>::SenderBase;

  // Queues at once; fails (value back) only when the receiver is gone or
  // closed the channel.
  [[nodiscard]] std::expected<void, SendError<T>> send(T value) { return this->try_send_impl(std::move(value)); }
};

// The receiving end of either kind. Move-only.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      release();
      core_ = std::move(o.core_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  bool valid() const noexcept { return core_ != nullptr; }

  // co_await rx.recv(): the next value; Closed once every sender is gone (or
  // the channel was closed) and the queue is drained; Cancelled when the task
  // was cancelled (no value is taken then).
  [[nodiscard]] detail::RecvAwaitable<T> recv() { return detail::RecvAwaitable<T>(core_.get()); }

  // Blocks the calling thread until a value or Closed. While values keep
  // coming it polls for a few microseconds before going to sleep: a serving
  // thread under load then takes jobs without a sleep/wake-up pair each.
  [[nodiscard]] std::expected<T, AsyncError> recv_blocking() {
    std::unique_lock lock(core_->mu_);
    for (;;) {
      auto r = core_->try_take_locked();
      if (r || r.error() == AsyncError::Closed) return r;
      lock.unlock();
      for (int i = 0; i < kPollSpins && !core_->has_items_.load(std::memory_order_relaxed); ++i) {
        detail::cpu_relax();
      }
      lock.lock();
      r = core_->try_take_locked();
      if (r || r.error() == AsyncError::Closed) return r;
      core_->recv_blocked_ = true;
      core_->recv_cv_.wait(lock);
      core_->recv_blocked_ = false;
    }
  }

  // A value at once, or Empty / Closed.
  [[nodiscard]] std::expected<T, AsyncError> try_recv() {
    std::lock_guard lock(core_->mu_);
    return core_->try_take_locked();
  }

  // Refuses new values (senders get Closed, waiting ones their value back);
  // what is queued can still be received.
  void close() { core_->close(false); }

  std::size_t size() const {
    std::lock_guard lock(core_->mu_);
    return core_->items_.size();
  }

 private:
  static constexpr int kPollSpins = 400;

  void release() {
    if (core_) {
      core_->close(true);
      core_.reset();
    }
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

// A bounded channel holding at most `capacity` values (0 is taken as 1).
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>(capacity);
  return {Sender<T>(core), Receiver<T>(core)};
}

template <class T>
std::pair<UnboundedSender<T>, Receiver<T>> unbounded_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>(std::numeric_limits<std::size_t>::max());
  return {UnboundedSender<T>(core), Receiver<T>(core)};
}

}  // namespace platform::async
