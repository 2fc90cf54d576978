// platform/base/time.h — wall-clock milliseconds, injectable in tests.
//
//   std::int64_t now = now_ms();                  // ms since the Unix epoch; 0 before 1970
//
// Components that take a clock:
//   Service svc(system_clock());                  // production
//   ManualClock clock(1'700'000'000'000);         // tests (manual_clock_testing.h)
//   Service svc(clock);  clock.advance_ms(5);  clock.set_ms(10);   // may go back
//
// Code that calls now_ms() directly (and Uuid::now_v7) follows a process-wide
// override while a ScopedClockOverride lives:
//   ManualClock clock(1000);
//   ScopedClockOverride use(clock);               // now_ms() == 1000 until `use` ends
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::base {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch; never negative (0 for a clock before 1970).
  virtual std::int64_t now_ms() const = 0;
};

// The system's real-time clock.
class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override;
};
const Clock& system_clock();

// The current time through the process-wide clock (the system clock unless a
// ScopedClockOverride is active).
std::int64_t now_ms();

// The clock that now_ms() reads.
const Clock& current_clock();

// Makes now_ms() read `clock` until destroyed; restores the previous clock.
// Meant for tests; the clock must outlive the override.
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(const Clock& clock);
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  const Clock* previous_;
};

// Converts a reading of std::chrono::system_clock style (ms, may be negative)
// into the convention above: negative becomes 0.
constexpr std::int64_t clamp_epoch_ms(std::int64_t ms) { return ms < 0 ? 0 : ms; }

}  // namespace platform::base
