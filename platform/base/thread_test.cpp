#include "platform/base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace platform::base {
namespace {

std::string kernel_name_of(int tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(ThreadName, KernelPrefixNeverSplitsUtf8) {
  struct Case {
    std::string full;
    std::string kernel;
  };
  const Case cases[] = {
      {"notes-sqlite-writer", "notes-sqlite-wr"},
      {"tovrel-session-io", "tovrel-session-"},
      {"short", "short"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"", ""},
      // 14 ASCII bytes and a 2-byte letter: the letter would end at byte 16.
      {"abcdefghijklmn\u00e9x", "abcdefghijklmn"},
      // 13 bytes and a 3-byte character: cut before it.
      {"abcdefghijklm\u4e2d", "abcdefghijklm"},
      // 12 bytes and a 4-byte emoji ending at byte 16.
      {"abcdefghijkl\U0001F600", "abcdefghijkl"},
      // 11 bytes and a 4-byte emoji ending exactly at byte 15.
      {"abcdefghijk\U0001F600z", "abcdefghijk\U0001F600"},
  };
  for (const auto& c : cases) {
    const auto k = kernel_thread_name(c.full);
    EXPECT_EQ(k, c.kernel) << c.full;
    EXPECT_LE(k.size(), 15u);
  }
}

TEST(Thread, FullNameInRegistryAndPrefixInKernel) {
  std::string inside_name;
  std::string kernel_seen;
  int tid = 0;
  bool listed = false;
  auto t = Thread::spawn({.name = "notes-sqlite-writer", .stack_size = 256 * 1024}, [&] {
    inside_name = current_thread_name();
    tid = current_tid();
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    kernel_seen = buf;
    for (const auto& [id, name] : thread_names()) listed |= id == tid && name == "notes-sqlite-writer";
  });
  ASSERT_TRUE(t.has_value()) << t.error().display();
  EXPECT_EQ(t->name(), "notes-sqlite-writer");
  const int native = t->native_tid();
  EXPECT_EQ(t->join(), nullptr);
  EXPECT_EQ(inside_name, "notes-sqlite-writer");
  EXPECT_EQ(kernel_seen, "notes-sqlite-wr");
  EXPECT_EQ(tid, native);
  EXPECT_TRUE(listed);
  for (const auto& [id, name] : thread_names()) EXPECT_NE(id, tid) << "registry keeps an ended thread";
}

TEST(Thread, KernelNameVisibleInProc) {
  std::atomic<bool> release{false};
  std::atomic<bool> named{false};
  auto t = Thread::spawn({.name = "tovrel-session-io"}, [&] {
    named = true;
    while (!release) std::this_thread::yield();
  });
  ASSERT_TRUE(t.has_value());
  while (!named) std::this_thread::yield();
  EXPECT_EQ(kernel_name_of(t->native_tid()), "tovrel-session-");
  release = true;
  t->join();
}

TEST(Thread, StackSizeIsApplied) {
  std::size_t stack = 0;
  auto t = Thread::spawn({.name = "stack-check", .stack_size = 8 * 1024 * 1024}, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(t.has_value());
  t->join();
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(Thread, JoinReturnsEscapedException) {
  auto t = Thread::spawn({.name = "thrower"}, [] { throw std::runtime_error("boom"); });
  ASSERT_TRUE(t.has_value());
  std::exception_ptr e = t->join();
  ASSERT_NE(e, nullptr);
  try {
    std::rethrow_exception(e);
  } catch (const std::runtime_error& err) {
    EXPECT_STREQ(err.what(), "boom");
  }
  EXPECT_FALSE(t->joinable());
}

TEST(Thread, DestructorJoinsAndMainIsNamed) {
  std::atomic<int> ran{0};
  {
    auto t = Thread::spawn({.name = "joiner"}, [&] { ran = 1; });
    ASSERT_TRUE(t.has_value());
  }
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(current_thread_name(), "main");
}

TEST(Thread, SetCurrentThreadNameForForeignThreads) {
  std::string seen;
  std::jthread t([&] {
    set_current_thread_name("notes-ui-foreground-worker");
    seen = current_thread_name();
  });
  t.join();
  EXPECT_EQ(seen, "notes-ui-foreground-worker");
}

}  // namespace
}  // namespace platform::base
