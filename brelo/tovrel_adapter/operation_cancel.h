// brelo/tovrel_adapter/operation_cancel.h — cancellation of a store operation
// that the storage port runs on a blocking-pool thread.
//
// The port installs the calling task's stop token for the duration of the
// blocking call; the store consults it where giving up is safe: while it waits
// for the writer lock, and right before a write transaction commits. A
// cancelled write therefore unwinds through its guards in the usual order:
// rollback, return of the connection, release of the writer lock.
//
//   OperationCancelScope scope(token);          // on the pool thread
//   PLATFORM_TRY_VOID(check_not_cancelled());      // before tx.commit()
#pragma once

#include <stop_token>

#include "brelo/tovrel_adapter/storage_error.h"

namespace brelo::tovrel_adapter {

class OperationCancelScope {
 public:
  explicit OperationCancelScope(std::stop_token token);
  ~OperationCancelScope();
  OperationCancelScope(const OperationCancelScope&) = delete;
  OperationCancelScope& operator=(const OperationCancelScope&) = delete;

 private:
  std::stop_token previous_;
};

// The token of the operation running on this thread (never stops outside a scope).
const std::stop_token& current_operation_token();

// The error a cancelled operation ends with: Backend(Local, "operation was cancelled").
StorageError operation_cancelled_error();
bool is_operation_cancelled(const StorageError& e);

// Fails with operation_cancelled_error() once the current operation was cancelled.
[[nodiscard]] StorageStatus check_not_cancelled();

}  // namespace brelo::tovrel_adapter
