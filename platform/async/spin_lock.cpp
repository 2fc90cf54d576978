#include "platform/async/detail/spin_lock.h"

namespace platform::async::detail {

void SpinLock::lock_slow() noexcept {
  for (int i = 0; i < 256; ++i) {
    cpu_relax();
    std::uint32_t expected = 0;
    if (state_.load(std::memory_order_relaxed) == 0 &&
        state_.compare_exchange_weak(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed)) {
      return;
    }
  }
  // Sleep until the holder leaves. Taking it as "contended" makes the unlock
  // that follows wake the next sleeper, if any.
  while (state_.exchange(kContended, std::memory_order_acquire) != 0) state_.wait(kContended, std::memory_order_relaxed);
}

}  // namespace platform::async::detail
