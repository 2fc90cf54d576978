#include "platform/async/error.h"

#include "platform/base/format.h"

namespace platform::async {

std::string_view display(AsyncError e) {
  switch (e) {
    case AsyncError::Closed:
      return "channel closed";
    case AsyncError::Cancelled:
      return "operation was cancelled";
    case AsyncError::TimedOut:
      return "deadline has elapsed";
    case AsyncError::Full:
      return "no available capacity";
    case AsyncError::Empty:
      return "receiving on an empty channel";
    case AsyncError::ThreadStart:
      return "failed to start a thread";
  }
  return "unknown async error";
}

std::string JoinError::display() const {
  switch (kind) {
    case JoinErrorKind::Cancelled:
      return fmt::format("task {} was cancelled", task_id);
    case JoinErrorKind::Panicked:
      if (message.empty()) return fmt::format("task {} panicked", task_id);
      return fmt::format("task {} panicked with message \"{}\"", task_id, message);
    case JoinErrorKind::Rejected:
      return fmt::format("task {} was rejected: {}", task_id, message);
  }
  return fmt::format("task {} failed", task_id);
}

}  // namespace platform::async
