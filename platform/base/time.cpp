#include "platform/base/time.h"

#include <chrono>

namespace platform::base {
namespace {

std::atomic<const Clock*> g_clock{nullptr};

}  // namespace

std::int64_t SystemClock::now_ms() const {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return clamp_epoch_ms(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}


const Clock& current_clock() {
  const Clock* c = g_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : system_clock();
}

std::int64_t now_ms() { return current_clock().now_ms(); }

ScopedClockOverride::ScopedClockOverride(const Clock& clock)
    : previous_(g_clock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClockOverride::~ScopedClockOverride() { g_clock.store(previous_, std::memory_order_release); }

}  // namespace platform::base
