// platform/base/manual_clock_testing.h — a clock that only moves when told to,
// for tests (platform_base_testing).
//
//   ManualClock clock(1'700'000'000'000);
//   Service svc(clock);  clock.advance_ms(5);  clock.set_ms(10);   // may go back
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/time.h"

namespace platform::base {

// Thread-safe. Negative settings read as 0.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t ms = 0) : ms_(ms) {}
  std::int64_t now_ms() const override;
  void set_ms(std::int64_t ms) { ms_.store(ms); }
  void advance_ms(std::int64_t delta) { ms_.fetch_add(delta); }

 private:
  std::atomic<std::int64_t> ms_;
};

}  // namespace platform::base
