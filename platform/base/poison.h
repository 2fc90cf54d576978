// platform/base/poison.h — locks that are poisoned by a holder that threw.
//
// When an exception leaves a scope that holds the lock, the protected value
// may be half-changed: the lock becomes poisoned, and the next thread that
// takes it stops the program with the lock's message.
//
//   PoisonMutex<std::deque<Job>> queue("job queue poisoned");
//   {
//     auto q = queue.lock();                      // fatal("job queue poisoned") if poisoned
//     q->push_back(job);
//   }
//
//   PoisonRwLock<Scope> scope("workspace scope poisoned");
//   { auto r = scope.read();  copy = *r; }        // shared
//   { auto w = scope.write(); w->workspace_id = id; }
//
//   PoisonMutex<> gate("gate poisoned");          // no value: just a lock
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/base/error.h"

namespace platform::base {

namespace detail {

// What both lock kinds share: the message and the poisoned flag.
class PoisonState {
 public:
  explicit PoisonState(std::string message) : message_(std::move(message)) {}
  bool is_poisoned() const { return poisoned_.load(); }
  const std::string& message() const { return message_; }
  void poison() { poisoned_.store(true); }

 private:
  std::string message_;
  std::atomic<bool> poisoned_{false};
};

// Exclusive access to a value under `Lock`. A guard destroyed while an
// exception unwinds through its scope (more exceptions in flight than when
// it was made) poisons the lock.
template <class T, class Lock>
class PoisoningGuard {
 public:
  PoisoningGuard(T& value, PoisonState& state, Lock lock)
      : value_(&value), state_(&state), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
  PoisoningGuard(PoisoningGuard&& o) noexcept
      : value_(o.value_), state_(std::exchange(o.state_, nullptr)), lock_(std::move(o.lock_)), exceptions_(o.exceptions_) {}
  PoisoningGuard& operator=(PoisoningGuard&&) = delete;
  ~PoisoningGuard() {
    if (state_ != nullptr && std::uncaught_exceptions() > exceptions_) state_->poison();
  }

  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }
  // The underlying lock, e.g. for a condition variable: cv.wait(guard.lock()).
  Lock& lock() { return lock_; }

 private:
  T* value_;
  PoisonState* state_;
  Lock lock_;
  int exceptions_;
};

// Takes `lock`; stops the program with `message` when the lock is poisoned.
template <class T, class Lock>
PoisoningGuard<T, Lock> take_or_stop(T& value, PoisonState& state, Lock lock, std::string_view message) {
  if (state.is_poisoned()) fatal(message);
  return PoisoningGuard<T, Lock>(value, state, std::move(lock));
}

}  // namespace detail

template <class T = std::monostate>
class PoisonMutex {
 public:
  using Guard = detail::PoisoningGuard<T, std::unique_lock<std::mutex>>;

  explicit PoisonMutex(std::string message, T value = T{}) : state_(std::move(message)), value_(std::move(value)) {}

  // Locks; stops the program with the lock's message when it is poisoned.
  Guard lock() { return lock(state_.message()); }
  Guard lock(std::string_view message) {
    return detail::take_or_stop(value_, state_, std::unique_lock<std::mutex>(mu_), message);
  }

  bool is_poisoned() const { return state_.is_poisoned(); }
  const std::string& message() const { return state_.message(); }

 private:
  detail::PoisonState state_;
  std::mutex mu_;
  T value_;
};

template <class T = std::monostate>
class PoisonRwLock {
 public:
  // Only a writer that throws poisons the lock; a reader cannot change the value.
  class ReadGuard {
   public:
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }

   private:
    friend class PoisonRwLock;
    ReadGuard(const T& value, std::shared_lock<std::shared_mutex> lock) : value_(&value), lock_(std::move(lock)) {}
    const T* value_;
    std::shared_lock<std::shared_mutex> lock_;
  };
  using WriteGuard = detail::PoisoningGuard<T, std::unique_lock<std::shared_mutex>>;

  explicit PoisonRwLock(std::string message, T value = T{}) : state_(std::move(message)), value_(std::move(value)) {}

  ReadGuard read() { return read(state_.message()); }
  ReadGuard read(std::string_view message) {
    std::shared_lock<std::shared_mutex> lock(mu_);
    if (state_.is_poisoned()) fatal(message);
    return ReadGuard(value_, std::move(lock));
  }
  WriteGuard write() { return write(state_.message()); }
  WriteGuard write(std::string_view message) {
    return detail::take_or_stop(value_, state_, std::unique_lock<std::shared_mutex>(mu_), message);
  }

  bool is_poisoned() const { return state_.is_poisoned(); }
  const std::string& message() const { return state_.message(); }

 private:
  detail::PoisonState state_;
  std::shared_mutex mu_;
  T value_;
};

}  // namespace platform::base
