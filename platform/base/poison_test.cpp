#include "platform/base/poison.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace platform::base {
namespace {

void throw_while_holding(PoisonMutex<std::deque<int>>& queue) {
  try {
    auto q = queue.lock();
    q->push_back(1);
    throw std::runtime_error("job failed halfway");
  } catch (const std::runtime_error&) {
  }
}

TEST(Poison, NormalUseDoesNotPoison) {
  PoisonMutex<std::deque<int>> queue("job queue poisoned");
  { queue.lock()->push_back(1); }
  // An exception thrown and caught entirely inside the guard's scope does not
  // poison: the guard itself is not unwound.
  {
    auto q = queue.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
    q->push_back(2);
  }
  EXPECT_FALSE(queue.is_poisoned());
  EXPECT_EQ(queue.lock()->size(), 2u);
}

TEST(Poison, ThrowingHolderPoisons) {
  PoisonMutex<std::deque<int>> queue("job queue poisoned");
  throw_while_holding(queue);
  EXPECT_TRUE(queue.is_poisoned());
}

TEST(Poison, ReaderThatThrowsDoesNotPoisonRwLock) {
  PoisonRwLock<int> scope("workspace scope poisoned", 1);
  try {
    auto r = scope.read();
    throw std::runtime_error("reader failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(scope.is_poisoned());
  { *scope.write() = 2; }
  EXPECT_EQ(*scope.read(), 2);
  try {
    auto w = scope.write();
    *w = 3;
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(scope.is_poisoned());
}

TEST(PoisonDeathTest, NextUserStopsWithTheLocksMessage) {
  PoisonMutex<std::deque<int>> queue("job queue poisoned");
  throw_while_holding(queue);
  EXPECT_DEATH({ auto q = queue.lock(); }, "^job queue poisoned\n");

  PoisonRwLock<int> scope("workspace scope poisoned");
  try {
    auto w = scope.write();
    throw std::runtime_error("writer failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_DEATH({ auto r = scope.read(); }, "workspace scope poisoned");
  EXPECT_DEATH({ auto w = scope.write(); }, "workspace scope poisoned");
  EXPECT_DEATH({ auto w = scope.write("scope poisoned at selection"); }, "scope poisoned at selection");
}

}  // namespace
}  // namespace platform::base
