// platform/base/sequential_ids_testing.cpp — the deterministic id source of tests.
#include "platform/base/sequential_ids_testing.h"

namespace platform::base {

Uuid SequentialIdSource::next() {
  std::lock_guard lock(mu_);
  return Uuid::from_u128(next_++);
}

}  // namespace platform::base
