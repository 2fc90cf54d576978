// platform/base/sequential_ids_testing.h — deterministic ids for tests
// (platform_base_testing).
//
//   SequentialIdSource ids(1);   // 00000000-...-000000000001, ...02, ...
#pragma once

#include <mutex>

#include "platform/base/u128.h"
#include "platform/base/uuid.h"

namespace platform::base {

// Each call returns Uuid::from_u128(next++), for both kinds. Thread-safe.
class SequentialIdSource final : public IdSource {
 public:
  explicit SequentialIdSource(u128 first = 1) : next_(first) {}
  Uuid new_v4() override { return next(); }
  Uuid new_v7() override { return next(); }
  Uuid next();

 private:
  std::mutex mu_;
  u128 next_;
};

}  // namespace platform::base
