// platform/async/error.h — the runtime's failures, as values.
//
//   auto r = co_await rx.recv();            // std::expected<Job, AsyncError>
//   if (!r) log(display(r.error()));         // "channel closed"
//
//   auto s = co_await tx.send(std::move(job));   // std::expected<void, SendError<Job>>
//   if (!s) { Job back = std::move(s.error().value); ... }   // the value comes back
//
//   auto j = co_await std::move(handle);     // std::expected<int, JoinError>
//   j.error().display();                     // "task 7 was cancelled"
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace platform::async {

enum class AsyncError {
  Closed,       // the other end of a channel went away (or the channel was closed)
  Cancelled,    // the waiting task was cancelled
  TimedOut,     // timeout(): the deadline passed first
  Full,         // try_send / try_post: no room right now
  Empty,        // try_recv: nothing there right now
  ThreadStart,  // a thread the operation needed could not be started
};

// "channel closed", "operation was cancelled", "deadline has elapsed",
// "no available capacity", "receiving on an empty channel",
// "failed to start a thread".
std::string_view display(AsyncError e);

// A send that failed hands the value back.
template <class T>
struct SendError {
  T value;
  AsyncError reason = AsyncError::Closed;

  std::string display() const { return std::string(async::display(reason)); }
};

enum class JoinErrorKind {
  Cancelled,  // aborted, or its executor shut down before it finished
  Panicked,   // an exception escaped the task
  Rejected,   // never started: the blocking pool refused it (full, shut down, no thread)
};

struct JoinError {
  JoinErrorKind kind = JoinErrorKind::Cancelled;
  std::uint64_t task_id = 0;
  std::string message;            // Panicked: the exception's what(); Rejected: the reason
  std::exception_ptr exception;   // Panicked: the exception itself (for rethrowing)

  bool is_cancelled() const { return kind == JoinErrorKind::Cancelled; }
  bool is_panic() const { return kind == JoinErrorKind::Panicked; }
  // "task 7 was cancelled", "task 7 panicked", "task 7 panicked with message \"boom\"",
  // "task 7 was rejected: no available capacity"
  std::string display() const;
};

}  // namespace platform::async
