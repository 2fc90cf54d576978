// brelo/tovrel_adapter/operation_cancel.cpp — the thread's current operation token.
#include "brelo/tovrel_adapter/operation_cancel.h"

#include <string_view>
#include <utility>

namespace brelo::tovrel_adapter {
namespace {
constexpr std::string_view kCancelledText = "operation was cancelled";
thread_local std::stop_token current_token;
}  // namespace

OperationCancelScope::OperationCancelScope(std::stop_token token)
    : previous_(std::exchange(current_token, std::move(token))) {}

OperationCancelScope::~OperationCancelScope() { current_token = std::move(previous_); }

const std::stop_token& current_operation_token() { return current_token; }

StorageError operation_cancelled_error() { return StorageError::backend_failed(std::string(kCancelledText)); }

bool is_operation_cancelled(const StorageError& e) {
  return e.kind == StorageError::Kind::Backend && e.backend == StorageBackendKind::Local && e.message == kCancelledText;
}

StorageStatus check_not_cancelled() {
  if (current_token.stop_requested()) return std::unexpected(operation_cancelled_error());
  return {};
}

}  // namespace brelo::tovrel_adapter
