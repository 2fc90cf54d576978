// brelo/tovrel_adapter/port_task.h — running a blocking store operation as a task.
//
//   StorageTask<bool> t = run_blocking<bool>(pool, [store] { return store->delete_undo_blob(7, 3); });
//
// The operation runs on `pool` under the awaiting task's cancellation
// (operation_cancel.h) and the task waits for it to finish, so when the task
// returns the store has released whatever the operation held. A task
// cancelled before the operation started ends with operation_cancelled_error()
// and does nothing.
#pragma once

#include <stop_token>
#include <utility>

#include "brelo/tovrel_adapter/operation_cancel.h"
#include "brelo/tovrel_adapter/storage_error.h"
#include "platform/async/blocking_pool.h"
#include "platform/async/cancel.h"
#include "platform/async/task.h"

namespace brelo::tovrel_adapter {

template <class T>
using StorageTask = platform::async::Task<StorageResult<T>>;

template <class R, class Op>
StorageTask<R> run_blocking(platform::async::BlockingPool& pool, Op op) {
  namespace pa = platform::async;
  std::stop_token token = co_await pa::this_task::stop_token();
  if (token.stop_requested()) co_return std::unexpected(operation_cancelled_error());
  auto job = [op = std::move(op), token]() mutable -> StorageResult<R> {
    OperationCancelScope scope(token);
    PLATFORM_TRY_VOID(check_not_cancelled());
    return op();
  };
  pa::JoinHandle<StorageResult<R>> handle = pa::spawn_blocking(pool, std::move(job));
  auto joined = co_await std::move(handle);
  if (!joined) {
    if (joined.error().is_cancelled()) co_return std::unexpected(operation_cancelled_error());
    co_return std::unexpected(StorageError::backend_failed(joined.error().display()));
  }
  co_return std::move(*joined);
}

}  // namespace brelo::tovrel_adapter
