// platform/base/thread.h — named threads with a chosen stack size.
//
//   auto t = Thread::spawn({.name = "notes-sqlite-writer", .stack_size = 2 << 20},
//                          [q] { run_writer(q); });
//   if (!t) return std::unexpected(...t.error().display()...);   // "failed to spawn thread notes-sqlite-writer: ..."
//   ...
//   t->join();                                    // returns the exception the body threw, if any
//
//   current_thread_name();                        // "notes-sqlite-writer" inside that thread
//
// Linux gives a thread 15 bytes of name. The full name is kept in our own
// registry (current_thread_name(), thread_names()) for logs and diagnostics;
// the kernel gets the longest prefix of at most 15 bytes that does not split
// a UTF-8 sequence ("notes-sqlite-wr").
//
// A Thread that is still joinable when destroyed is joined (like std::jthread);
// call detach() to let it run on.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>  // std::move_only_function
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace platform::base {

struct ThreadOptions {
  std::string name;            // full name; empty: unnamed
  std::size_t stack_size = 0;  // bytes; 0: the system default
};

struct ThreadSpawnError {
  std::string name;  // the thread's name
  int code = 0;      // errno value from pthread_create / pthread_attr_setstacksize
  std::string display() const;  // "failed to spawn thread <name>: <strerror>"
};

class Thread {
 public:
  Thread() = default;
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;  // joins the thread it replaces
  ~Thread();

  [[nodiscard]] static Result<Thread, ThreadSpawnError> spawn(ThreadOptions options,
                                                              std::move_only_function<void()> body);

  bool joinable() const { return state_ != nullptr; }
  // Waits for the thread. Returns the exception that escaped its body
  // (nullptr when it returned normally). No-op when not joinable.
  std::exception_ptr join();
  void detach();

  const std::string& name() const;
  // Kernel thread id (gettid) of the running thread; 0 when not joinable.
  int native_tid() const;

  struct State;  // shared by the handle and the running thread; opaque

 private:
  std::shared_ptr<State> state_;
};

// The full name of the calling thread: the one given at spawn or by
// set_current_thread_name; otherwise "main" on the process's main thread and
// the kernel's name elsewhere.
std::string current_thread_name();

// Names the calling thread (registry + kernel prefix). For threads started
// outside Thread::spawn, e.g. the UI main thread.
void set_current_thread_name(std::string_view name);

// The longest prefix of `name` of at most `max_bytes` bytes that does not cut
// a UTF-8 sequence in two. Linux thread names take 15.
std::string_view kernel_thread_name(std::string_view name, std::size_t max_bytes = 15);

// Snapshot of the registry: (kernel tid, full name) of every live named thread.
std::vector<std::pair<int, std::string>> thread_names();

// gettid() of the calling thread.
int current_tid();

}  // namespace platform::base
