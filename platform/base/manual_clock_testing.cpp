// platform/base/manual_clock_testing.cpp — the hand-set clock of tests.
#include "platform/base/manual_clock_testing.h"

namespace platform::base {

std::int64_t ManualClock::now_ms() const { return clamp_epoch_ms(ms_.load()); }

}  // namespace platform::base
