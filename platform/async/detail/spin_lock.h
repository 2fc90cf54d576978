// platform/async/detail/spin_lock.h — the lock of channels, replies and join
// states.
//
// Their critical sections are a few dozen instructions, and the two sides of
// a hand-off (a task sending, the serving thread receiving) hit the same lock
// at a high rate. A plain mutex then sleeps in the kernel on nearly every
// collision; this one spins briefly first and only then waits on the atomic
// (a futex), so a collision costs a few hundred nanoseconds, not a system
// call on each side. Satisfies Lockable (use std::condition_variable_any for
// blocking waits).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::async::detail {

// A pause instruction: lets the sibling hyper-thread run while we spin.
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

class SpinLock {
 public:
  void lock() noexcept {
    std::uint32_t expected = 0;
    if (state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed)) {
      return;
    }
    lock_slow();
  }

  bool try_lock() noexcept {
    std::uint32_t expected = 0;
    return state_.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void unlock() noexcept {
    if (state_.exchange(0, std::memory_order_release) == kContended) state_.notify_one();
  }

 private:
  static constexpr std::uint32_t kLocked = 1;
  static constexpr std::uint32_t kContended = 2;  // locked, and someone may sleep on it

  void lock_slow() noexcept;

  std::atomic<std::uint32_t> state_{0};
};

}  // namespace platform::async::detail
